#pragma once
// PhysicsScene: the simulation of one world (world.Get<PhysicsScene>()), made
// when the world's first collider or body is enabled and gone with the world. It steps in the
// world's fixed update (the Physics frame phase) at the world's fixed step,
// on the manual clock as on the steady one; after each step it writes the
// dynamic bodies' poses to their transforms and then raises the contact
// callbacks on the main thread, outside Bullet:
//  - OnTriggerEnter/Stay/Exit(Collider&) for each pair with a trigger in it
//    where at least one side belongs to a body (kinematic included);
//  - OnCollisionEnter/Exit(Collision&) for each pair of solid colliders that
//    touch (at least one of them dynamic).
// Each side's behaviours hear it: those on the collider's object and, if it
// differs, on its body's object. A collider that is disabled, destroyed or
// waiting to be destroyed leaves the simulation and raises nothing more.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/physics.h"

namespace engine {

class Collider;
class Rigidbody;
class World;

class PhysicsScene {
 public:
  // world.Get<PhysicsScene>(): a subsystem of its world, gone with it.
  static PhysicsScene& For(World& world);
  static PhysicsScene* Find(const World& world);

  explicit PhysicsScene(World& world);
  ~PhysicsScene();
  PhysicsScene(const PhysicsScene&) = delete;
  PhysicsScene& operator=(const PhysicsScene&) = delete;

  // One step of `step` seconds: transforms in, simulate, poses out, callbacks.
  void Step(float step);
  // Places new and changed colliders and takes moved transforms in.
  void SyncTransforms();

  bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, std::uint32_t layerMask,
               QueryTriggerInteraction triggers);
  std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, std::uint32_t layerMask,
                                     QueryTriggerInteraction triggers);

  // Objects in the simulation (bodies, static colliders, triggers).
  int ObjectCount() const;
  // Pairs touching after the last step.
  int ContactCount() const;

 private:
  friend class Collider;
  friend class Rigidbody;
  struct Impl;

  void AddCollider(Collider* collider);
  void RemoveCollider(Collider* collider);
  void ColliderChanged(Collider* collider);
  void AddRigidbody(Rigidbody* body);
  void RemoveRigidbody(Rigidbody* body);
  void RigidbodyChanged(Rigidbody* body);
  // New colliders and bodies built now (forces and velocities need them).
  void Flush();
  // Writes interpolated poses for the frame time.
  void Interpolate();

  World& _world;
  std::uint64_t _inputHook = 0, _physicsHook = 0;
  std::unique_ptr<Impl> _impl;
};

}  // namespace engine
