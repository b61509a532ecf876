/*
 * Builds live objects from JSON trees and writes live objects back as JSON. Reading takes two
 * passes: the first creates objects and components and records their ids, and FillPending then
 * reads the component fields, so a reference may name something further down the file. A nested
 * template gets a builder of its own, with separate ids and pending fields, but carries on the
 * depth and the stack of template paths. Faults go through _ctx, whose scopes track the place in
 * the file. Writing also hands out all ids before it writes any field.
 */
#include "engine/assets/template_builder.h"

#include <algorithm>

#include "engine/core/debug.h"

namespace engine {

namespace {
using Scope = ReadContext::Scope;

bool ReadString(const Json& j, std::string& out, ReadContext& ctx) { return FieldCodec<std::string>::Read(out, j, ctx); }

// Deeper than any scene or model; objects are built by recursion.
constexpr int kMaxObjectDepth = 256;

// Lets an id be written with or without the mark: "#target" and "target" both give "target". Only
// one mark is removed.
std::string StripHash(std::string id) {
  if (!id.empty() && id[0] == '#') id.erase(0, 1);
  return id;
}
}  // namespace

TemplateBuilder::TemplateBuilder(World& world, std::string file, std::vector<std::string> templateStack)
    : _world(world), _ctx(std::move(file), ""), _stack(std::move(templateStack)) {}

// The batch lasts until this returns, which is after FillPending, so no Awake meets a component
// with unread fields. A nested builder calls this while the outer builder's batch is still open.
GameObject* TemplateBuilder::BuildRoot(const Json& root, Transform* parent) {
  World::AwakeBatch batch(_world);
  if (!root.is_object()) {
    _ctx.Error("expected an object");
    return nullptr;
  }
  GameObject* go = BuildObject(root, parent);
  FillPending();
  return go;
}

bool TemplateBuilder::BuildScene(const Json& scene) {
  World::AwakeBatch batch(_world);
  // The order of the tests matters: a const JSON object may not be indexed with a key it lacks, so
  // contains comes first.
  if (!scene.is_object() || !scene.contains("objects") || !scene["objects"].is_array()) {
    _ctx.Error("expected {\"objects\": [...]}");
    return false;
  }
  for (auto it = scene.begin(); it != scene.end(); ++it) {
    // A scene may carry a name, which is accepted but not used here; any other extra key is
    // reported and the load goes on.
    if (it.key() == "objects" || it.key() == "name") continue;
    Scope s(_ctx, it.key());
    _ctx.Error("unknown key");
  }
  {
    Scope s(_ctx, "objects");
    const Json& list = scene["objects"];
    for (std::size_t i = 0; i < list.size(); ++i) {
      Scope item(_ctx, i);
      // The result is dropped on purpose of the loop: a root that can't be built is reported, and
      // the next one is still tried.
      BuildObject(list[i], nullptr);
    }
  }
  // Runs once after the last root, so objects of different roots can refer to each other.
  FillPending();
  return true;
}

GameObject* TemplateBuilder::BuildObject(const Json& node, Transform* parent) {
  if (!node.is_object()) {
    _ctx.Error("expected an object");
    return nullptr;
  }
  // Built by recursion, nested templates included: a bound keeps damaged data
  // from taking the stack.
  if (_depth >= kMaxObjectDepth) {
    // The root is at depth 0, so depths 0 to 255 are built and an object at depth 256 is refused,
    // along with everything below it.
    _ctx.Error("objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
    return nullptr;
  }
  if (node.contains("template")) return BuildNested(node, parent);
  std::string name = "GameObject";
  if (auto it = node.find("name"); it != node.end()) {
    Scope s(_ctx, "name");
    ReadString(*it, name, _ctx);
  }
  GameObject* go = _world.CreateGameObject(name, parent);
  // Ids are recorded as objects appear; nothing looks them up until FillPending.
  RegisterId(node, go);
  ApplyObjectKeys(go, node, false);
  if (auto it = node.find("components"); it != node.end()) {
    Scope s(_ctx, "components");
    AddComponents(go, *it);
  }
  if (auto it = node.find("children"); it != node.end()) {
    Scope s(_ctx, "children");
    if (!it->is_array()) {
      _ctx.Error("expected a list of objects");
    } else {
      // Raised for the whole child list and lowered after it, so siblings share one depth.
      ++_depth;
      for (std::size_t i = 0; i < it->size(); ++i) {
        Scope item(_ctx, i);
        BuildObject((*it)[i], go->GetTransform());
      }
      --_depth;
    }
  }
  return go;
}

// Builds the named template in place of this node, then lays the node's own keys over the result.
// A failure leaves out just this node, as the caller goes on with its siblings.
GameObject* TemplateBuilder::BuildNested(const Json& node, Transform* parent) {
  std::string path;
  TemplatePtr asset;
  {
    Scope s(_ctx, "template");
    if (!ReadString(node["template"], path, _ctx)) return nullptr;
    // The stack holds the templates being built around this node, not those already finished, so
    // two siblings may use the same template, while one that leads back to itself is stopped.
    if (std::find(_stack.begin(), _stack.end(), path) != _stack.end()) {
      _ctx.Error("template '" + path + "' includes itself");
      return nullptr;
    }
    std::string reason;
    {
      AssetLoadScope load;
      asset = LoadTemplate(path);
      // The reason is copied out while the scope that collects it is still alive.
      reason = load.Reason();
    }
    if (!asset) {
      _ctx.Error("template '" + path + "' could not be loaded: " + reason);
      return nullptr;
    }
  }
  // The nested builder works on a copy of the stack, so the path it enters is forgotten when it is
  // done.
  TemplateBuilder nested(_world, asset->File(), _stack);
  nested.EnterTemplate(path);
  // The nested root takes this node's place in the tree, so it starts at the same depth;
  // restarting at 0 would defeat the limit.
  nested._depth = _depth;
  GameObject* go = nested.BuildRoot(asset->Root(), parent);
  if (!go) return nullptr;
  // Recorded in this builder's table, so the outer file's id means the nested root, while ids
  // inside the template stay out of reach.
  RegisterId(node, go);
  // Comes after the build, so these values win over the template's; keys not given here keep what
  // the template set.
  ApplyObjectKeys(go, node, true);
  return go;
}

// Applies the keys that sit directly on an object. With nested set, a name is an override and
// components or children are errors; otherwise BuildObject deals with those three itself.
void TemplateBuilder::ApplyObjectKeys(GameObject* go, const Json& node, bool nested) {
  for (auto it = node.begin(); it != node.end(); ++it) {
    const std::string& key = it.key();
    const Json& value = it.value();
    if (key == "id" || key == "template") continue;
    if (!nested && (key == "name" || key == "components" || key == "children")) continue;
    Scope s(_ctx, key);
    if (key == "name") {
      std::string name;
      if (ReadString(value, name, _ctx)) go->SetName(std::move(name));
    } else if (key == "tag") {
      std::string tag;
      if (ReadString(value, tag, _ctx)) go->SetTag(std::move(tag));
    } else if (key == "layer") {
      int layer = 0;
      if (FieldCodec<int>::Read(layer, value, _ctx)) {
        // Both ends are allowed: 31 is set, while 32 is reported and the layer stays as it was.
        if (layer < 0 || layer > 31) _ctx.Error("expected a layer from 0 to 31");
        else go->SetLayer(layer);
      }
    } else if (key == "active") {
      bool active = true;
      if (FieldCodec<bool>::Read(active, value, _ctx)) go->SetActive(active);
    } else if (key == "transform") {
      ApplyTransform(go->GetTransform(), value);
    } else {
      _ctx.Error(nested ? "unknown key (a nested template takes name, id, tag, layer, active and transform)"
                        : "unknown key");
    }
  }
}

// Each part stands alone: one that is absent or can't be read keeps its current value, and the
// others still apply.
void TemplateBuilder::ApplyTransform(Transform* t, const Json& value) {
  if (!value.is_object()) {
    _ctx.Error("expected {\"position\": [x, y, z], \"rotation\": [x, y, z], \"scale\": [x, y, z]}");
    return;
  }
  for (auto it = value.begin(); it != value.end(); ++it) {
    Scope s(_ctx, it.key());
    if (it.key() == "position") {
      Vector3 v;
      if (FieldCodec<Vector3>::Read(v, it.value(), _ctx)) t->SetLocalPosition(v);
    } else if (it.key() == "rotation") {
      Quaternion q;
      if (FieldCodec<Quaternion>::Read(q, it.value(), _ctx)) t->SetLocalRotation(q);
    } else if (it.key() == "scale") {
      Vector3 v;
      if (FieldCodec<Vector3>::Read(v, it.value(), _ctx)) t->SetLocalScale(v);
    } else {
      _ctx.Error("unknown key");
    }
  }
}

void TemplateBuilder::AddComponents(GameObject* go, const Json& list) {
  if (!list.is_array()) {
    _ctx.Error("expected a list of components");
    return;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    Scope item(_ctx, i);
    const Json& entry = list[i];
    if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
      _ctx.Error("expected {\"type\": \"ComponentName\", ...}");
      continue;
    }
    const std::string& type = entry["type"].get_ref<const std::string&>();
    const TypeDescriptor* d = ComponentRegistry::Find(type);
    if (!d) {
      _ctx.Error("unknown component type '" + type + "'");
      // References to it read as null: the fault is this one, reported once.
      if (auto id = entry.find("id"); id != entry.end() && id->is_string())
        _ctx.failedIds.insert(StripHash(id->get<std::string>()));
      continue;
    }
    if (!d->create) {
      _ctx.Error("component type '" + type + "' cannot be created from data");
      continue;
    }
    Component* c = d->create(go);
    RegisterId(entry, c);
    // Keeps a pointer into the JSON, so the tree must stay alive and unmoved until FillPending.
    // The path is saved too, because the scopes that spell it are closed by then.
    _pending.push_back({c, d, &entry, _ctx.Path()});
  }
}

void TemplateBuilder::RegisterId(const Json& node, Object* object) {
  auto it = node.find("id");
  if (it == node.end()) return;
  Scope s(_ctx, "id");
  std::string id;
  if (!ReadString(*it, id, _ctx)) return;
  id = StripHash(std::move(id));
  if (id.empty()) {
    _ctx.Error("expected a non-empty id");
    return;
  }
  // emplace keeps the first holder of an id, so references go to that one and the later object is
  // only reported.
  if (!_ctx.ids.emplace(id, object).second) _ctx.Error("duplicate id '" + id + "'");
}

void TemplateBuilder::FillPending() {
  auto pending = std::move(_pending);
  _pending.clear();
  for (const Pending& p : pending) {
    // Restores the place where the component was found, so field errors name their entry in the
    // file.
    _ctx.SetPath(p.path);
    // The three listed keys are handled by this builder and are not fields of the component.
    ReadFields(*p.type, p.type->toObject(p.component), *p.node, _ctx, {"type", "id", "enabled"});
    if (auto it = p.node->find("enabled"); it != p.node->end()) {
      Scope s(_ctx, "enabled");
      bool enabled = true;
      if (FieldCodec<bool>::Read(enabled, *it, _ctx)) {
        // Other component types have no enabled state to set, so the key is an error on them.
        if (auto* b = dynamic_cast<Behaviour*>(p.component)) b->SetEnabled(enabled);
        else _ctx.Error("only behaviours can be disabled");
      }
    }
  }
  _ctx.SetPath("");
}

// ---- writing ---------------------------------------------------------------

namespace {

// Numbers the tree parent first, with one counter for objects and components. A root with a
// Transform and one other component gives "o1" for the object and its Transform, "c2" for the
// component, and "o3" for the first child.
void AssignIds(GameObject* go, WriteContext& w, int& next) {
  std::string id = "o" + std::to_string(next++);
  w.ids[go] = id;
  for (const auto& c : go->Components()) {
    // A transform (plain or a subclass) is reached through its object's id.
    if (dynamic_cast<Transform*>(c.get())) w.ids[c.get()] = id;
    else w.ids[c.get()] = "c" + std::to_string(next++);
  }
  for (Transform* child : go->GetTransform()->Children()) AssignIds(child->GetGameObject(), w, next);
}

// Writes one object and, by recursion, its children. With exact set, the rotation is written as a
// quaternion and avoids the rounding of a trip through Euler angles.
Json WriteNode(GameObject* go, WriteContext& w, bool exact) {
  Json node = Json::object();
  node["name"] = go->Name();
  node["id"] = w.ids[go];
  node["tag"] = go->Tag();
  node["layer"] = go->Layer();
  node["active"] = go->ActiveSelf();
  Transform* t = go->GetTransform();
  Json transform = Json::object();
  transform["position"] = FieldCodec<Vector3>::Write(t->LocalPosition(), w);
  if (exact) transform["rotation"] = FieldCodec<Quaternion>::Write(t->LocalRotation(), w);
  else transform["rotation"] = FieldCodec<Vector3>::Write(t->LocalEulerAngles(), w);
  transform["scale"] = FieldCodec<Vector3>::Write(t->LocalScale(), w);
  node["transform"] = std::move(transform);
  Json components = Json::array();
  for (const auto& owned : go->Components()) {
    Component* c = owned.get();
    const std::type_info& type = typeid(*c);
    // A plain Transform is already covered by the "transform" key. A subclass goes on, as its
    // additional fields need an entry.
    if (type == typeid(Transform)) continue;
    const TypeDescriptor* d = ComponentRegistry::Find(type);
    if (!d) {
      Debug::LogWarning("'" + go->Name() + "': its " + ComponentRegistry::ShortName(type) +
                        " is not a registered component type and is not copied");
      continue;
    }
    Json entry = WriteFields(*d, d->toObject(c), w);
    entry["type"] = d->name;
    // A transform shares its object's id, so writing it here would read back as a duplicate.
    if (!d->isTransform) entry["id"] = w.ids[c];
    // Written only when false; an entry without the key leaves the component's state alone on
    // reading.
    if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->Enabled()) entry["enabled"] = false;
    components.push_back(std::move(entry));
  }
  if (!components.empty()) node["components"] = std::move(components);
  Json children = Json::array();
  for (Transform* child : t->Children()) children.push_back(WriteNode(child->GetGameObject(), w, exact));
  if (!children.empty()) node["children"] = std::move(children);
  return node;
}

}  // namespace

// Ids are assigned to the whole tree first, as a field may refer to an object that is written
// later.
Json SerializeTree(GameObject* root, WriteContext& w, bool exact) {
  int next = 1;
  AssignIds(root, w, next);
  return WriteNode(root, w, exact);
}

}  // namespace engine
