/*
 * Links a component's settings and motion calls to its Bullet body. Enabling registers it with the
 * world's physics scene; disabling or destroying it takes it out. Setters store a value and then
 * tell the scene, so settings survive while no scene is attached, whereas velocity, force and
 * sleep calls act directly on what Body() returns. Without a body, velocities read as zero, poses
 * come from the transform, and velocity or force writes are dropped.
 */
#include "engine/physics/rigidbody.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/physics_scene.h"

namespace engine {

Rigidbody::~Rigidbody() {
  // Covers destruction while still enabled; after OnDisable the pointer is null, so the scene is
  // not told twice.
  if (_scene) _scene->RemoveRigidbody(this);
}

void Rigidbody::OnEnable() {
  if (_scene) return;
  _scene = &PhysicsScene::For(*GetGameObject()->GetWorld());
  _scene->AddRigidbody(this);
}

void Rigidbody::OnDisable() {
  if (!_scene) return;
  _scene->RemoveRigidbody(this);
  _scene = nullptr;
}

PhysicsBody* Rigidbody::Body() const {
  if (!_scene || !_body) return nullptr;
  // A pending rebuild is carried out first, so a call made right after a settings change reaches
  // the up-to-date body. The scene is a friend and can change _body during the flush, hence the
  // second null test below.
  if (_body->rebuild) _scene->Flush();
  return _body && _body->inWorld ? _body : nullptr;
}

void Rigidbody::SettingsChanged() {
  if (_scene) _scene->RigidbodyChanged(this);
}

void Rigidbody::SetMass(float mass) {
  // Keeps the mass above zero, which Bullet would take as a static body: SetMass(0) stores 0.0001.
  _mass = std::max(mass, 1e-4f);
  SettingsChanged();
}
void Rigidbody::SetDrag(float drag) {
  _drag = std::max(drag, 0.0f);
  SettingsChanged();
}
void Rigidbody::SetAngularDrag(float drag) {
  _angularDrag = std::max(drag, 0.0f);
  SettingsChanged();
}
void Rigidbody::SetUseGravity(bool use) {
  _useGravity = use;
  SettingsChanged();
}
void Rigidbody::SetIsKinematic(bool kinematic) {
  if (_isKinematic == kinematic) return;
  _isKinematic = kinematic;
  SettingsChanged();
}
void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
  _constraints = constraints;
  SettingsChanged();
}
void Rigidbody::SetInterpolation(RigidbodyInterpolation interpolation) {
  _interpolation = interpolation;
  SettingsChanged();
}

Vector3 Rigidbody::Velocity() const {
  PhysicsBody* b = Body();
  return b ? FromBt(b->Rigid()->getLinearVelocity()) : Vector3::Zero();
}

void Rigidbody::SetVelocity(Vector3 velocity) {
  PhysicsBody* b = Body();
  if (!b || b->kinematic) return;
  b->Rigid()->setLinearVelocity(ToBt(velocity));
  // Bullet does not wake a sleeping body when its velocity is set, so this does; a zero velocity
  // leaves a sleeper asleep.
  if (velocity.SqrMagnitude() > 0) b->Rigid()->activate(true);
}

Vector3 Rigidbody::AngularVelocity() const {
  PhysicsBody* b = Body();
  return b ? FromBt(b->Rigid()->getAngularVelocity()) : Vector3::Zero();
}

void Rigidbody::SetAngularVelocity(Vector3 velocity) {
  PhysicsBody* b = Body();
  if (!b || b->kinematic) return;
  b->Rigid()->setAngularVelocity(ToBt(velocity));
  if (velocity.SqrMagnitude() > 0) b->Rigid()->activate(true);
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
  PhysicsBody* b = Body();
  if (!b || b->kinematic) return;
  btRigidBody* body = b->Rigid();
  btVector3 f = ToBt(force);
  // Bullet divides forces by the mass, so the mass-independent modes multiply by it first:
  // acceleration 3 on mass 2 becomes force 6. An inverse mass of zero gives 0 here instead of a
  // division by zero.
  btScalar mass = body->getInvMass() > 0 ? 1 / body->getInvMass() : 0;
  switch (mode) {
    case ForceMode::Force: body->applyCentralForce(f); break;
    case ForceMode::Acceleration: body->applyCentralForce(f * mass); break;
    case ForceMode::Impulse: body->applyCentralImpulse(f); break;
    case ForceMode::VelocityChange: body->applyCentralImpulse(f * mass); break;
  }
  body->activate(true);
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
  PhysicsBody* b = Body();
  if (!b || b->kinematic) return;
  btRigidBody* body = b->Rigid();
  btVector3 t = ToBt(torque);
  // The changes that ignore the mass use the inertia in its place.
  btVector3 scaled = body->getInvInertiaTensorWorld().inverse() * t;
  switch (mode) {
    case ForceMode::Force: body->applyTorque(t); break;
    case ForceMode::Acceleration: body->applyTorque(scaled); break;
    case ForceMode::Impulse: body->applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: body->applyTorqueImpulse(scaled); break;
  }
  body->activate(true);
}

Vector3 Rigidbody::Position() const {
  PhysicsBody* b = Body();
  if (!b) return GetTransform()->Position();
  // Bullet's pose sits at the centre of mass, so the offset is undone in the body's local axes. An
  // unrotated body at (0, 5, 0) with centre (0, 1, 0) gives (0, 4, 0).
  btTransform pose = b->object->getWorldTransform() * btTransform(btQuaternion::getIdentity(), -b->centerOfMass);
  return FromBt(pose.getOrigin());
}

Quaternion Rigidbody::Rotation() const {
  PhysicsBody* b = Body();
  return b ? FromBt(b->object->getWorldTransform().getRotation()) : GetTransform()->Rotation();
}

void Rigidbody::MovePosition(Vector3 position) {
  // Through the transform: the next step takes it in, as a push for a
  // kinematic body and as a teleport for a dynamic one.
  GetTransform()->SetPosition(position);
}

void Rigidbody::MoveRotation(Quaternion rotation) { GetTransform()->SetRotation(rotation); }

bool Rigidbody::IsSleeping() const {
  PhysicsBody* b = Body();
  return b && !b->kinematic && b->object->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::Sleep() {
  PhysicsBody* b = Body();
  if (!b || b->kinematic) return;
  // Both velocities are cleared first, otherwise the old motion would resume on waking.
  b->Rigid()->setLinearVelocity(btVector3(0, 0, 0));
  b->Rigid()->setAngularVelocity(btVector3(0, 0, 0));
  b->object->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  PhysicsBody* b = Body();
  if (b && !b->kinematic) b->object->activate(true);
}

}  // namespace engine
