#pragma once
// FollowCamera: keeps the main camera behind and above the runner, and
// eases it over to the finish camera's pose once that is shown.
#include "engine/assets/type_info.h"
#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace game {

class FollowCamera : public engine::Behaviour {
 public:
  void LateUpdate() override;

  static void Reflect(engine::TypeInfo<FollowCamera>& type);

 private:
  engine::Ptr<engine::Transform> _target;
  engine::Ptr<engine::GameObject> _finishCam;
  engine::Vector3 _offset{0, 5.5f, -7.5f};   // in the target's space
  engine::Vector3 _lookAhead{0, 0.5f, 5.0f};  // in the target's space
  float _sharpness = 6;                        // per second; higher follows closer
  bool _placed = false;
};

}  // namespace game
