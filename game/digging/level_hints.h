#pragma once
// LevelHints: what the first level teaches beyond "Tap To Start", and the
// warning every level gives before a rock. On the first level, once the run
// has started and a soil ball exists, the hold hint shows the moment the
// finger is up; the first rock that comes near shows a short "let go" hint.
// Later levels teach nothing more. In every level a rock the ball nears
// pulses red until it has passed. Presentation only: nothing here changes
// what is collected.
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {
class GameObject;
class Material;
class Transform;
template <class T>
class TypeInfo;
}  // namespace engine

namespace game {

class ObstacleBehaviour;
class ShovelController;

class LevelHints : public engine::Behaviour {
 public:
  static void Reflect(engine::TypeInfo<LevelHints>& type);

  static constexpr const char* HoldText = "Hold To Dig";
  static constexpr const char* RockText = "let go before rocks!";
  // How near (metres ahead along the track, and to the side) a rock must be
  // for the warning.
  static constexpr float WarnAhead = 7.0f;
  static constexpr float WarnSide = 1.8f;
  static constexpr float RockHintSeconds = 2.2f;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  bool HoldShown() const { return _holdShown; }
  bool RockHintShown() const { return _rockShown; }
  // Rocks pulsing now.
  int WarnedRocks() const { return _warned; }
  engine::GameObject* RockHintObject() const { return _rockHint.Get(); }

 private:
  struct Rock {
    engine::Ptr<ObstacleBehaviour> obstacle;
    std::vector<engine::Material*> materials;
    std::vector<engine::Color> colours;
    bool tinted = false;
  };
  void OnLevelStarted();
  void OnRunStarted();
  void Refresh();
  void ShowRockHint();
  void Tint(Rock& rock, float amount);

  engine::Ptr<engine::GameObject> _rockHint;  // scene data: the "let go" label
  engine::Ptr<ShovelController> _shovel;
  std::vector<Rock> _rocks;
  bool _refresh = false;
  bool _firstLevel = false;
  bool _runStarted = false;
  bool _holdShown = false;
  bool _rockShown = false;
  float _rockHintLeft = 0;
  int _warned = 0;
  engine::Subscription _started;
  engine::Subscription _run;
};

}  // namespace game
