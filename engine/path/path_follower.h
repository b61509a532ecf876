#pragma once
// PathFollower: moves its object along a SplinePath at a speed in units per
// second measured along the curve, turned to face along it. The distance along
// the path can be read and set (setting it places the object at once). On
// arriving at the end it is heading for, it raises onEndReached, which scene
// data wires to registered methods:
//   "onEndReached": [{"target": "#runner", "method": "OnEndReached"}]
#include <cstdint>

#include "engine/assets/data_event.h"
#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/path/spline_path.h"

namespace engine {

class PathFollower : public Behaviour {
 public:
  // What happens at the end: stop there, or go round again from the start
  // (raising onEndReached on each lap).
  enum class EndMode { Stop, Loop };

  SplinePath* Path() const { return _path.Get(); }
  void SetPath(SplinePath* path);
  // Units per second along the path; negative runs back towards its start.
  float Speed() const { return _speed; }
  void SetSpeed(float speed) { _speed = speed; }
  float Distance() const { return _distance; }
  // Clamped to the path (wrapped round it in Loop mode); places the object.
  void SetDistance(float distance);
  // The path's length; 0 without a path that can be followed.
  float Length() const;
  bool OrientToPath() const { return _orientToPath; }
  void SetOrientToPath(bool orient) { _orientToPath = orient; }
  EndMode GetEndMode() const { return _endMode; }
  void SetEndMode(EndMode mode) { _endMode = mode; }

  DataEvent<>& OnEndReached() { return _onEndReached; }

  void Start() override;
  void Update() override;

  template <class T>
  static void Reflect(T& t) {
    t.Field("path", &PathFollower::_path);
    t.Field("speed", &PathFollower::_speed);
    t.Property("distance", &PathFollower::Distance, &PathFollower::SetDistanceField);
    t.Field("orientToPath", &PathFollower::_orientToPath);
    t.Field("endMode", &PathFollower::_endMode);
    t.Field("onEndReached", &PathFollower::_onEndReached);
    t.Method("SetSpeed", &PathFollower::SetSpeed);
    t.Method("SetDistance", &PathFollower::SetDistance);
  }

 private:
  bool CanFollow();
  float Clamp(float distance) const;
  void Place();
  // Data sets the distance before the path may be readable; Start places.
  void SetDistanceField(float distance) { _distance = distance; }

  Ptr<SplinePath> _path;
  float _speed = 0;
  float _distance = 0;
  bool _orientToPath = true;
  EndMode _endMode = EndMode::Stop;
  DataEvent<> _onEndReached;
  bool _reportedNoPath = false;
  std::uint64_t _placedPathVersion = 0;  // the path's transform version when last placed
};

}  // namespace engine
