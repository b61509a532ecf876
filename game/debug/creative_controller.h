#pragma once
// CreativeController: switches the level's backdrop (sky, sea, buildings,
// fog) between authored presets, for recording promotional footage. Each
// level nests its own backdrop with its presets; the preset key
// (`_presetKeyCode`, "c" by default) steps to the next preset and applies it.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/type_info.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/math.h"

namespace engine {
class GameObject;
class Material;
}  // namespace engine

namespace game {

struct CreativePreset {
  std::string _name;
  std::shared_ptr<engine::Material> _skyboxMaterial;
  std::shared_ptr<engine::Material> _seaMaterial;
  std::shared_ptr<engine::Material> _buildingMaterial;
  engine::Color _buildingsGroundColor = engine::Color::White();
  engine::Color _fogColor = engine::Color::White();
  bool _hasBuildings = false;
  bool _hasSea = false;
  bool _hasFog = false;

  template <class T>
  static void Reflect(T& t) {
    t.Field("_name", &CreativePreset::_name);
    t.Field("_skyboxMaterial", &CreativePreset::_skyboxMaterial);
    t.Field("_seaMaterial", &CreativePreset::_seaMaterial);
    t.Field("_buildingMaterial", &CreativePreset::_buildingMaterial);
    t.Field("_buildingsGroundColor", &CreativePreset::_buildingsGroundColor);
    t.Field("_fogColor", &CreativePreset::_fogColor);
    t.Field("_hasBuildings", &CreativePreset::_hasBuildings);
    t.Field("_hasSea", &CreativePreset::_hasSea);
    t.Field("_hasFog", &CreativePreset::_hasFog);
  }
};

class CreativeController : public engine::Behaviour {
 public:
  // A key pressed on the desktop, by its character (the window's keys that
  // the debug console did not take).
  static inline engine::StaticEvent<CreativeController, char> KeyPressed;
  // What the window's key feed calls for such a key: raises KeyPressed.
  static void PressKey(char key) { KeyPressed.Raise(key); }

  static void UpdateIndex(int& index, int listCount);
  void SetBuildings(const CreativePreset& preset);
  void SetSea(const CreativePreset& preset);
  void SetFog(const CreativePreset& preset);
  void SetSkyboxMaterial(const std::shared_ptr<engine::Material>& material);

  // The next preset (after the last, the first), applied.
  void NextPreset();
  void ApplyPreset(int index);
  int PresetIndex() const { return _presetIndex; }
  const std::vector<CreativePreset>& Presets() const { return _presetList; }

  void OnEnable() override;
  void OnDisable() override;
  static void Reflect(engine::TypeInfo<CreativeController>& type);

 private:
  void OnKey(char key);

  std::vector<CreativePreset> _presetList;
  engine::Ptr<engine::GameObject> _sea;
  engine::Ptr<engine::GameObject> _buildings;
  engine::Ptr<engine::GameObject> _insideBuildings;
  engine::Ptr<engine::GameObject> _buildingsGround;
  std::string _presetKeyCode = "c";
  // -1: the level's own look, until the key is first pressed.
  int _presetIndex = -1;
  engine::Subscription _key;
};

}  // namespace game
