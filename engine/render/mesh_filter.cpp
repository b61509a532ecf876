/*
 * Gives a filter its own editable mesh on first request.
 */
#include "engine/render/mesh_filter.h"

namespace engine {

Mesh* MeshFilter::GetMesh() {
  if (!_ownsCopy) {
    _mesh = _mesh ? std::make_shared<Mesh>(*_mesh) : std::make_shared<Mesh>();
    // The copy carries over the source's version, which must be unique.
    _mesh->MarkChanged();
    _ownsCopy = true;
  }
  return _mesh.get();
}

}  // namespace engine
