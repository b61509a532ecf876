/*
 * Makes the physics components and their two enumerations known to the scene loader, so that JSON
 * can create and configure them by name.
 */
#include "engine/physics/physics_components.h"

#include "engine/assets/type_info.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"

namespace engine {

void RegisterPhysicsComponents() {
  using C = RigidbodyConstraints;
  // These strings are the spelling scene data uses, so renaming one breaks the data that holds it:
  // the loader reports an unknown name and the field keeps its default. A combination without a
  // name here, such as two position axes, is written as a number instead.
  RegisterEnum<RigidbodyConstraints>({{"None", C::None},
                                      {"FreezePositionX", C::FreezePositionX},
                                      {"FreezePositionY", C::FreezePositionY},
                                      {"FreezePositionZ", C::FreezePositionZ},
                                      {"FreezeRotationX", C::FreezeRotationX},
                                      {"FreezeRotationY", C::FreezeRotationY},
                                      {"FreezeRotationZ", C::FreezeRotationZ},
                                      {"FreezePosition", C::FreezePosition},
                                      {"FreezeRotation", C::FreezeRotation},
                                      {"FreezeAll", C::FreezeAll}});
  RegisterEnum<RigidbodyInterpolation>(
      {{"None", RigidbodyInterpolation::None}, {"Interpolate", RigidbodyInterpolation::Interpolate}});
  // The base of the shape colliders below, registered as a type of its own.
  ComponentRegistry::Register<Collider>();
  ComponentRegistry::Register<Rigidbody>();
  ComponentRegistry::Register<BoxCollider>();
  ComponentRegistry::Register<SphereCollider>();
  ComponentRegistry::Register<CapsuleCollider>();
  ComponentRegistry::Register<MeshCollider>();
}

}  // namespace engine
