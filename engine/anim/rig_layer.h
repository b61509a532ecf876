#pragma once
// RigLayer: a weighted procedural pose over the animated one. Each entry
// holds one bone towards a local rotation (and, if it has one, a local
// position); the layer's weight (0..1) blends from the pose the animator made
// to the layer's pose. Layers are applied by the Animator that lists them, in
// its order, after the clips: a character's idle, mine and throw poses are
// three layers whose weights a controller tweens.
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/transform.h"

namespace engine {

class RigLayer : public Behaviour {
 public:
  struct BonePose {
    Ptr<Transform> bone;
    // Or the bone's name, found under the animator that applies the layer
    // (for bones inside a nested model, which ids cannot reach).
    std::string boneName;
    Quaternion rotation = Quaternion::Identity();
    // Additive: the rotation turns the animated one further, and the
    // position offsets it; otherwise both replace it.
    bool additive = false;
    bool hasPosition = false;
    Vector3 position;

    template <class T>
    static void Reflect(T& t) {
      t.Field("bone", &BonePose::bone);
      t.Field("boneName", &BonePose::boneName);
      t.Field("rotation", &BonePose::rotation);
      t.Field("additive", &BonePose::additive);
      t.Field("hasPosition", &BonePose::hasPosition);
      t.Field("position", &BonePose::position);
    }
  };

  float Weight() const { return _weight; }
  void SetWeight(float weight) { _weight = Mathf::Clamp01(weight); }
  const std::vector<BonePose>& Bones() const { return _bones; }
  void SetBones(std::vector<BonePose> bones) { _bones = std::move(bones); }
  void AddBone(Transform* bone, Quaternion rotation, bool additive = false) {
    BonePose p;
    p.bone = Ptr<Transform>(bone);
    p.rotation = rotation;
    p.additive = additive;
    _bones.push_back(p);
  }

  // Finds the bones named by name under `root`; the names not found.
  std::vector<std::string> BindNames(Transform* root);

  // Blends the bones from their present local pose towards the layer's by
  // the weight. Does nothing at weight 0 or when disabled.
  void Apply() const;

  // "weight": 0..1; "bones": [{"bone": "#id" or "boneName": "Spine", "rotation": [x, y, z], "additive": false,
  //  "hasPosition": false, "position": [x, y, z]}, ...]
  template <class T>
  static void Reflect(T& t) {
    t.Property("weight", &RigLayer::Weight, &RigLayer::SetWeight);
    t.Field("bones", &RigLayer::_bones);
  }

 private:
  float _weight = 0;
  std::vector<BonePose> _bones;
};

}  // namespace engine
