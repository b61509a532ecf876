#pragma once
// TrackProgressBar: fills the bar of the in-game panel as the runner goes down
// the track, so the player always knows how far the finish is. The panel is
// the screens' and the runner the level's: this finds both by itself.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace engine {
class Image;
template <class T>
class TypeInfo;
}  // namespace engine

namespace game {

class SplineMovementController;

class TrackProgressBar : public engine::Behaviour {
 public:
  static void Reflect(engine::TypeInfo<TrackProgressBar>& type);

  void Update() override;

  // 0 at the start line, 1 at the finish.
  float Progress() const { return _progress; }

 private:
  std::string _fillName;  // scene data: the name of a horizontally filled image
  engine::Ptr<engine::Image> _fill;
  engine::Ptr<SplineMovementController> _runner;
  float _progress = 0;
};

}  // namespace game
