#pragma once
// The render layer's parts of a glTF model, by the part paths GltfLoader
// gives ("Models/Character#mesh0.1@skin0", "...#material2", "...#image0"):
// meshes with their skinning data, materials (base colour, its texture, alpha
// mode, double-sided, unlit) and textures. The asset loaders of Mesh, Material
// and Texture send part paths here, so a model's template builds like any
// other. Null after one error (naming the file) when the model or the part is
// not there.
#include <memory>
#include <string>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace engine {

class ModelAssets {
 public:
  static bool IsPartPath(const std::string& path);
  static std::shared_ptr<Mesh> LoadMesh(const std::string& path);
  static std::shared_ptr<Material> LoadMaterial(const std::string& path);
  static std::shared_ptr<Texture> LoadTexture(const std::string& path);
};

}  // namespace engine
