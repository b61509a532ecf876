#pragma once
// MeshRenderer: draws its object's MeshFilter mesh with a material. Disabling
// it hides the object without deactivating it (colliders and behaviours go on).
// A behaviour only so that it has the enabled flag that scene data sets.
#include <memory>

#include "engine/core/behaviour.h"
#include "engine/render/material.h"

namespace engine {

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

  // "material": a material's resource path ("Materials/Red").
  template <class T>
  static void Reflect(T& t) {
    t.Property("material", &MeshRenderer::SharedMaterial, &MeshRenderer::SetSharedMaterial);
  }

 private:
  std::shared_ptr<Material> _material;
  bool _ownsCopy = false;
};

}  // namespace engine
