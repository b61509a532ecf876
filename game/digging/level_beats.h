#pragma once
// LevelBeats: the moment a level is lost, before the game-over panel. The
// game slows to a crawl for a moment while the ball bursts, the view shakes
// and dust flies from where the run ended. Presentation only: the level has
// ended, and nothing here draws on the game's random numbers.
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/assets/resources.h"
#include "engine/core/object.h"

namespace engine {
template <class T>
class TypeInfo;
}

namespace game {

class LevelBeats : public engine::Behaviour {
 public:
  static void Reflect(engine::TypeInfo<LevelBeats>& type);

  static constexpr float SlowScale = 0.25f;
  static constexpr float SlowSeconds = 0.6f;  // real time
  static constexpr float ShakeStrength = 0.35f;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  bool InSlowMotion() const { return _slowLeft > 0; }

 private:
  void OnLevelCompleted(bool isSuccess);
  void OnLevelStarted();
  void EndSlowMotion();

  engine::TemplatePtr _burstParticle;  // scene data: where the run ended
  float _slowLeft = 0;
  engine::Subscription _completed;
  engine::Subscription _started;
};

}  // namespace game
