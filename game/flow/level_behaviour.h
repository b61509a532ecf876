#pragma once
// LevelBehaviour: the component at the root of every level object. It
// announces the level's start and, after a delay, its end.
#include <functional>
#include <memory>

#include "engine/assets/type_info.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"

namespace engine {
class Material;
}

namespace game {

class LevelBehaviour : public engine::Behaviour {
 public:
  static inline engine::StaticEvent<LevelBehaviour> Started;
  static inline engine::StaticEvent<LevelBehaviour, bool> Completed;

  virtual void Initialize(std::function<void()> onInitialized);
  void Dispose() {}

  static void Reflect(engine::TypeInfo<LevelBehaviour>& type);

 protected:
  // Ends the level after delayTime seconds of real time.
  void Complete(bool isSuccess, float delayTime);

 private:
  std::shared_ptr<engine::Material> _skybox;  // installed as the scene's sky
};

class DhLevelBehaviour : public LevelBehaviour {
 public:
  static inline engine::StaticEvent<DhLevelBehaviour, bool> LevelCompleted;

  void Initialize(std::function<void()> onInitialized) override;
  // Ends the level; only the first call of an attempt counts.
  void LevelComplete(bool isSuccess, float delay);
  bool IsCompleted() const { return _isCompleted; }

  static void Reflect(engine::TypeInfo<DhLevelBehaviour>& type) { type.Base<LevelBehaviour>(); }

 private:
  bool _isCompleted = false;
};

}  // namespace game
