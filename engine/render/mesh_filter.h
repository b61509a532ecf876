#pragma once
// MeshFilter: the mesh that its object's MeshRenderer draws.
#include <memory>

#include "engine/core/component.h"
#include "engine/render/mesh.h"

namespace engine {

class MeshFilter : public Component {
 public:
  MeshFilter() = default;
  explicit MeshFilter(std::shared_ptr<Mesh> mesh) : _mesh(std::move(mesh)) {}

  const std::shared_ptr<Mesh>& SharedMesh() const { return _mesh; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh) {
    _mesh = std::move(mesh);
    _ownsCopy = false;
  }
  // A copy of the shared mesh that this filter alone owns, made on first use,
  // for code that deforms its own mesh (the dug ground).
  Mesh* GetMesh();

  // "mesh": a primitive's name.
  template <class T>
  static void Reflect(T& t) {
    t.Property("mesh", &MeshFilter::SharedMesh, &MeshFilter::SetSharedMesh);
  }

 private:
  std::shared_ptr<Mesh> _mesh;
  bool _ownsCopy = false;
};

}  // namespace engine
