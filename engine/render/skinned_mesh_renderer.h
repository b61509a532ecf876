#pragma once
// SkinnedMeshRenderer: draws a skinned mesh bent by its bones. Each vertex
// follows up to four bones of `bones` (the mesh's bone indices point into that
// list), through the mesh's bind poses:
//   world position = sum of weight * bone's local-to-world * bind pose * vertex.
// The renderer's own transform does not move the mesh (the bones do), as
// models exported with skins expect. The GLES backend skins on the GPU; the
// null backend records the same skin matrices, and BakeMesh poses the mesh on
// the CPU, so headless code can read where a vertex is.
#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

class SkinnedMeshRenderer : public Behaviour {
 public:
  SkinnedMeshRenderer() = default;

  const std::shared_ptr<Mesh>& SharedMesh() const { return _mesh; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh) { _mesh = std::move(mesh); }
  const std::shared_ptr<Material>& SharedMaterial() const { return _material; }
  void SetSharedMaterial(std::shared_ptr<Material> material) {
    _material = std::move(material);
    _ownsCopy = false;
  }
  // A copy of the shared material that this renderer alone owns, made on
  // first use.
  Material* GetMaterial();

  const std::vector<Ptr<Transform>>& Bones() const { return _bones; }
  void SetBones(std::vector<Ptr<Transform>> bones) { _bones = std::move(bones); }
  // The top of the skeleton (where a model names one): informational, and
  // the point transparency sorting measures from.
  Transform* RootBone() const { return _rootBone.Get(); }
  void SetRootBone(Transform* bone) { _rootBone = Ptr<Transform>(bone); }

  // One matrix per bone of the mesh's bind poses, from the mesh's space into
  // the world now. A bone that is missing (destroyed, or beyond the list)
  // holds its vertices where this renderer's transform puts the bind pose.
  void ComputeSkinMatrices(std::vector<Matrix4x4>& out) const;
  // The mesh as posed now, in world space.
  void BakeMesh(Mesh& out) const;
  // Where the renderer sorts from: the root bone, else its own position.
  Vector3 SortPosition() const;

  // "mesh" and "material": asset paths; "bones": a list of "#id"s;
  // "rootBone": "#id".
  template <class T>
  static void Reflect(T& t) {
    t.Property("mesh", &SkinnedMeshRenderer::SharedMesh, &SkinnedMeshRenderer::SetSharedMesh);
    t.Property("material", &SkinnedMeshRenderer::SharedMaterial, &SkinnedMeshRenderer::SetSharedMaterial);
    t.Field("bones", &SkinnedMeshRenderer::_bones);
    t.Field("rootBone", &SkinnedMeshRenderer::_rootBone);
  }

 private:
  std::shared_ptr<Mesh> _mesh;
  std::shared_ptr<Material> _material;
  bool _ownsCopy = false;
  std::vector<Ptr<Transform>> _bones;
  Ptr<Transform> _rootBone;
};

}  // namespace engine
