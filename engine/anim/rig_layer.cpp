#include "engine/anim/rig_layer.h"

namespace engine {

void RigLayer::Apply() const {
  if (_weight <= 0 || !Enabled()) return;
  for (const BonePose& p : _bones) {
    Transform* bone = p.bone.Get();
    if (!bone) continue;
    Quaternion now = bone->LocalRotation();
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
