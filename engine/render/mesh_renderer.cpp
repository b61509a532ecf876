#include "engine/render/mesh_renderer.h"

#include "engine/core/transform.h"
#include "engine/render/mesh.h"

namespace engine {

Material* MeshRenderer::GetMaterial() {
  if (!_ownsCopy) {
    _material = _material ? std::make_shared<Material>(*_material) : std::make_shared<Material>();
    _ownsCopy = true;
  }
  return _material.get();
}

const MeshRenderer::WorldBox& MeshRenderer::WorldBounds(const Mesh& mesh, const Transform& transform) {
  if (_boundsMesh != &mesh || _boundsMeshVersion != mesh.Version() || _boundsTransformVersion != transform.Version()) {
    const Matrix4x4& model = transform.LocalToWorldMatrix();
    const Bounds& local = mesh.LocalBounds();
    _world.bounds = local.Transformed(model);
    // As the mesh's own centre is carried, not the box's: the same point the
    // sorting has always used.
    _world.center = model.MultiplyPoint3x4(local.Center());
    _boundsMesh = &mesh;
    _boundsMeshVersion = mesh.Version();
    _boundsTransformVersion = transform.Version();
  }
  return _world;
}

}  // namespace engine
