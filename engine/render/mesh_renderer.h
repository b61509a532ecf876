#pragma once
// MeshRenderer: draws its object's MeshFilter mesh with a material. Disabling
// it hides the object without deactivating it (colliders and behaviours go on).
// A behaviour only so that it has the enabled flag that scene data sets.
#include <cstdint>
#include <memory>

#include "engine/core/behaviour.h"
#include "engine/render/bounds.h"
#include "engine/render/material.h"

namespace engine {

class Mesh;
class Transform;

class MeshRenderer : public Behaviour {
 public:
  MeshRenderer() = default;
  explicit MeshRenderer(std::shared_ptr<Material> material) : _material(std::move(material)) {}

  const std::shared_ptr<Material>& SharedMaterial() const { return _material; }
  void SetSharedMaterial(std::shared_ptr<Material> material) {
    _material = std::move(material);
    _ownsCopy = false;
  }
  // A copy of the shared material that this renderer alone owns, made on
  // first use, so recolouring one object leaves the others alone.
  Material* GetMaterial();

  // The world-space box around `mesh` where `transform` puts it, and the
  // mesh's centre there (what transparent surfaces are sorted by); worked out
  // again only when the transform, the mesh or its contents changed.
  struct WorldBox {
    Bounds bounds;
    Vector3 center;
  };
  const WorldBox& WorldBounds(const Mesh& mesh, const Transform& transform);

  // "material": a material's resource path ("Materials/Red").
  template <class T>
  static void Reflect(T& t) {
    t.Property("material", &MeshRenderer::SharedMaterial, &MeshRenderer::SetSharedMaterial);
  }

 private:
  std::shared_ptr<Material> _material;
  bool _ownsCopy = false;
  WorldBox _world;
  const Mesh* _boundsMesh = nullptr;
  std::uint64_t _boundsMeshVersion = 0, _boundsTransformVersion = 0;
};

}  // namespace engine
