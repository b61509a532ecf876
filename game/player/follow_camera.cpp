#include "game/player/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "game/input/input_controller.h"

namespace game {

void FollowCamera::Reflect(engine::TypeInfo<FollowCamera>& type) {
  type.Field("_target", &FollowCamera::_target);
  type.Field("_finishCam", &FollowCamera::_finishCam);
  type.Field("_offset", &FollowCamera::_offset);
  type.Field("_lookAhead", &FollowCamera::_lookAhead);
  type.Field("_sharpness", &FollowCamera::_sharpness);
}

void FollowCamera::OnEnable() { _released = InputController::PointerUp.Subscribe(this, &FollowCamera::OnRelease); }

void FollowCamera::OnDisable() { _released.Reset(); }

void FollowCamera::OnRelease() { _throwLeft = ThrowSeconds; }

void FollowCamera::Shake(float strength, float seconds) {
  _shakeStrength = strength;
  _shakeSeconds = _shakeLeft = std::max(seconds, 0.01f);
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
    // Closer while the shovel digs, so the growing ball fills the view; back
    // a little after the throw, to show the arc into the cart.
    // Looked up quietly, once: a level shown without the boot scene has no
    // touch input, and then no push-in.
    if (!_inputSearched) {
      _inputSearched = true;
      _input = GetGameObject()->GetWorld()->FindObjectOfType<InputController>(true);
    }
    InputController* input = _input.Get();
    const bool digging = input && input->IsPressed() && input->IsActive();
    const float dt = engine::Time::UnscaledDeltaTime();
    _throwLeft = std::max(0.0f, _throwLeft - dt);
    const float goal = _throwLeft > 0 ? ThrowZoom : digging ? DigZoom : 1.0f;
    _zoom += (goal - _zoom) * (1.0f - std::exp(-4.0f * dt));
    position = _target->TransformPoint(_offset * _zoom);
    engine::Vector3 look = _target->TransformPoint(_lookAhead) - position;
    rotation = engine::Quaternion::LookRotation(look, engine::Vector3::Up());
  }
  // Frame-rate independent easing; the first frame jumps straight there.
  float t = _placed ? 1.0f - std::exp(-_sharpness * engine::Time::DeltaTime()) : 1.0f;
  _placed = true;
  if (t >= 1.0f) _base = position;
  _base = engine::Vector3::Lerp(_base, position, t);
  engine::Vector3 shake;
  if (_shakeLeft > 0) {
    // A fixed wobble, not a random one: the game's random draws stay the
    // game's, whatever the camera does.
    _shakeLeft = std::max(0.0f, _shakeLeft - engine::Time::UnscaledDeltaTime());
    const float k = _shakeStrength * (_shakeLeft / _shakeSeconds);
    const float a = engine::Time::UnscaledTime() * 47.0f;
    shake = {k * std::sin(a), k * 0.7f * std::sin(a * 1.37f + 1.1f), 0};
  }
  cam->SetPosition(_base + shake);
  cam->SetRotation(engine::Quaternion::Slerp(cam->Rotation(), rotation, t));
}

}  // namespace game
