#include "game/player/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"

namespace game {

void FollowCamera::Reflect(engine::TypeInfo<FollowCamera>& type) {
  type.Field("_target", &FollowCamera::_target);
  type.Field("_finishCam", &FollowCamera::_finishCam);
  type.Field("_offset", &FollowCamera::_offset);
  type.Field("_lookAhead", &FollowCamera::_lookAhead);
  type.Field("_sharpness", &FollowCamera::_sharpness);
}

void FollowCamera::LateUpdate() {
  engine::Camera* camera = engine::Camera::Main();
  if (!camera || !_target) return;
  engine::Transform* cam = camera->GetTransform();
  engine::Vector3 position;
  engine::Quaternion rotation;
  if (_finishCam && _finishCam->ActiveInHierarchy()) {
    position = _finishCam->GetTransform()->Position();
    rotation = _finishCam->GetTransform()->Rotation();
  } else {
    position = _target->TransformPoint(_offset);
    engine::Vector3 look = _target->TransformPoint(_lookAhead) - position;
    rotation = engine::Quaternion::LookRotation(look, engine::Vector3::Up());
  }
  // Frame-rate independent easing; the first frame jumps straight there.
  float t = _placed ? 1.0f - std::exp(-_sharpness * engine::Time::DeltaTime()) : 1.0f;
  _placed = true;
  cam->SetPosition(engine::Vector3::Lerp(cam->Position(), position, t));
  cam->SetRotation(engine::Quaternion::Slerp(cam->Rotation(), rotation, t));
}

}  // namespace game
