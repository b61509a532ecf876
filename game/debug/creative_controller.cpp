/*
 * Steps through the authored backdrop presets when the preset key is pressed and writes the chosen
 * one to the scene. The key arrives through the static KeyPressed event, NextPreset advances the
 * index, and ApplyPreset sets sky, sea, buildings and fog in turn. Sky and fog go to the global
 * render settings, while sea and buildings change objects of the level itself.
 */
#include "game/debug/creative_controller.h"

#include <cctype>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"

namespace game {
namespace {

// Appends the renderers of t itself and of its whole subtree; out is not cleared first.
void CollectRenderers(engine::Transform* t, std::vector<engine::MeshRenderer*>& out) {
  for (auto* r : t->GetGameObject()->GetComponents<engine::MeshRenderer>()) out.push_back(r);
  for (int i = 0; i < t->ChildCount(); ++i) CollectRenderers(t->GetChild(i), out);
}

}  // namespace

void CreativeController::Reflect(engine::TypeInfo<CreativeController>& type) {
  type.Field("_presetList", &CreativeController::_presetList);
  type.Field("_sea", &CreativeController::_sea);
  type.Field("_buildings", &CreativeController::_buildings);
  type.Field("_insideBuildings", &CreativeController::_insideBuildings);
  type.Field("_buildingsGround", &CreativeController::_buildingsGround);
  type.Field("_presetKeyCode", &CreativeController::_presetKeyCode);
  type.Field("_presetIndex", &CreativeController::_presetIndex);
}

// Wraps past the end: with three presets, -1 becomes 0 and 2 becomes 0. A count of 0 also gives 0,
// which is no valid index, so NextPreset leaves early on an empty list.
void CreativeController::UpdateIndex(int& index, int listCount) {
  ++index;
  if (index >= listCount) index = 0;
}

void CreativeController::OnEnable() { _key = KeyPressed.Subscribe(this, &CreativeController::OnKey); }
void CreativeController::OnDisable() { _key.Reset(); }

void CreativeController::OnKey(char key) {
  // A key code that is not exactly one character matches no key. The casts matter because tolower
  // is undefined for negative char values.
  if (_presetKeyCode.size() == 1 &&
      std::tolower(static_cast<unsigned char>(key)) == std::tolower(static_cast<unsigned char>(_presetKeyCode[0])))
    NextPreset();
}

void CreativeController::NextPreset() {
  if (_presetList.empty()) return;
  UpdateIndex(_presetIndex, static_cast<int>(_presetList.size()));
  ApplyPreset(_presetIndex);
}

void CreativeController::ApplyPreset(int index) {
  // An index out of range changes neither the look nor _presetIndex.
  if (index < 0 || index >= static_cast<int>(_presetList.size())) return;
  _presetIndex = index;
  const CreativePreset& preset = _presetList[static_cast<std::size_t>(index)];
  SetSkyboxMaterial(preset._skyboxMaterial);
  SetSea(preset);
  SetBuildings(preset);
  SetFog(preset);
}

void CreativeController::SetBuildings(const CreativePreset& preset) {
  if (_buildings) _buildings->SetActive(preset._hasBuildings);
  // With the buildings off, their materials stay as the last preset left them.
  if (!preset._hasBuildings) return;
  if (_insideBuildings && preset._buildingMaterial) {
    std::vector<engine::MeshRenderer*> renderers;
    CollectRenderers(_insideBuildings->GetTransform(), renderers);
    for (auto* r : renderers) r->SetSharedMaterial(preset._buildingMaterial);
  }
  if (_buildingsGround) {
    // The ground's own copy of its material: the colour is this preset's alone.
    std::vector<engine::MeshRenderer*> ground;
    CollectRenderers(_buildingsGround->GetTransform(), ground);
    for (auto* r : ground) r->GetMaterial()->SetColor(preset._buildingsGroundColor);
  }
}

void CreativeController::SetSea(const CreativePreset& preset) {
  if (_sea) _sea->SetActive(preset._hasSea);
  if (!preset._hasSea || !_sea || !preset._seaMaterial) return;
  // The sea may be several surfaces (one each side of the track).
  std::vector<engine::MeshRenderer*> renderers;
  CollectRenderers(_sea->GetTransform(), renderers);
  for (auto* r : renderers) r->SetSharedMaterial(preset._seaMaterial);
}

void CreativeController::SetFog(const CreativePreset& preset) {
  engine::RenderSettings::SetFog(preset._hasFog);
  // The colour is written only with fog on, so turning fog off keeps the old one.
  if (preset._hasFog) engine::RenderSettings::SetFogColor(preset._fogColor);
}

void CreativeController::SetSkyboxMaterial(const std::shared_ptr<engine::Material>& material) {
  // A preset without a skybox keeps the sky of whatever was applied before it.
  if (material) engine::RenderSettings::SetSkybox(material);
}

}  // namespace game
