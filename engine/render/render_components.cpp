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

namespace engine {

namespace {

// What a material file may say; every key is optional.
struct MaterialData {
  Material::Kind kind = Material::Kind::Lit;
  Color color = Color::White();
  bool transparent = false;
  bool fogged = true;
  std::string texture;
  Color skyTop{0.25f, 0.45f, 0.85f, 1};
  Color skyHorizon{0.75f, 0.85f, 0.95f, 1};
  Color skyBottom{0.35f, 0.33f, 0.3f, 1};
  float skyExponent = 1;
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
  }
};

std::shared_ptr<Texture> LoadTexture(const std::string& path) {
  if (ModelAssets::IsPartPath(path)) return ModelAssets::LoadTexture(path);
  auto file = Resources::FilePath(path, ".png");
  if (!file) {
    Debug::LogError("Texture path is not valid: \"" + path + "\"");
    return Texture::Placeholder();
  }
  auto tex = Texture::Load(*file);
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
  if (!data.texture.empty()) m->SetMainTexture(Resources::LoadAsset<Texture>(data.texture));
  return m;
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
  AssetLoaders::Register<Sprite>([](const std::string& path) {
    auto s = Sprite::FromTexture(Resources::LoadAsset<Texture>(path), path);
    return s;
  });
  AssetLoaders::Register<Material>(LoadMaterial);
  // An unknown name is reported by the reader, with the file and the place.
  // A model's part ("Models/Character#mesh0.0") or a primitive's name.
  AssetLoaders::Register<Mesh>([](const std::string& name) {
    return ModelAssets::IsPartPath(name) ? ModelAssets::LoadMesh(name) : Mesh::Shared(name);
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
