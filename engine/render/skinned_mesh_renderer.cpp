/*
 * Turns bone transforms and bind poses into one matrix per bind pose, which BakeMesh hands to the
 * mesh to pose its vertices on the CPU; sorting measures from the root bone or, without one, the
 * renderer.
 */
#include "engine/render/skinned_mesh_renderer.h"

#include "engine/core/game_object.h"

namespace engine {

Material* SkinnedMeshRenderer::GetMaterial() {
  // The flag makes later calls return the same copy, so edits made through the pointer last until
  // SetSharedMaterial resets it.
  if (!_ownsCopy) {
    _material = _material ? std::make_shared<Material>(*_material) : std::make_shared<Material>();
    _ownsCopy = true;
  }
  return _material.get();
}

void SkinnedMeshRenderer::ComputeSkinMatrices(std::vector<Matrix4x4>& out) const {
  out.clear();
  if (!_mesh) return;
  const auto& bindPoses = _mesh->bindPoses;
  out.reserve(bindPoses.size());
  for (std::size_t i = 0; i < bindPoses.size(); ++i) {
    Transform* bone = i < _bones.size() ? _bones[i].Get() : nullptr;
    if (bone)
      out.push_back(bone->LocalToWorldMatrix() * bindPoses[i]);
    else
      out.push_back(GetTransform()->LocalToWorldMatrix());
  }
}

void SkinnedMeshRenderer::BakeMesh(Mesh& out) const {
  if (!_mesh) {
    out = Mesh();
    return;
  }
  std::vector<Matrix4x4> skin;
  ComputeSkinMatrices(skin);
  _mesh->Skin(skin, out);
}

Vector3 SkinnedMeshRenderer::SortPosition() const {
  if (Transform* root = _rootBone.Get()) return root->Position();
  return GetTransform()->Position();
}

}  // namespace engine
