/*
 * Connects rendering to the asset and scene systems: one entry point registers enum names, a
 * loader for each asset type and the component types. A loader is given a resource path, first
 * asks the sources that hold ready parts (models, the UI atlas, the primitives) and only then
 * turns to a file. Materials and sprites ask Resources for their textures, which brings the
 * request back to the texture loader registered here. A failed load ends in a null or a
 * placeholder asset.
 */
#include "engine/render/render_components.h"

#include "engine/assets/resources.h"
#include "engine/assets/type_info.h"
#include "engine/core/debug.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/model_assets.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/scene_render_settings.h"
#include "engine/render/ui_atlas.h"

namespace engine {

namespace {

// What a material file may say; every key is optional.
struct MaterialData {
  // ReadFields fills a record that already holds these values, so a key the file leaves out keeps
  // its default: {} gives a lit, white, opaque, fogged material without a texture.
  Material::Kind kind = Material::Kind::Lit;
  Color color = Color::White();
  bool transparent = false;
  bool fogged = true;
  std::string texture;
  Color skyTop{0.25f, 0.45f, 0.85f, 1};
  Color skyHorizon{0.75f, 0.85f, 0.95f, 1};
  Color skyBottom{0.35f, 0.33f, 0.3f, 1};
  float skyExponent = 1;
  float trenchDepth = 0;
  float trenchDarkness = 0;
  // These strings are the keys a file may use. A key that is not among them, such as "colour", is
  // reported as an error, so a new setting needs a line here as well as a member.
  static void Reflect(TypeInfo<MaterialData>& t) {
    t.Field("kind", &MaterialData::kind);
    t.Field("color", &MaterialData::color);
    t.Field("transparent", &MaterialData::transparent);
    t.Field("fogged", &MaterialData::fogged);
    t.Field("texture", &MaterialData::texture);
    t.Field("skyTop", &MaterialData::skyTop);
    t.Field("skyHorizon", &MaterialData::skyHorizon);
    t.Field("skyBottom", &MaterialData::skyBottom);
    t.Field("skyExponent", &MaterialData::skyExponent);
    t.Field("trenchDepth", &MaterialData::trenchDepth);
    t.Field("trenchDarkness", &MaterialData::trenchDarkness);
  }
};

std::shared_ptr<Texture> LoadTexture(const std::string& path) {
  if (ModelAssets::IsPartPath(path)) return ModelAssets::LoadTexture(path);
  if (UiAtlas* atlas = UiAtlas::Current())
    if (auto page = atlas->FindPage(path)) return page;
  auto file = Resources::FilePath(path, ".png");
  if (!file) {
    Debug::LogError("Texture path is not valid: \"" + path + "\"");
    return Texture::Placeholder();
  }
  auto tex = Texture::Load(*file);
  // The placeholder is one shared object, so naming it after this path would rename it for every
  // other user.
  if (tex != Texture::Placeholder()) tex->SetName(path);
  return tex;
}

std::shared_ptr<Material> LoadMaterial(const std::string& path) {
  if (ModelAssets::IsPartPath(path)) return ModelAssets::LoadMaterial(path);
  // ReadJson reports a missing or malformed file (inside a field's load, as
  // the reason of that field's one error); renderers left without a material
  // show the magenta placeholder.
  auto json = Resources::ReadJson(path);
  if (!json) return nullptr;
  if (!json->is_object()) {
    Debug::LogError(path + ".json: a material is an object of settings");
    return Material::Missing();
  }
  MaterialData data;
  ReadContext ctx(path + ".json", "");
  ReadFields(RecordDescriptor<MaterialData>(), &data, *json, ctx);
  auto m = std::make_shared<Material>(data.kind, data.color);
  m->SetName(path);
  m->SetTransparent(data.transparent);
  m->SetFogged(data.fogged);
  m->SetSkyColors(data.skyTop, data.skyHorizon, data.skyBottom);
  m->SetSkyExponent(data.skyExponent);
  m->SetTrenchShade(data.trenchDepth, data.trenchDarkness);
  // Goes through Resources rather than calling LoadTexture, so materials naming the same path
  // share one cached texture. A bad path still leaves the material usable, with the placeholder
  // texture.
  if (!data.texture.empty()) m->SetMainTexture(Resources::LoadAsset<Texture>(data.texture));
  return m;
}

// A mesh file: flat lists of numbers, "positions" (x, y, z each) and
// "indices" (three a triangle), with optional "normals", "colors" (r, g, b, a)
// and "uvs" of one entry per vertex. Made by the content tools for shapes no
// primitive has (the fragments of a broken model).
std::shared_ptr<Mesh> LoadMeshFile(const std::string& path) {
  auto json = Resources::ReadJson(path);
  if (!json) return nullptr;
  const std::string file = path + ".json";
  // Copies one flat list into out and says whether loading can go on. An absent optional list is
  // fine and leaves out empty, which later code reads as "not given". A length that is no multiple
  // of the stride is refused: 5 numbers for positions leave 2 over.
  auto numbers = [&](const char* key, std::size_t stride, bool required, std::vector<float>& out) {
    if (!json->contains(key)) {
      if (required) Debug::LogError(file + ": a mesh needs \"" + key + "\"");
      return !required;
    }
    const Json& list = (*json)[key];
    if (!list.is_array() || list.size() % stride != 0) {
      Debug::LogError(file + ": \"" + key + "\" is a list of numbers, " + std::to_string(stride) + " for each entry");
      return false;
    }
    out.reserve(list.size());
    for (const Json& v : list) {
      if (!v.is_number()) {
        Debug::LogError(file + ": \"" + key + "\" holds something other than a number");
        return false;
      }
      out.push_back(v.get<float>());
    }
    return true;
  };
  std::vector<float> p, n, c, uv, idx;
  // The chain stops at the first bad list, so several broken lists in one file do not log a row of
  // errors.
  if (!json->is_object() || !numbers("positions", 3, true, p) || !numbers("indices", 3, true, idx) ||
      !numbers("normals", 3, false, n) || !numbers("colors", 4, false, c) || !numbers("uvs", 2, false, uv))
    return nullptr;
  const std::size_t count = p.size() / 3;
  // Only lists that were given are compared. With 9 position numbers count is 3, so a normals list
  // of 3 numbers makes 1 entry and is refused.
  if ((!n.empty() && n.size() / 3 != count) || (!c.empty() && c.size() / 4 != count) ||
      (!uv.empty() && uv.size() / 2 != count)) {
    Debug::LogError(file + ": \"normals\", \"colors\" and \"uvs\" need one entry for each of the " +
                    std::to_string(count) + " positions");
    return nullptr;
  }
  auto mesh = std::make_shared<Mesh>();
  mesh->SetName(path);
  for (std::size_t i = 0; i < count; ++i) {
    mesh->positions.push_back({p[i * 3], p[i * 3 + 1], p[i * 3 + 2]});
    if (!n.empty()) mesh->normals.push_back({n[i * 3], n[i * 3 + 1], n[i * 3 + 2]});
    if (!c.empty()) mesh->colors.push_back({c[i * 4], c[i * 4 + 1], c[i * 4 + 2], c[i * 4 + 3]});
    if (!uv.empty()) mesh->uvs.push_back({uv[i * 2], uv[i * 2 + 1]});
  }
  for (float i : idx) {
    // The range tests come first because converting an out-of-range float to an unsigned integer
    // is undefined. The round trip then catches fractions: 1.5 becomes 1 and no longer matches.
    // With 3 vertices, 2 passes and 3 does not.
    if (i < 0 || i >= static_cast<float>(count) || i != static_cast<float>(static_cast<std::uint32_t>(i))) {
      Debug::LogError(file + ": \"indices\" holds " + std::to_string(i) + ", not a vertex of the " +
                      std::to_string(count));
      return nullptr;
    }
    mesh->indices.push_back(static_cast<std::uint32_t>(i));
  }
  return mesh;
}

}  // namespace

void RegisterRenderComponents() {
  RegisterEnum<CameraClearFlags>({{"Skybox", CameraClearFlags::Skybox},
                                  {"SolidColor", CameraClearFlags::SolidColor},
                                  {"Depth", CameraClearFlags::Depth},
                                  {"Nothing", CameraClearFlags::Nothing}});
  RegisterEnum<FogMode>({{"Linear", FogMode::Linear},
                         {"Exponential", FogMode::Exponential},
                         {"ExponentialSquared", FogMode::ExponentialSquared}});
  RegisterEnum<Material::Kind>(
      {{"Lit", Material::Kind::Lit}, {"Unlit", Material::Kind::Unlit}, {"Sky", Material::Kind::Sky}});

  AssetLoaders::Register<Texture>(LoadTexture);
  // The UI atlas's sprites are rectangles of its pages; the rest are whole
  // pictures of their own.
  AssetLoaders::Register<Sprite>([](const std::string& path) {
    // Without an atlas, or for a path it does not hold, the sprite covers the texture of the same
    // path, shared with the materials that use it.
    if (UiAtlas* atlas = UiAtlas::Current())
      if (auto s = atlas->FindSprite(path)) return s;
    return Sprite::FromTexture(Resources::LoadAsset<Texture>(path), path);
  });
  AssetLoaders::Register<Material>(LoadMaterial);
  // A glTF model's part ("Models/Character#mesh0.0"), a primitive's name, else
  // a mesh file; what cannot be loaded is reported by the reader, with the file
  // and the place.
  AssetLoaders::Register<Mesh>([](const std::string& name) {
    if (ModelAssets::IsPartPath(name)) return ModelAssets::LoadMesh(name);
    // A primitive wins over a mesh file of the same name, which is then not read.
    auto primitive = Mesh::Shared(name);
    return primitive ? primitive : LoadMeshFile(name);
  });

  ComponentRegistry::Register<Camera>();
  ComponentRegistry::Register<MeshFilter>();
  ComponentRegistry::Register<MeshRenderer>();
  ComponentRegistry::Register<SkinnedMeshRenderer>();
  ComponentRegistry::Register<Light>();
  ComponentRegistry::Register<ParticleSystem>();
  ComponentRegistry::Register<SceneRenderSettings>();
}

}  // namespace engine
