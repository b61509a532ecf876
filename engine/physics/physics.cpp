/*
 * Keeps one set of physics settings for the whole process and passes queries on to the physics
 * scene of the current world. The settings and a change counter sit in function statics. A physics
 * scene compares the counter with the value it last applied and, when they differ, takes over
 * gravity and filters its pairs again at its next sync.
 */
#include "engine/physics/physics.h"

#include <array>

#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "engine/physics/physics_scene.h"

namespace engine {
namespace {

struct Settings {
  Vector3 gravity{0, -9.81f, 0};
  // Bit b of entry a: layers a and b touch.
  std::array<std::uint32_t, Physics::kLayerCount> touching;
  bool queriesHitTriggers = true;
  // Without the fill the array's entries would start indeterminate.
  Settings() { touching.fill(Physics::kAllLayers); }
};

Settings& Current() {
  static Settings settings;
  return settings;
}

// Starts at 1 while a scene's own copy starts at 0, so a new scene's first sync finds a difference
// and applies the settings.
std::uint64_t& Version() {
  static std::uint64_t version = 1;
  return version;
}

bool ValidLayer(int layer) { return layer >= 0 && layer < Physics::kLayerCount; }

// Null when no world is current or it has no physics scene; callers then report no hit or do
// nothing.
PhysicsScene* SceneOfCurrentWorld() {
  World* w = World::Current();
  return w ? PhysicsScene::Find(*w) : nullptr;
}

}  // namespace

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                      std::uint32_t layerMask, QueryTriggerInteraction triggers) {
  PhysicsScene* scene = SceneOfCurrentWorld();
  return scene && scene->Raycast(origin, direction, hitInfo, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, std::uint32_t layerMask,
                      QueryTriggerInteraction triggers) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                            std::uint32_t layerMask, QueryTriggerInteraction triggers) {
  PhysicsScene* scene = SceneOfCurrentWorld();
  return scene ? scene->RaycastAll(origin, direction, maxDistance, layerMask, triggers) : std::vector<RaycastHit>{};
}

Vector3 Physics::Gravity() { return Current().gravity; }

void Physics::SetGravity(Vector3 gravity) {
  Current().gravity = gravity;
  ++Version();
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  if (!ValidLayer(layer1) || !ValidLayer(layer2)) {
    Debug::LogError("Physics::IgnoreLayerCollision: layers are 0 to 31, not " + std::to_string(layer1) + " and " +
                    std::to_string(layer2));
    return;
  }
  auto& t = Current().touching;
  std::uint32_t b1 = 1u << layer1, b2 = 1u << layer2;
  if (ignore) {
    // Both entries change, so a lookup gives the same answer in either order. Ignoring layers 3
    // and 5 clears bit 5 (0x20) in entry 3 and bit 3 (0x08) in entry 5.
    t[layer1] &= ~b2;
    t[layer2] &= ~b1;
  } else {
    t[layer1] |= b2;
    t[layer2] |= b1;
  }
  ++Version();
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
  // A layer out of range counts as not ignored, and the shift below stays under 32 bits.
  if (!ValidLayer(layer1) || !ValidLayer(layer2)) return false;
  return (Current().touching[layer1] & (1u << layer2)) == 0;
}

bool Physics::QueriesHitTriggers() { return Current().queriesHitTriggers; }
// Needs no version bump: a ray cast reads the flag when it is made.
void Physics::SetQueriesHitTriggers(bool hit) { Current().queriesHitTriggers = hit; }

void Physics::SyncTransforms() {
  if (PhysicsScene* scene = SceneOfCurrentWorld()) scene->SyncTransforms();
}

void Physics::ResetSettings() {
  Current() = Settings();
  // The counter goes on rather than restarting, or a scene could find the number it already
  // applied and miss the reset.
  ++Version();
}

std::uint64_t Physics::SettingsVersion() { return Version(); }

}  // namespace engine
