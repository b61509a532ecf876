#pragma once
// FollowCamera: keeps the main camera behind and above the runner, and
// eases it over to the finish camera's pose once that is shown.
#include "engine/assets/type_info.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/math.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace game {

class InputController;

class FollowCamera : public engine::Behaviour {
 public:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  static void Reflect(engine::TypeInfo<FollowCamera>& type);

  // A short shake of the view, strongest at the start (metres, seconds).
  void Shake(float strength, float seconds);
  // The offset's present scale: below 1 pushed in while digging, above 1
  // pulled back just after a throw.
  float Zoom() const { return _zoom; }

  static constexpr float DigZoom = 0.88f;
  static constexpr float ThrowZoom = 1.12f;
  static constexpr float ThrowSeconds = 0.6f;

 private:
  void OnRelease();

  engine::Ptr<engine::Transform> _target;
  engine::Ptr<engine::GameObject> _finishCam;
  engine::Vector3 _offset{0, 5.5f, -7.5f};   // in the target's space
  engine::Vector3 _lookAhead{0, 0.5f, 5.0f};  // in the target's space
  float _sharpness = 6;                        // per second; higher follows closer
  bool _placed = false;
  float _zoom = 1;
  float _throwLeft = 0;
  float _shakeStrength = 0;
  float _shakeSeconds = 0;
  float _shakeLeft = 0;
  engine::Vector3 _base;  // where the camera is, shake left out
  engine::Subscription _released;
  engine::Ptr<InputController> _input;
  bool _inputSearched = false;
};

}  // namespace game
