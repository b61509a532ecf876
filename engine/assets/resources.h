#pragma once
// Resources: object templates (JSON trees of objects, see FORMAT.md) and
// other assets, loaded by resource path from <assets root>/Resources/.
//
//   auto level = Resources::Load<DhLevelBehaviour>("Levels/Level_A");
//   DhLevelBehaviour* live = Resources::Instantiate(level, parent);
//
// The assets root is AssetRoot::Path() ($DH_ASSETS if set, else an "assets"
// folder found beside the executable or above it, else the source tree's
// assets folder), unless a test sets another.
// Everything a template builds is created inside one World::AwakeBatch, so
// every reference is set before any Awake runs.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>

#include "engine/assets/type_info.h"
#include "engine/core/world.h"

namespace engine {

// A parsed template file. Shared, immutable and cached by path.
class Template {
 public:
  Template(std::string path, std::string file, Json root)
      : _path(std::move(path)), _file(std::move(file)), _root(std::move(root)) {}
  const std::string& Path() const { return _path; }  // "Levels/Level_A"
  const std::string& File() const { return _file; }  // "Levels/Level_A.json", for messages
  const Json& Root() const { return _root; }

 private:
  std::string _path;
  std::string _file;
  Json _root;
};
using TemplatePtr = std::shared_ptr<const Template>;

// A template whose root is expected to carry a T.
template <class T>
struct TemplateOf {
  TemplatePtr asset;
  explicit operator bool() const { return asset != nullptr; }
};

// Loaders for asset types of other layers: the render layer registers its
// Material loader here, and a field `std::shared_ptr<Material> _sky` then
// reads "Materials/Sky".
class AssetLoaders {
 public:
  template <class T>
  static void Register(std::function<std::shared_ptr<T>(const std::string& path)> loader) {
    RegisterErased(typeid(T), [loader = std::move(loader)](const std::string& path) -> std::shared_ptr<void> {
      return loader(path);
    });
  }
  static void RegisterErased(std::type_index type, std::function<std::shared_ptr<void>(const std::string&)> loader);
  static bool Has(std::type_index type);
};

// Inside a field's asset load: what Resources::ReadJson and the template
// reader would report is kept as the reason of the field's one error.
// Loaders that report through ReadJson (or return null quietly) get this for
// free; a loader that logs on its own adds its own line.
class AssetLoadScope {
 public:
  AssetLoadScope();
  ~AssetLoadScope();
  AssetLoadScope(const AssetLoadScope&) = delete;
  AssetLoadScope& operator=(const AssetLoadScope&) = delete;
  std::string Reason() const;
};

class Resources {
 public:
  // The parsed template at "<root>/Resources/<path>.json", cached; without
  // one, a glTF model at "<path>.gltf" or ".glb" (see GltfLoader). Null after
  // one console error when the file is missing or malformed.
  static TemplatePtr Load(const std::string& path);
  template <class T>
  static TemplateOf<T> Load(const std::string& path) { return {Load(path)}; }

  // Builds a copy of the template under `parent` (a root object if null), in
  // the parent's world or the current one. Null if nothing could be built.
  static GameObject* Instantiate(const TemplatePtr& asset, Transform* parent = nullptr, World* world = nullptr);
  template <class T>
  static T* Instantiate(const TemplateOf<T>& asset, Transform* parent = nullptr) {
    GameObject* go = Instantiate(asset.asset, parent);
    return RootComponent<T>(go, asset.asset ? asset.asset->Path() : std::string());
  }
  // A copy of a live object and its children, through their registered
  // fields. References inside the copied subtree point into the copy; those
  // to objects outside it stay as they are.
  static GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);
  template <class T>
    requires std::is_base_of_v<Component, T>
  static T* Instantiate(T* original, Transform* parent = nullptr) {
    if (!original) return nullptr;
    GameObject* go = Instantiate(original->GetGameObject(), parent);
    if (!go) return nullptr;
    // The copy's component of the same type at the same rank.
    auto src = original->GetGameObject()->template GetComponents<T>();
    auto dst = go->template GetComponents<T>();
    for (std::size_t i = 0; i < src.size() && i < dst.size(); ++i)
      if (src[i] == original) return dst[i];
    return nullptr;
  }

  // Assets of other types by path, through their registered loader; cached.
  static std::shared_ptr<void> LoadAsset(std::type_index type, const std::string& path);
  template <class T>
  static std::shared_ptr<T> LoadAsset(const std::string& path) {
    return std::static_pointer_cast<T>(LoadAsset(typeid(T), path));
  }
  // The path an asset was loaded from; empty for assets made in code.
  static std::string PathOf(const void* asset);

  // Builds objects from an in-memory tree ("file" names it in messages).
  static GameObject* InstantiateJson(const Json& root, const std::string& file, Transform* parent = nullptr,
                                     World* world = nullptr);
  // The registered state of a live object and its children in the file
  // format; ids are made up for everything referenced inside it.
  static Json Serialize(GameObject* root);

  // Paths. Resource paths are relative and may not leave the root.
  static std::string Root();
  static void SetRoot(std::string root);  // tests; empty: find it again
  static std::optional<std::string> FilePath(const std::string& resourcePath, const std::string& extension = ".json");
  // Reads a JSON file under Resources/ for an asset loader; null after one
  // console error when it is missing or malformed.
  static std::optional<Json> ReadJson(const std::string& resourcePath);
  // How an asset loader reports a fault: inside a field's load it becomes the
  // reason of that field's one error, otherwise it is a console error.
  static void ReportLoadError(const std::string& message);
  static void ClearCache();

 private:
  template <class T>
  static T* RootComponent(GameObject* go, const std::string& path) {
    if (!go) return nullptr;
    if (auto* c = go->GetComponent<T>()) return c;
    ReportMissingRootComponent(go, path, ComponentRegistry::TypeNameOf<T>());
    return nullptr;
  }
  static void ReportMissingRootComponent(GameObject* go, const std::string& path, const std::string& type);
};

}  // namespace engine
