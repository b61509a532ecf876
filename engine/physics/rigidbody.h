#pragma once
// Rigidbody: moves its object (and the colliders on it and its children)
// under the physics simulation. Dynamic bodies fall, collide and are pushed by
// forces; kinematic ones follow their transform (whoever moves it) and push
// dynamic bodies out of the way without being pushed back.
//
// The simulation advances at the fixed step, inside the world's fixed update;
// after each step a dynamic body's transform gets the body's pose, or, with
// interpolation on, a pose between the last two steps that follows the frame
// time smoothly. Setting the transform of a dynamic body moves the body there
// (a teleport); a body under a moving parent is carried along.
//
// A behaviour only so that it has the enabled flag and the lifecycle.
#include <cstdint>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace engine {

class PhysicsScene;
struct PhysicsBody;

enum class RigidbodyConstraints : std::uint32_t {
  None = 0,
  FreezePositionX = 1u << 1,
  FreezePositionY = 1u << 2,
  FreezePositionZ = 1u << 3,
  FreezeRotationX = 1u << 4,
  FreezeRotationY = 1u << 5,
  FreezeRotationZ = 1u << 6,
  FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
  FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
  FreezeAll = FreezePosition | FreezeRotation,
};
inline RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
inline bool HasConstraint(RigidbodyConstraints set, RigidbodyConstraints c) {
  return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(c)) == static_cast<std::uint32_t>(c);
}

enum class RigidbodyInterpolation { None, Interpolate };

enum class ForceMode {
  Force,           // mass * distance / time^2, over the next step
  Acceleration,    // distance / time^2, over the next step, whatever the mass
  Impulse,         // mass * distance / time, at once
  VelocityChange,  // distance / time, at once, whatever the mass
};

class Rigidbody : public Behaviour {
 public:
  Rigidbody() = default;
  ~Rigidbody() override;

  float Mass() const { return _mass; }
  void SetMass(float mass);
  // Slows the motion by a factor 1 / (1 + drag * step) per step.
  float Drag() const { return _drag; }
  void SetDrag(float drag);
  float AngularDrag() const { return _angularDrag; }
  void SetAngularDrag(float drag);
  bool UseGravity() const { return _useGravity; }
  void SetUseGravity(bool use);
  bool IsKinematic() const { return _isKinematic; }
  void SetIsKinematic(bool kinematic);
  RigidbodyConstraints Constraints() const { return _constraints; }
  void SetConstraints(RigidbodyConstraints constraints);
  RigidbodyInterpolation Interpolation() const { return _interpolation; }
  void SetInterpolation(RigidbodyInterpolation interpolation);

  // World units per second; radians per second about each axis.
  Vector3 Velocity() const;
  void SetVelocity(Vector3 velocity);
  Vector3 AngularVelocity() const;
  void SetAngularVelocity(Vector3 velocity);

  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddImpulse(Vector3 impulse) { AddForce(impulse, ForceMode::Impulse); }
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);

  // The body's pose in the simulation (the transform may show an
  // interpolated one).
  Vector3 Position() const;
  Quaternion Rotation() const;
  // A kinematic body moves there during the next step (pushing what is in
  // the way); a dynamic one is placed there at once.
  void MovePosition(Vector3 position);
  void MoveRotation(Quaternion rotation);

  // A resting body sleeps: it costs nothing until something touches it, a
  // force wakes it or its transform is set.
  bool IsSleeping() const;
  void Sleep();
  void WakeUp();

  template <class T>
  static void Reflect(T& t) {
    t.Property("mass", &Rigidbody::Mass, &Rigidbody::SetMass);
    t.Property("drag", &Rigidbody::Drag, &Rigidbody::SetDrag);
    t.Property("angularDrag", &Rigidbody::AngularDrag, &Rigidbody::SetAngularDrag);
    t.Property("useGravity", &Rigidbody::UseGravity, &Rigidbody::SetUseGravity);
    t.Property("isKinematic", &Rigidbody::IsKinematic, &Rigidbody::SetIsKinematic);
    t.Property("constraints", &Rigidbody::Constraints, &Rigidbody::SetConstraints);
    t.Property("interpolation", &Rigidbody::Interpolation, &Rigidbody::SetInterpolation);
  }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsScene;
  // The body, built now if it waits for its colliders (null when the
  // rigidbody is not in a simulation).
  PhysicsBody* Body() const;
  void SettingsChanged();

  float _mass = 1;
  float _drag = 0;
  float _angularDrag = 0.05f;
  bool _useGravity = true;
  bool _isKinematic = false;
  RigidbodyConstraints _constraints = RigidbodyConstraints::None;
  RigidbodyInterpolation _interpolation = RigidbodyInterpolation::None;

  PhysicsScene* _scene = nullptr;
  PhysicsBody* _body = nullptr;
};

}  // namespace engine
