#pragma once
// PlayerBehaviour: the character. Presses put the rig into its digging pose,
// a release is passed on to the shovel, and the finish trigger ends the run.
#include "engine/assets/type_info.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "game/flow/level_singleton.h"

namespace engine {
class GameObject;
}

namespace game {

class PlayerBehaviour : public LevelSingleton<PlayerBehaviour> {
 public:
  static inline engine::StaticEvent<PlayerBehaviour> OnTouchRelease;
  static inline engine::StaticEvent<PlayerBehaviour> FinishReached;

  bool Finished() const { return _finished; }

  void OnDisable() override;
  void OnTriggerEnter(engine::Collider& other) override;

  static void Reflect(engine::TypeInfo<PlayerBehaviour>& type);

 protected:
  void OnAwake() override;

 private:
  void OnPointerDown(engine::Vector2 position);
  void OnPointerUp();

  engine::Ptr<engine::GameObject> _finishCam;
  bool _finished = false;
  engine::Subscription _pointerDown, _pointerUp;
};

}  // namespace game
