#pragma once
// Builds scenes from assets/scenes/<Name>.json for World::LoadScene.
//
//   SceneLoader::Install(world);
//   world.LoadScene("Boot");
//
// A scene file is {"objects": [ ...root objects in the template format... ]};
// ids are shared by all the scene's objects.
#include <string>

#include "engine/core/world.h"

namespace engine {

class SceneLoader {
 public:
  static void Install(World& world);
  // Builds the scene's objects into `world`; false (after one console error)
  // when the file is missing or malformed.
  static bool Load(World& world, const std::string& name);
  static std::string ScenePath(const std::string& name);
};

}  // namespace engine
