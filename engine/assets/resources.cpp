/*
 * Finds game data by resource path and keeps what it loads. The caches, the root and the
 * registered loaders sit in one process-wide Store. A template comes from packed JSON, else JSON
 * text, else a model; other types need a loader registered before they are asked for. Faults in
 * reading JSON go to ReportLoadError, which logs them or, inside an AssetLoadScope, keeps the
 * first as the reason. The Instantiate functions hand a tree to a TemplateBuilder to make objects
 * in a world.
 */
#include "engine/assets/resources.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <unordered_map>

#include "engine/assets/gltf_loader.h"
#include "engine/assets/packed_json.h"
#include "engine/assets/template_builder.h"
#include "engine/core/debug.h"
#include "engine/platform/asset_file.h"
#include "engine/platform/asset_path.h"
#include "engine/platform/asset_root.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// The type is part of the key, so one path loaded as two types gives two entries.
struct AssetKey {
  std::type_index type;
  std::string path;
  bool operator<(const AssetKey& o) const { return type != o.type ? type < o.type : path < o.path; }
};

struct Store {
  std::string root;
  std::unordered_map<std::string, TemplatePtr> templates;
  std::map<AssetKey, std::shared_ptr<void>> assets;
  // From an asset's address back to its path. The cache's own reference keeps that address from
  // being reused, so this is cleared together with the two caches.
  std::unordered_map<const void*, std::string> paths;
  std::unordered_map<std::type_index, std::function<std::shared_ptr<void>(const std::string&)>> loaders;
};
Store& TheStore() {
  // Built on first use, so a loader registered while other statics are being set up finds it
  // ready.
  static Store s;
  return s;
}

// A resource path names a file under the root: relative, no "..", no ".",
// no empty segment, nothing that a shell or the file system would read
// differently.
bool IsSafeResourcePath(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  if (path.find('\\') != std::string::npos || path.find('\0') != std::string::npos) return false;
  std::size_t start = 0;
  // The last segment ends at size() and sets start one past it, which ends the loop: "Levels/A" is
  // cut at 6 and 8, and start becomes 9.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

std::string MalformedMessage(const std::string& what) {
  // nlohmann's text starts with "[json.exception.parse_error.101] "; the
  // rest (line, column, what was expected) is what a person needs.
  auto pos = what.find("] ");
  return pos == std::string::npos ? what : what.substr(pos + 2);
}

// While a field loads an asset, what its loader reports becomes the reason in
// the field's own error, so that the fault is one message naming the place.
int g_fieldLoads = 0;
std::string g_fieldLoadReason;

void ReportLoadError(const std::string& message) {
  if (g_fieldLoads > 0) {
    // The first message wins; later ones inside the scope are dropped, not logged.
    if (g_fieldLoadReason.empty()) g_fieldLoadReason = message;
    return;
  }
  Debug::LogError(message);
}

}  // namespace

AssetLoadScope::AssetLoadScope() {
  // Cleared by the outermost scope alone, so a nested load does not wipe a reason already found.
  if (g_fieldLoads++ == 0) g_fieldLoadReason.clear();
}
AssetLoadScope::~AssetLoadScope() { --g_fieldLoads; }
std::string AssetLoadScope::Reason() const { return g_fieldLoadReason; }

namespace {

// A whole file's bytes, through the one reader of the game's data; nothing
// when it cannot be read.
std::optional<std::string> ReadBytes(const std::string& fullPath) {
  std::string bytes, error;
  if (!AssetFile::Read(fullPath, bytes, error)) return std::nullopt;
  return bytes;
}

// The packed form of "X.json" is "X.jsonbin" beside it.
std::string PackedPath(const std::string& jsonPath) { return jsonPath + "bin"; }

std::optional<Json> ParseJson(const std::string& text, const std::string& displayName) {
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    ReportLoadError(displayName + ": malformed JSON: " + MalformedMessage(e.what()));
    return std::nullopt;
  }
}

std::optional<Json> DecodePacked(const std::string& bytes, const std::string& displayName) {
  std::string error;
  auto json = PackedJson::Decode(bytes, error);
  if (!json) ReportLoadError(displayName + ": " + error);
  return json;
}

}  // namespace

// `reportMissing` silences an absent file and nothing else: damaged content is reported either
// way. The display name gets the same "bin" ending as the path, so a message names the file that
// was read.
std::optional<Json> ReadJsonFile(const std::string& fullPath, const std::string& displayName, bool reportMissing) {
  // A packed form beside the source is what the game reads: it is made from
  // that source by the tools, and a damaged one is an error, not a reason to
  // read something else.
  if (auto packed = ReadBytes(PackedPath(fullPath))) return DecodePacked(*packed, PackedPath(displayName));
  auto text = ReadBytes(fullPath);
  if (!text) {
    if (reportMissing) ReportLoadError(displayName + ": not found (" + fullPath + ")");
    return std::nullopt;
  }
  return ParseJson(*text, displayName);
}

void AssetLoaders::RegisterErased(std::type_index type,
                                  std::function<std::shared_ptr<void>(const std::string&)> loader) {
  // A second registration for a type replaces the first; assets already cached stay.
  TheStore().loaders[type] = std::move(loader);
}

bool AssetLoaders::Has(std::type_index type) {
  // Template is handled in LoadAsset itself and needs no entry among the loaders.
  return type == std::type_index(typeid(Template)) || TheStore().loaders.count(type) > 0;
}

// Looked up on first use and kept until SetRoot changes it.
std::string Resources::Root() {
  Store& s = TheStore();
  // The one rule for where the game's data is, the settings' and sounds' too.
  if (s.root.empty()) s.root = AssetRoot::Path();
  return s.root;
}

void Resources::SetRoot(std::string root) {
  TheStore().root = std::move(root);
  // The same resource path may now mean another file, so what was cached must not answer for it.
  ClearCache();
}

std::optional<std::string> Resources::FilePath(const std::string& resourcePath, const std::string& extension) {
  // Nothing means a malformed path, not a missing file: existence is left to the caller.
  // "Levels/A" with ".json" gives Resources/Levels/A.json under the root.
  if (!IsSafeResourcePath(resourcePath)) return std::nullopt;
  return AssetPath::Join(Root(), "Resources/" + resourcePath + extension);
}

std::optional<Json> Resources::ReadJson(const std::string& resourcePath) {
  auto file = FilePath(resourcePath);
  if (!file) {
    ReportLoadError("Resources: invalid resource path '" + resourcePath + "'");
    return std::nullopt;
  }
  return ReadJsonFile(*file, resourcePath + ".json", true);
}

// A failed load is not cached, so the next call for the path tries again.
TemplatePtr LoadTemplate(const std::string& path) {
  Store& s = TheStore();
  if (auto it = s.templates.find(path); it != s.templates.end()) return it->second;
  auto file = Resources::FilePath(path);
  if (!file) {
    ReportLoadError("Resources: invalid resource path '" + path + "'");
    return nullptr;
  }
  // A model is used just when neither JSON form exists, so a JSON template of the same path takes
  // precedence.
  if (!AssetFile::Exists(*file) && !AssetFile::Exists(PackedPath(*file)) && GltfLoader::Exists(path)) {
    auto model = GltfLoader::Load(path);
    if (!model) return nullptr;
    auto t = std::make_shared<const Template>(path, model->file, GltfLoader::TemplateOf(*model));
    s.templates[path] = t;
    s.paths[t.get()] = path;
    return t;
  }
  auto json = ReadJsonFile(*file, path + ".json", true);
  if (!json) return nullptr;
  auto t = std::make_shared<const Template>(path, path + ".json", std::move(*json));
  s.templates[path] = t;
  s.paths[t.get()] = path;
  return t;
}

TemplatePtr Resources::Load(const std::string& path) { return LoadTemplate(path); }

std::shared_ptr<void> Resources::LoadAsset(std::type_index type, const std::string& path) {
  if (type == std::type_index(typeid(Template))) {
    TemplatePtr t = LoadTemplate(path);
    // The erased pointer cannot be const, but the object was created const, so whoever casts it
    // back must not modify it.
    return std::const_pointer_cast<Template>(t);
  }
  Store& s = TheStore();
  AssetKey key{type, path};
  if (auto it = s.assets.find(key); it != s.assets.end()) return it->second;
  auto loader = s.loaders.find(type);
  if (loader == s.loaders.end() || !IsSafeResourcePath(path)) return nullptr;
  std::shared_ptr<void> asset = loader->second(path);
  if (!asset) return nullptr;
  s.assets[key] = asset;
  s.paths[asset.get()] = path;
  return asset;
}

std::string Resources::PathOf(const void* asset) {
  Store& s = TheStore();
  auto it = s.paths.find(asset);
  return it == s.paths.end() ? std::string() : it->second;
}

// The engine:: is needed: the bare name would find this member, which would call itself without
// end.
void Resources::ReportLoadError(const std::string& message) { engine::ReportLoadError(message); }

void Resources::ClearCache() {
  Store& s = TheStore();
  // Drops the cache's own references: assets still held elsewhere live on, but PathOf no longer
  // knows them. Loaders and root stay.
  s.templates.clear();
  s.assets.clear();
  s.paths.clear();
}

GameObject* Resources::Instantiate(const TemplatePtr& asset, Transform* parent, World* world) {
  if (!asset) return nullptr;
  // The given world comes first, then the parent's, then the current one.
  World* w = world ? world : parent ? parent->GetGameObject()->GetWorld() : World::Current();
  if (!w) {
    Debug::LogError(asset->File() + ": no world to instantiate into");
    return nullptr;
  }
  TemplateBuilder builder(*w, asset->File());
  // Done before the build; InstantiateJson has no resource path to give and leaves this out.
  builder.EnterTemplate(asset->Path());
  return builder.BuildRoot(asset->Root(), parent);
}

GameObject* Resources::InstantiateJson(const Json& root, const std::string& file, Transform* parent, World* world) {
  World* w = world ? world : parent ? parent->GetGameObject()->GetWorld() : World::Current();
  if (!w) {
    Debug::LogError(file + ": no world to instantiate into");
    return nullptr;
  }
  TemplateBuilder builder(*w, file);
  return builder.BuildRoot(root, parent);
}

GameObject* Resources::Instantiate(GameObject* original, Transform* parent) {
  if (!original || !original->IsAlive()) return nullptr;
  // Shared by the writer and the builder through pointers, so both tables must live until
  // BuildRoot returns.
  std::vector<Object*> externals;
  std::vector<std::shared_ptr<void>> assets;
  WriteContext w;
  w.externals = &externals;
  w.assetTable = &assets;
  Json tree = SerializeTree(original, w, true);
  // The copy is made in the original's world, whatever the parent.
  TemplateBuilder builder(*original->GetWorld(), "copy of '" + original->Name() + "'");
  builder.SetSideTables(&externals, &assets);
  return builder.BuildRoot(tree, parent);
}

Json Resources::Serialize(GameObject* root) {
  // Gives a JSON null. Below, the context has no side tables, unlike the one Instantiate uses for
  // a copy.
  if (!root) return nullptr;
  WriteContext w;
  return SerializeTree(root, w, false);
}

void Resources::ReportMissingRootComponent(GameObject* go, const std::string& path, const std::string& type) {
  // The message comes first because it needs the object's name; after the next line `go` must not
  // be used.
  Debug::LogError(path + ".json: the root object '" + go->Name() + "' has no " + type);
  go->GetWorld()->DestroyImmediate(go);
}

}  // namespace engine
