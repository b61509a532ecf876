/*
 * Turns a scene name into a JSON file under the assets root and has a TemplateBuilder fill the
 * world from it. Install routes World::LoadScene through Load, which checks the name before it
 * touches any file.
 */
#include "engine/assets/scene_loader.h"

#include "engine/assets/resources.h"
#include "engine/assets/template_builder.h"
#include "engine/core/debug.h"
#include "engine/platform/asset_path.h"

namespace engine {

void SceneLoader::Install(World& world) {
  world.SetSceneLoader([](World& w, const std::string& name) { return Load(w, name); });
}

std::string SceneLoader::ScenePath(const std::string& name) {
  return AssetPath::Join(Resources::Root(), "scenes/" + name + ".json");
}

bool SceneLoader::Load(World& world, const std::string& name) {
  const std::string display = "scenes/" + name + ".json";
  // Scene names come from data and code alike; they name a file directly
  // under scenes/ and nothing else.
  if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
      name == "." || name == ".." || name.find('\0') != std::string::npos) {
    Debug::LogError("Scene '" + name + "' couldn't be loaded: invalid scene name.");
    return false;
  }
  auto json = ReadJsonFile(ScenePath(name), display, true);
  if (!json) return false;
  TemplateBuilder builder(world, display);
  // True means the object list was found; faults in single objects are logged and don't turn it
  // false.
  return builder.BuildScene(*json);
}

}  // namespace engine
