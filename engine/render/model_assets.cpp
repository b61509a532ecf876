/*
 * Builds engine meshes, materials and textures from the parts of a loaded glTF model. Each loader
 * has ModelOf split the path and load the model, parses the part's name with sscanf, checks the
 * indices against the model's arrays and copies the data into a new object. A material with a base
 * colour image goes back through Resources with an image part path, which is how its texture gets
 * loaded. A part that is not in the model is reported through NoSuchPart, and the loader returns
 * null.
 */
#include "engine/render/model_assets.h"

#include <cstdio>

#include "engine/assets/gltf_loader.h"
#include "engine/assets/resources.h"

namespace engine {

namespace {

// The model behind a part path and the part's name; null (after one error)
// when the model does not load.
std::shared_ptr<const ModelData> ModelOf(const std::string& path, std::string& part) {
  std::string model;
  if (!GltfLoader::SplitPartPath(path, model, part)) return nullptr;
  return GltfLoader::Load(model);
}

void NoSuchPart(const ModelData& model, const std::string& what) {
  Resources::ReportLoadError(model.file + ": has no " + what);
}

}  // namespace

// Looks only for the '#'; whether the part's name makes sense is left to the loader that parses
// it.
bool ModelAssets::IsPartPath(const std::string& path) { return path.find('#') != std::string::npos; }

std::shared_ptr<Mesh> ModelAssets::LoadMesh(const std::string& path) {
  std::string part;
  auto model = ModelOf(path, part);
  if (!model) return nullptr;
  // Fields that sscanf does not reach stay at -1, which the range checks refuse.
  int mesh = -1, primitive = -1, skin = -1;
  char tail = 0;
  // The count tells the forms apart: "mesh0.1" gives 2, "mesh0.1@skin2" gives 3, and
  // "mesh0.1@skin2x" gives 4 because the tail catches the stray character.
  int n = std::sscanf(part.c_str(), "mesh%d.%d@skin%d%c", &mesh, &primitive, &skin, &tail);
  // The order matters: the sign is tested before the cast, since -1 would become a huge index, and
  // the mesh index is proved in range before that mesh's primitives are counted.
  if (n < 2 || n == 4 || mesh < 0 || primitive < 0 || mesh >= static_cast<int>(model->meshes.size()) ||
      primitive >= static_cast<int>(model->meshes[static_cast<std::size_t>(mesh)].primitives.size()) ||
      (n == 3 && (skin < 0 || skin >= static_cast<int>(model->skins.size())))) {
    NoSuchPart(*model, "mesh part '" + part + "'");
    return nullptr;
  }
  const ModelMesh& src = model->meshes[static_cast<std::size_t>(mesh)];
  const ModelPrimitive& p = src.primitives[static_cast<std::size_t>(primitive)];
  auto out = std::make_shared<Mesh>();
  // A mesh with a single primitive keeps its plain name; with two, "Body" becomes "Body_0" and
  // "Body_1".
  out->SetName(src.primitives.size() == 1 ? src.name : src.name + "_" + std::to_string(primitive));
  out->positions = p.positions;
  out->normals = p.normals;
  out->uvs = p.uvs;
  out->colors = p.colors;
  out->indices = p.indices;
  // Skinning data needs both a skin in the path and joints in the primitive; without either, the
  // bone arrays stay empty and the result is a plain mesh. The bind poses come from the skin, so
  // one primitive can be loaded with different skins.
  if (n == 3 && !p.joints.empty()) {
    out->boneIndices = p.joints;
    out->boneWeights = p.weights;
    out->bindPoses = model->skins[static_cast<std::size_t>(skin)].inverseBindMatrices;
  }
  return out;
}

std::shared_ptr<Material> ModelAssets::LoadMaterial(const std::string& path) {
  std::string part;
  auto model = ModelOf(path, part);
  if (!model) return nullptr;
  // Answered before any index is parsed, so it works for a model with no materials, though the
  // model itself must still load.
  if (part == "default") {  // what the format prescribes for a primitive without one
    auto m = std::make_shared<Material>(Material::Kind::Lit, Color::White());
    m->SetName(path);
    return m;
  }
  int index = -1;
  char tail = 0;
  // Exactly one conversion is accepted: "material2" gives 1, while "material2x" fills the tail
  // too, gives 2 and is refused.
  if (std::sscanf(part.c_str(), "material%d%c", &index, &tail) != 1 || index < 0 ||
      index >= static_cast<int>(model->materials.size())) {
    NoSuchPart(*model, "material '" + part + "'");
    return nullptr;
  }
  const ModelMaterial& src = model->materials[static_cast<std::size_t>(index)];
  auto m = std::make_shared<Material>(src.unlit ? Material::Kind::Unlit : Material::Kind::Lit, src.baseColor);
  m->SetName(src.name);
  m->SetDoubleSided(src.doubleSided);
  switch (src.alphaMode) {
    case ModelMaterial::AlphaMode::Opaque:
      // Opaque ignores alpha altogether; a factor below 1 must not make it blend.
      m->SetColor(Color(src.baseColor.r, src.baseColor.g, src.baseColor.b, 1));
      break;
    case ModelMaterial::AlphaMode::Mask:
      m->SetAlphaCutoff(src.alphaCutoff);
      break;
    case ModelMaterial::AlphaMode::Blend:
      m->SetTransparent(true);
      break;
  }
  // A negative index means the material has no base colour image, and the main texture is left
  // unset.
  if (src.baseColorImage >= 0)
    m->SetMainTexture(Resources::LoadAsset<Texture>(model->path + "#image" + std::to_string(src.baseColorImage)));
  return m;
}

std::shared_ptr<Texture> ModelAssets::LoadTexture(const std::string& path) {
  std::string part;
  auto model = ModelOf(path, part);
  if (!model) return nullptr;
  int index = -1;
  char tail = 0;
  if (std::sscanf(part.c_str(), "image%d%c", &index, &tail) != 1 || index < 0 ||
      index >= static_cast<int>(model->images.size())) {
    NoSuchPart(*model, "image '" + part + "'");
    return nullptr;
  }
  const ModelImage& src = model->images[static_cast<std::size_t>(index)];
  auto t = std::make_shared<Texture>(src.width, src.height);
  // The model's rows run from the top and its v from the top: stored in the
  // texture's bottom-up order unchanged, v = 0 samples the image's top row.
  t->Pixels() = src.rgba;
  // Named by the whole part path, unlike a material read from the model, which takes the model's
  // own name for it.
  t->SetName(path);
  return t;
}

}  // namespace engine
