/*
 * Moves values between JSON and live objects, guided by type descriptors held in one process-wide
 * registry. ReadFields looks up each key in a descriptor and hands the value to that field's
 * codec; the codec turns to ReadContext for references, assets and error messages, and
 * WriteContext does the reverse when saving. A failed read logs one error with its place and
 * returns false. References resolve against ids, so the builder has to fill that map before
 * reading fields that use it.
 */
#include "engine/assets/type_info.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>

#include "engine/assets/data_event.h"
#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/routine/type_name.h"

namespace engine {

namespace {
struct Registry {
  std::deque<TypeDescriptor> types;  // stable addresses: descriptors are handed out
  // Both maps point into types. Entries are never removed, so a descriptor returned by Find stays
  // valid while the registry exists.
  std::unordered_map<std::string, const TypeDescriptor*> byName;
  std::unordered_map<std::type_index, const TypeDescriptor*> byType;
};
// Function-local so that registrations made during static initialisation of
// other files find it built, whatever order the files initialise in.
Registry& TheRegistry() {
  static Registry r;
  return r;
}
}  // namespace

void ReadContext::Error(std::string_view message) const {
  std::string text = _file;
  text += ": ";
  // An empty path means the document's root, so the text becomes "file: /: message"; deeper places
  // look like "file: /objects/0: message".
  text += _path.empty() ? "/" : _path;
  text += ": ";
  text += message;
  Debug::LogError(text);
}

bool ReadContext::Resolve(const Json& value, Object*& out) const {
  out = nullptr;
  if (value.is_null()) return true;
  if (value.is_string()) {
    const std::string& s = value.get_ref<const std::string&>();
    // The size check turns away a bare "#", which would otherwise look up an empty id.
    if (s.size() < 2 || s[0] != '#') return Error("expected a reference \"#id\", got \"" + s + "\""), false;
    std::string id = s.substr(1);
    if (failedIds.count(id)) return true;
    auto it = ids.find(id);
    if (it == ids.end()) return Error("no object or component with id '" + s + "'"), false;
    out = it->second;
    return true;
  }
  // This form counts only when a side table was supplied, so an ordinary template that contains it
  // gets the error below, as does an index past the end.
  if (value.is_object() && externals && value.contains("external") && value["external"].is_number_unsigned()) {
    auto index = value["external"].get<std::size_t>();
    if (index < externals->size()) {
      Object* o = (*externals)[index];
      // The object may have been destroyed since the table was made; the reference then becomes
      // null without an error.
      out = (o && o->IsAlive()) ? o : nullptr;
      return true;
    }
  }
  return Error("expected a reference \"#id\""), false;
}

bool ReadContext::LoadAsset(const Json& value, std::type_index type, std::shared_ptr<void>& out) const {
  out.reset();
  if (value.is_null()) return true;
  if (value.is_object() && assetTable && value.contains("asset") && value["asset"].is_number_unsigned()) {
    auto index = value["asset"].get<std::size_t>();
    if (index < assetTable->size()) {
      // The table entry's type is not compared with the requested one, and the codec casts it
      // statically, so the index has to come from a field of the same asset type.
      out = (*assetTable)[index];
      return true;
    }
  }
  if (!value.is_string()) return Error("expected an asset path"), false;
  if (!AssetLoaders::Has(type)) return Error("no asset loader is registered for this field's type"), false;
  const std::string& path = value.get_ref<const std::string&>();
  std::string reason;
  {
    // The scope has to be open during the load to gather the reason, which is copied out before
    // the scope closes.
    AssetLoadScope scope;
    out = Resources::LoadAsset(type, path);
    reason = scope.Reason();
  }
  if (!out) return Error("asset '" + path + "' could not be loaded" + (reason.empty() ? "" : ": " + reason)), false;
  return true;
}

Json WriteContext::Ref(const Object* object) {
  if (!object || !object->IsAlive()) return nullptr;
  // Local ids are tried first, so a reference within the written tree points to the new copy and
  // not to the original object.
  auto it = ids.find(object);
  if (it != ids.end()) return "#" + it->second;
  if (externals) {
    auto* o = const_cast<Object*>(object);
    auto pos = std::find(externals->begin(), externals->end(), o);
    // Taken before push_back, which may invalidate pos. When the object is not found, this is
    // already the new entry's index: with 3 entries it is 3. A repeated object reuses its entry.
    std::size_t index = static_cast<std::size_t>(pos - externals->begin());
    if (pos == externals->end()) externals->push_back(o);
    return {{"external", index}};
  }
  return nullptr;
}

Json WriteContext::Asset(std::type_index, const std::shared_ptr<void>& asset) {
  if (!asset) return nullptr;
  if (assetTable) {
    // Unlike Ref, this does not look for an earlier entry, so an asset used twice takes two slots.
    assetTable->push_back(asset);
    return {{"asset", assetTable->size() - 1}};
  }
  std::string path = Resources::PathOf(asset.get());
  if (path.empty()) return nullptr;
  return path;
}

std::vector<std::pair<std::string, std::int64_t>>& EnumNames::Table(std::type_index type) {
  static std::unordered_map<std::type_index, std::vector<std::pair<std::string, std::int64_t>>> tables;
  // Indexing creates an empty table for an enum that was never registered; its values are then
  // written as numbers, and every name is rejected.
  return tables[type];
}

// On failure, out may already hold the leading numbers, so callers pass a local array and copy it
// only on success.
bool ReadFloats(const Json& j, float* out, std::size_t count, ReadContext& ctx) {
  if (!j.is_array() || j.size() != count) {
    ctx.Error("expected a list of " + std::to_string(count) + " numbers");
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!j[i].is_number()) {
      ctx.Error("expected a list of " + std::to_string(count) + " numbers");
      return false;
    }
    // Converting a double a float cannot hold is undefined.
    const double d = j[i].get<double>();
    // 1e39 is rejected here, while infinities and NaN pass, since a float can represent them.
    if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
      ctx.Error("number out of range");
      return false;
    }
    out[i] = static_cast<float>(d);
  }
  return true;
}

bool FieldCodec<Quaternion>::Read(Quaternion& out, const Json& j, ReadContext& ctx) {
  float v[4];
  // The length picks the meaning: four numbers are stored as x, y, z, w without normalising, three
  // are Euler angles.
  if (j.is_array() && j.size() == 4) {
    if (!ReadFloats(j, v, 4, ctx)) return false;
    out = Quaternion{};
    out.x = v[0];
    out.y = v[1];
    out.z = v[2];
    out.w = v[3];
    return true;
  }
  if (!j.is_array() || j.size() != 3) return ctx.Error("expected Euler angles [x, y, z]"), false;
  if (!ReadFloats(j, v, 3, ctx)) return false;
  out = Quaternion::Euler(v[0], v[1], v[2]);
  return true;
}

bool FieldCodec<Color>::Read(Color& out, const Json& j, ReadContext& ctx) {
  if (j.is_string()) {
    Color c;
    if (!Color::FromHtml(j.get<std::string>(), c)) return ctx.Error("expected a colour \"#RRGGBB[AA]\""), false;
    out = c;
    return true;
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // Alpha starts at 1, so [1, 0, 0] gives an opaque red.
    float v[4] = {0, 0, 0, 1};
    if (!ReadFloats(j, v, j.size(), ctx)) return false;
    out = Color(v[0], v[1], v[2], v[3]);
    return true;
  }
  return ctx.Error("expected a colour \"#RRGGBB[AA]\" or [r, g, b, a]"), false;
}

const FieldDesc* TypeDescriptor::FindField(std::string_view n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const MethodDesc* TypeDescriptor::FindMethod(std::string_view n) const {
  for (const auto& m : methods)
    if (m.name == n) return &m;
  return nullptr;
}

void ReadFields(const TypeDescriptor& d, void* object, const Json& j, ReadContext& ctx,
                std::initializer_list<std::string_view> skip) {
  // Only keys present in the data are visited, so absent fields keep their current values. The
  // JSON library sorts object keys, so setters run in key order, not in registration order. j has
  // to be an object, because other kinds have no keys.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if (std::find(skip.begin(), skip.end(), key) != skip.end()) continue;
    ReadContext::Scope scope(ctx, key);
    const FieldDesc* f = d.FindField(key);
    if (!f) {
      ctx.Error("unknown field of " + (d.name.empty() ? std::string("this record") : d.name));
      continue;
    }
    // The result is ignored on purpose: the codec has reported any fault, and the remaining fields
    // should still be read.
    f->read(object, it.value(), ctx);
  }
}

Json WriteFields(const TypeDescriptor& d, const void* object, WriteContext& w) {
  Json out = Json::object();
  // Fields that hold their default value are written too.
  for (const auto& f : d.fields) out[f.name] = f.write(object, w);
  return out;
}

const char* RegisteredName(std::type_index type) {
  // The returned pointer stays usable because registered descriptors are never removed or renamed.
  if (const TypeDescriptor* d = ComponentRegistry::Find(type)) return d->name.c_str();
  if (type == typeid(GameObject)) return "GameObject";
  if (type == typeid(Transform)) return "Transform";
  return "component of the field's type";
}

const TypeDescriptor* ComponentRegistry::Find(std::string_view name) {
  auto& r = TheRegistry();
  auto it = r.byName.find(std::string(name));
  return it == r.byName.end() ? nullptr : it->second;
}

const TypeDescriptor* ComponentRegistry::Find(std::type_index type) {
  auto& r = TheRegistry();
  auto it = r.byType.find(type);
  return it == r.byType.end() ? nullptr : it->second;
}

void ComponentRegistry::Add(TypeDescriptor d) {
  auto& r = TheRegistry();
  // Register returns early for a type it already knows, so a clash here means two different
  // classes share a name.
  if (auto it = r.byName.find(d.name); it != r.byName.end()) {
    Debug::LogError("Component type name '" + d.name + "' is registered by two classes; the first one is kept.");
    return;
  }
  r.types.push_back(std::move(d));
  // Taken after the move, because the maps have to point at the stored descriptor and not at the
  // parameter.
  const TypeDescriptor* stored = &r.types.back();
  r.byName.emplace(stored->name, stored);
  r.byType.emplace(stored->type, stored);
}

std::string ComponentRegistry::ShortName(const std::type_info& t) { return ShortTypeName(t); }

const MethodDesc* FindBindableMethod(Object* target, const std::string& name, Component*& component) {
  component = nullptr;
  if (auto* c = dynamic_cast<Component*>(target)) {
    // The dynamic type is used, so a LoudCounter held as a Component finds its own descriptor,
    // including the methods taken over from Counter.
    const std::type_info& type = typeid(*c);
    const TypeDescriptor* d = ComponentRegistry::Find(type);
    const MethodDesc* m = d ? d->FindMethod(name) : nullptr;
    if (m) component = c;
    return m;
  }
  if (auto* go = dynamic_cast<GameObject*>(target)) {
    // For a GameObject, the first component in list order that has the method wins. component
    // tells the caller which instance to pass to the invoker.
    for (const auto& c : go->Components()) {
      Component* raw = c.get();
      const std::type_info& type = typeid(*raw);
      const TypeDescriptor* d = ComponentRegistry::Find(type);
      if (const MethodDesc* m = d ? d->FindMethod(name) : nullptr) {
        component = c.get();
        return m;
      }
    }
  }
  return nullptr;
}

}  // namespace engine
