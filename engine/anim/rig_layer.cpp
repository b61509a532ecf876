/*
 * Resolves a layer's bone names to transforms and blends those bones towards the layer's pose;
 * names must be bound before Apply, which skips entries without a bone.
 */
#include "engine/anim/rig_layer.h"

#include "engine/core/game_object.h"

namespace engine {

namespace {
// Depth first, root included: with duplicate names the first in child order wins.
Transform* FindByName(Transform* root, const std::string& name) {
  if (root->GetGameObject()->Name() == name) return root;
  for (Transform* child : root->Children())
    if (Transform* t = FindByName(child, name)) return t;
  return nullptr;
}
}  // namespace

std::vector<std::string> RigLayer::BindNames(Transform* root) {
  std::vector<std::string> missing;
  for (BonePose& p : _bones) {
    // Bound entries are skipped, so calling this again only retries the missing ones.
    if (p.bone || p.boneName.empty()) continue;
    if (Transform* t = FindByName(root, p.boneName))
      p.bone = Ptr<Transform>(t);
    else
      missing.push_back(p.boneName);
  }
  return missing;
}

void RigLayer::Apply() const {
  if (_weight <= 0 || !Enabled()) return;
  for (const BonePose& p : _bones) {
    Transform* bone = p.bone.Get();
    if (!bone) continue;
    Quaternion now = bone->LocalRotation();
    // Multiplying on the right turns the bone about its own, already animated axes.
    Quaternion target = p.additive ? now * p.rotation : p.rotation;
    bone->SetLocalRotation(Quaternion::Slerp(now, target, _weight));
    if (p.hasPosition) {
      Vector3 at = bone->LocalPosition();
      Vector3 to = p.additive ? at + p.position : p.position;
      bone->SetLocalPosition(Vector3::Lerp(at, to, _weight));
    }
  }
}

}  // namespace engine
