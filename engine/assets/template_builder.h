#pragma once
// Internal to the asset layer: builds objects from the template format and
// writes live objects back into it.
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/assets/type_info.h"

namespace engine {

class TemplateBuilder {
 public:
  TemplateBuilder(World& world, std::string file, std::vector<std::string> templateStack = {});
  // The template being built, so that one including itself is caught.
  void EnterTemplate(const std::string& path) { _stack.push_back(path); }
  void SetSideTables(const std::vector<Object*>* externals, const std::vector<std::shared_ptr<void>>* assets) {
    _ctx.externals = externals;
    _ctx.assetTable = assets;
  }
  // One object tree; everything wakes when it is complete.
  GameObject* BuildRoot(const Json& root, Transform* parent);
  // {"objects": [...]}: several roots sharing one set of ids.
  bool BuildScene(const Json& scene);

 private:
  struct Pending {
    Component* component;
    const TypeDescriptor* type;
    const Json* node;
    std::string path;
  };
  GameObject* BuildObject(const Json& node, Transform* parent);
  GameObject* BuildNested(const Json& node, Transform* parent);
  void ApplyObjectKeys(GameObject* go, const Json& node, bool nested);
  void ApplyTransform(Transform* t, const Json& value);
  void AddComponents(GameObject* go, const Json& list);
  void RegisterId(const Json& node, Object* object);
  void FillPending();

  World& _world;
  ReadContext _ctx;
  std::vector<std::string> _stack;
  std::vector<Pending> _pending;
  int _depth = 0;  // of the object being built, counting the templates it is in
};

Json SerializeTree(GameObject* root, WriteContext& w, bool exact);
std::optional<Json> ReadJsonFile(const std::string& fullPath, const std::string& displayName, bool reportMissing);
TemplatePtr LoadTemplate(const std::string& path);

}  // namespace engine
