#include "engine/render/mesh_renderer.h"

namespace engine {

Material* MeshRenderer::GetMaterial() {
  if (!_ownsCopy) {
    _material = _material ? std::make_shared<Material>(*_material) : std::make_shared<Material>();
    _ownsCopy = true;
  }
  return _material.get();
}

}  // namespace engine
