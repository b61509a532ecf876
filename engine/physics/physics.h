#pragma once
// Physics: the settings every world's simulation shares (gravity, the layer
// collision matrix, whether queries see triggers) and the queries against the
// current world (ray casts with a layer mask).
//
// Objects carry a layer (0-31). Two colliders whose layers the matrix keeps
// apart never touch and raise nothing; a layer mask (bit n = layer n) picks
// the layers a ray cast may hit.
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;
class World;

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct RaycastHit {
  Vector3 point;
  Vector3 normal;  // of the surface hit, facing the ray
  float distance = 0;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the body the collider belongs to, if any
  Transform* transform = nullptr;  // the collider's
};

class Physics {
 public:
  static constexpr int kLayerCount = 32;
  static constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // The nearest hit along the ray within maxDistance, in the current world.
  static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance = kInfinity,
                      std::uint32_t layerMask = kAllLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                      std::uint32_t layerMask = kAllLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every collider along the ray (one hit each), nearest first.
  static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                                            std::uint32_t layerMask = kAllLayers,
                                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  static Vector3 Gravity();
  static void SetGravity(Vector3 gravity);

  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);
  // Whether ray casts hit trigger colliders when the call says UseGlobal.
  static bool QueriesHitTriggers();
  static void SetQueriesHitTriggers(bool hit);

  // Pushes transform changes made since the last step into the current
  // world's simulation (ray casts do it themselves).
  static void SyncTransforms();

  // Back to the defaults: gravity (0, -9.81, 0), every layer touching every
  // other, queries hitting triggers.
  static void ResetSettings();
  // Bumped by every settings change; each world's simulation applies it
  // before its next step.
  static std::uint64_t SettingsVersion();
};

}  // namespace engine
