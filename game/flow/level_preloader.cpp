#include "game/flow/level_preloader.h"

#include <utility>

#include "engine/assets/gltf_loader.h"
#include "engine/assets/resources.h"

namespace game {

namespace {

// The template paths a template's tree names: the nested templates, and the
// models whose parts (meshes, materials, clips) its fields take.
void Named(const engine::Json& node, std::vector<std::string>& out) {
  if (node.is_object()) {
    for (const auto& [key, value] : node.items()) {
      if (key == "template" && value.is_string())
        out.push_back(value.get<std::string>());
      else
        Named(value, out);
    }
  } else if (node.is_array()) {
    for (const auto& value : node) Named(value, out);
  } else if (node.is_string()) {
    std::string model, part;
    if (engine::GltfLoader::SplitPartPath(node.get_ref<const std::string&>(), model, part) &&
        engine::GltfLoader::Exists(model))
      out.push_back(std::move(model));
  }
}

}  // namespace

void LevelPreloader::Begin(const std::string& level) {
  if (level == _level) return;
  _level = level;
  _queue.clear();
  _seen.clear();
  _loaded.clear();
  if (!level.empty()) Enqueue(level);
}

void LevelPreloader::Enqueue(const std::string& path) {
  if (_seen.insert(path).second) _queue.push_back(path);
}

bool LevelPreloader::Step(int count) {
  for (int i = 0; i < count && !_queue.empty(); ++i) {
    std::string path = std::move(_queue.front());
    _queue.pop_front();
    engine::TemplatePtr loaded;
    {
      // Inside a load scope a fault becomes its reason instead of a console
      // line: the build reports it, once, as it always has.
      engine::AssetLoadScope quiet;
      loaded = engine::Resources::Load(path);
    }
    if (!loaded) continue;
    _loaded.push_back(path);
    std::vector<std::string> named;
    Named(loaded->Root(), named);
    for (const std::string& p : named) Enqueue(p);
  }
  return !_queue.empty();
}

}  // namespace game
