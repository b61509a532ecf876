/*
 * Hashes a world object by object, parents before children, into one list that Total then folds
 * into a single number. Each object's hash covers its own state alone; its place in the tree is in
 * its path. Total takes the entries in list order, so two runs must also make their Add calls in
 * the same order to agree.
 */
#include "engine/replay/world_state_hash.h"

#include <algorithm>
#include <cstring>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {

struct Hasher {
  std::uint64_t h = 1469598103934665603ull;
  void Bytes(const void* data, std::size_t n) {
    auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) {
      h ^= p[i];
      h *= 1099511628211ull;
    }
  }
  // Equal values must have equal bytes here: -0 compares equal to 0 and is replaced by it, since
  // their sign bits differ.
  void Float(float f) {
    // -0 and 0 are one state.
    if (f == 0) f = 0;
    Bytes(&f, sizeof f);
  }
  void Vec(Vector3 v) { Float(v.x), Float(v.y), Float(v.z); }
  void Quat(Quaternion q) { Float(q.x), Float(q.y), Float(q.z), Float(q.w); }
};

void Walk(const Transform& t, const std::string& path, std::vector<WorldStateHash::ObjectHash>& out) {
  const GameObject* go = t.GetGameObject();
  Hasher h;
  h.Bytes(go->Name().data(), go->Name().size());
  const bool active = go->ActiveSelf();
  h.Bytes(&active, 1);
  h.Vec(t.LocalPosition());
  h.Quat(t.LocalRotation());
  h.Vec(t.LocalScale());
  if (const auto* body = go->GetComponent<Rigidbody>()) {
    h.Vec(body->Position());
    h.Quat(body->Rotation());
    h.Vec(body->Velocity());
    h.Vec(body->AngularVelocity());
  }
  out.push_back({path, h.h});
  // The index tells siblings of one name apart, as in "Level#0/Door#2", and makes a change in
  // their order show.
  int index = 0;
  for (const Transform* child : t.Children())
    Walk(*child, path + "/" + child->GetGameObject()->Name() + "#" + std::to_string(index++), out);
}

}  // namespace

WorldStateHash::WorldStateHash(const World& world, const std::vector<const GameObject*>& leaveOut) {
  int index = 0;
  // The index moves on only for roots that are kept: of A, Bot and C with Bot left out, the paths
  // are "A#0" and "C#1".
  for (const GameObject* root : world.RootObjects())
    if (std::find(leaveOut.begin(), leaveOut.end(), root) == leaveOut.end())
      Walk(*root->GetTransform(), root->Name() + "#" + std::to_string(index++), _objects);
}

void WorldStateHash::Add(const std::string& name, std::int64_t value) {
  Hasher h;
  h.Bytes(&value, sizeof value);
  _objects.push_back({"stat " + name, h.h});
}

std::uint64_t WorldStateHash::Total() const {
  Hasher h;
  for (const ObjectHash& o : _objects) {
    h.Bytes(o.path.data(), o.path.size());
    h.Bytes(&o.hash, sizeof o.hash);
  }
  return h.h;
}

}  // namespace engine
