#pragma once
// The component registry: every component type that data may create
// registers its type name, a factory, its configured fields and the methods
// that data may bind. Plain records (structs inside component fields) register
// their fields the same way.
//
//   class InGameController : public engine::Behaviour {
//     DH_REFLECTABLE();  // only needed when Reflect is private
//     static void Reflect(engine::TypeInfo<InGameController>& t) {
//       t.Field("_levelList", &InGameController::_levelList);
//       t.Method("Dispose", &InGameController::Dispose);
//     }
//   };
//   DH_REGISTER_COMPONENT(InGameController)   // in the .cpp
//
// A derived class sees only what its own Reflect names: it calls
// t.Base<BaseClass>() to take over the base's fields and methods.
// Enumerations that data names by name: RegisterEnum<E>({{"Idle", E::Idle}, ...})
// (in the Reflect of the component that uses it, for instance).
//
// DH_REGISTER_COMPONENT registers at static initialisation, which only
// happens for object files the linker keeps. A static library whose
// components nothing else references must also list them in a function the
// application calls (RegisterXxxComponents() { ComponentRegistry::Register<A>(); ... });
// registering twice is harmless.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <tuple>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

using Json = nlohmann::json;

template <class T> class TypeInfo;

// Lets the registry call a private static Reflect.
struct ReflectAccess {
  template <class T>
  static constexpr bool Has = requires(TypeInfo<T>& t) { T::Reflect(t); };
  template <class T>
  static void Call(TypeInfo<T>& t) { T::Reflect(t); }
};
#define DH_REFLECTABLE() friend struct ::engine::ReflectAccess

// State of one read of configured data: where we are (for error messages),
// the local ids of the template being built, and the asset cache.
class ReadContext {
 public:
  ReadContext(std::string file, std::string path) : _file(std::move(file)), _path(std::move(path)) {}

  // One console error naming the file and the current place.
  void Error(std::string_view message) const;
  const std::string& File() const { return _file; }
  const std::string& Path() const { return _path; }
  void SetPath(std::string path) { _path = std::move(path); }

  class Scope {
   public:
    Scope(ReadContext& ctx, std::string_view segment) : _ctx(ctx), _size(ctx._path.size()) {
      ctx._path += '/';
      ctx._path += segment;
    }
    Scope(ReadContext& ctx, std::size_t index) : Scope(ctx, std::to_string(index)) {}
    ~Scope() { _ctx._path.resize(_size); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ReadContext& _ctx;
    std::size_t _size;
  };

  // "#id" (or null) to the object or component of that id. False (after one
  // error) when the value is not a reference or names no id. An id whose own
  // entry already failed resolves to null quietly: that fault was reported.
  bool Resolve(const Json& value, Object*& out) const;
  bool LoadAsset(const Json& value, std::type_index type, std::shared_ptr<void>& out) const;

  // Filled by the builder.
  std::unordered_map<std::string, Object*> ids;
  std::unordered_set<std::string> failedIds;
  // Copies of live objects carry references that leave the copied subtree and
  // assets that no path names; they travel in these side tables.
  const std::vector<Object*>* externals = nullptr;
  const std::vector<std::shared_ptr<void>>* assetTable = nullptr;

 private:
  std::string _file;
  std::string _path;
};

class WriteContext {
 public:
  // A reference: "#id" inside what is written, otherwise (copies only) an
  // entry of the external table, otherwise null.
  Json Ref(const Object* object);
  Json Asset(std::type_index type, const std::shared_ptr<void>& asset);

  std::unordered_map<const Object*, std::string> ids;
  std::vector<Object*>* externals = nullptr;
  std::vector<std::shared_ptr<void>>* assetTable = nullptr;
};

// ---- the value codecs ------------------------------------------------------

// How a field type reads from and writes to JSON. Specialise it (Read/Write
// as below) for a type of your own that is not a record.
template <class T, class = void>
struct FieldCodec {
  static_assert(sizeof(T) == 0, "this field type has no FieldCodec: give it a Reflect or a FieldCodec specialisation");
};

struct TypeDescriptor;
template <class R> const TypeDescriptor& RecordDescriptor();

// Enumerations read from an int or from a registered name.
class EnumNames {
 public:
  template <class E>
  static void Register(std::vector<std::pair<std::string, E>> names) {
    auto& table = Table(typeid(E));
    table.clear();
    for (auto& [n, v] : names) table.emplace_back(n, static_cast<std::int64_t>(v));
  }
  static const std::vector<std::pair<std::string, std::int64_t>>& Of(std::type_index type) { return Table(type); }

 private:
  static std::vector<std::pair<std::string, std::int64_t>>& Table(std::type_index type);
};
template <class E>
void RegisterEnum(std::vector<std::pair<std::string, E>> names) { EnumNames::Register<E>(std::move(names)); }

template <>
struct FieldCodec<bool> {
  static bool Read(bool& out, const Json& j, ReadContext& ctx) {
    if (!j.is_boolean()) return ctx.Error("expected true or false"), false;
    out = j.get<bool>();
    return true;
  }
  static Json Write(bool v, WriteContext&) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static bool Read(T& out, const Json& j, ReadContext& ctx) {
    if (j.is_number_integer()) {
      if (j.is_number_unsigned()) {
        auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
          return ctx.Error("number out of range"), false;
        out = static_cast<T>(v);
        return true;
      }
      auto v = j.get<std::int64_t>();
      if ((std::is_unsigned_v<T> && v < 0) ||
          (std::is_signed_v<T> && (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                                   v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))))
        return ctx.Error("number out of range"), false;
      out = static_cast<T>(v);
      return true;
    }
    if (j.is_number_float()) {
      // Range first: converting a double that the integer type cannot hold
      // is undefined. The bounds are powers of two, exact as doubles.
      double d = j.get<double>();
      if (!std::isfinite(d) || d != std::trunc(d)) return ctx.Error("expected an integer"), false;
      const double high = std::ldexp(1.0, std::numeric_limits<T>::digits);
      const double low = std::is_signed_v<T> ? -high : 0.0;
      if (d < low || d >= high) return ctx.Error("number out of range"), false;
      out = static_cast<T>(d);
      return true;
    }
    return ctx.Error("expected an integer"), false;
  }
  static Json Write(T v, WriteContext&) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static bool Read(T& out, const Json& j, ReadContext& ctx) {
    if (!j.is_number()) return ctx.Error("expected a number"), false;
    if constexpr (sizeof(T) < sizeof(double)) {
      if (j.is_number_float()) {
        double d = j.get<double>();
        if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max()))
          return ctx.Error("number out of range"), false;
      }
    }
    out = j.get<T>();
    return true;
  }
  static Json Write(T v, WriteContext&) { return v; }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static bool Read(E& out, const Json& j, ReadContext& ctx) {
    if (j.is_string()) {
      for (const auto& [n, v] : EnumNames::Of(typeid(E)))
        if (n == j.get_ref<const std::string&>()) {
          out = static_cast<E>(v);
          return true;
        }
      return ctx.Error("unknown name '" + j.get<std::string>() + "'"), false;
    }
    using U = std::underlying_type_t<E>;
    U raw{};
    if (!j.is_number_integer()) return ctx.Error("expected an integer or a name"), false;
    if (!FieldCodec<U>::Read(raw, j, ctx)) return false;
    out = static_cast<E>(raw);
    return true;
  }
  static Json Write(E v, WriteContext&) {
    for (const auto& [n, value] : EnumNames::Of(typeid(E)))
      if (value == static_cast<std::int64_t>(v)) return n;
    return static_cast<std::int64_t>(v);
  }
};

template <>
struct FieldCodec<std::string> {
  static bool Read(std::string& out, const Json& j, ReadContext& ctx) {
    if (!j.is_string()) return ctx.Error("expected a string"), false;
    out = j.get<std::string>();
    return true;
  }
  static Json Write(const std::string& v, WriteContext&) { return v; }
};

// Fixed-size float tuples: [x, y], [x, y, z], ...
bool ReadFloats(const Json& j, float* out, std::size_t count, ReadContext& ctx);

template <>
struct FieldCodec<Vector2> {
  static bool Read(Vector2& out, const Json& j, ReadContext& ctx) {
    float v[2];
    if (!ReadFloats(j, v, 2, ctx)) return false;
    out = {v[0], v[1]};
    return true;
  }
  static Json Write(Vector2 v, WriteContext&) { return Json::array({v.x, v.y}); }
};
template <>
struct FieldCodec<Vector3> {
  static bool Read(Vector3& out, const Json& j, ReadContext& ctx) {
    float v[3];
    if (!ReadFloats(j, v, 3, ctx)) return false;
    out = {v[0], v[1], v[2]};
    return true;
  }
  static Json Write(Vector3 v, WriteContext&) { return Json::array({v.x, v.y, v.z}); }
};
template <>
struct FieldCodec<Vector4> {
  static bool Read(Vector4& out, const Json& j, ReadContext& ctx) {
    float v[4];
    if (!ReadFloats(j, v, 4, ctx)) return false;
    out = {v[0], v[1], v[2], v[3]};
    return true;
  }
  static Json Write(Vector4 v, WriteContext&) { return Json::array({v.x, v.y, v.z, v.w}); }
};
// [x, y, z] Euler degrees, or [x, y, z, w] as the quaternion itself (what
// copies of live objects use, since Euler angles do not round-trip exactly).
template <>
struct FieldCodec<Quaternion> {
  static bool Read(Quaternion& out, const Json& j, ReadContext& ctx);
  static Json Write(Quaternion q, WriteContext&) { return Json::array({q.x, q.y, q.z, q.w}); }
};
// "#RRGGBB", "#RRGGBBAA" or [r, g, b] / [r, g, b, a] in 0..1.
template <>
struct FieldCodec<Color> {
  static bool Read(Color& out, const Json& j, ReadContext& ctx);
  static Json Write(Color c, WriteContext&) { return Json::array({c.r, c.g, c.b, c.a}); }
};

template <class T, class A>
struct FieldCodec<std::vector<T, A>> {
  static bool Read(std::vector<T, A>& out, const Json& j, ReadContext& ctx) {
    if (!j.is_array()) return ctx.Error("expected a list"), false;
    std::vector<T, A> items;
    items.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      ReadContext::Scope scope(ctx, i);
      T item{};
      if (!FieldCodec<T>::Read(item, j[i], ctx)) return false;
      items.push_back(std::move(item));
    }
    out = std::move(items);
    return true;
  }
  static Json Write(const std::vector<T, A>& v, WriteContext& w) {
    Json out = Json::array();
    for (const auto& e : v) out.push_back(FieldCodec<T>::Write(static_cast<const T&>(e), w));
    return out;
  }
};

template <class Map>
struct StringMapCodec {
  using V = typename Map::mapped_type;
  static bool Read(Map& out, const Json& j, ReadContext& ctx) {
    if (!j.is_object()) return ctx.Error("expected an object of named values"), false;
    Map items;
    for (auto it = j.begin(); it != j.end(); ++it) {
      ReadContext::Scope scope(ctx, it.key());
      V value{};
      if (!FieldCodec<V>::Read(value, it.value(), ctx)) return false;
      items.emplace(it.key(), std::move(value));
    }
    out = std::move(items);
    return true;
  }
  static Json Write(const Map& m, WriteContext& w) {
    Json out = Json::object();
    for (const auto& [k, v] : m) out[k] = FieldCodec<V>::Write(v, w);
    return out;
  }
};
template <class V, class C, class A>
struct FieldCodec<std::map<std::string, V, C, A>> : StringMapCodec<std::map<std::string, V, C, A>> {};
template <class V, class H, class E, class A>
struct FieldCodec<std::unordered_map<std::string, V, H, E, A>>
    : StringMapCodec<std::unordered_map<std::string, V, H, E, A>> {};

// References by local id: GameObject, Transform or any component type, as
// Ptr<T> or T*. An object's id stands for its component of the field's type.
const char* RegisteredName(std::type_index type);

template <class T>
bool ResolveReference(const Json& j, T*& out, ReadContext& ctx) {
  Object* o = nullptr;
  if (!ctx.Resolve(j, o)) return false;
  out = nullptr;
  if (!o) return true;
  if constexpr (std::is_same_v<T, GameObject>) {
    if (auto* go = dynamic_cast<GameObject*>(o)) out = go;
    else out = static_cast<Component*>(o)->GetGameObject();
    return true;
  } else {
    if (auto* go = dynamic_cast<GameObject*>(o)) {
      if constexpr (std::is_base_of_v<Transform, T>) out = dynamic_cast<T*>(go->GetTransform());
      else out = go->GetComponent<T>();
      if (!out) ctx.Error("'" + j.get<std::string>() + "' has no " + RegisteredName(typeid(T)));
    } else {
      out = dynamic_cast<T*>(o);
      if (!out) ctx.Error("'" + j.get<std::string>() + "' is not a " + RegisteredName(typeid(T)));
    }
    return out != nullptr;
  }
}

template <class T>
struct FieldCodec<T*, std::enable_if_t<std::is_base_of_v<Object, T>>> {
  static bool Read(T*& out, const Json& j, ReadContext& ctx) {
    T* value = nullptr;
    if (!ResolveReference(j, value, ctx)) return false;
    out = value;
    return true;
  }
  static Json Write(const T* v, WriteContext& w) { return w.Ref(v); }
};
template <class T>
struct FieldCodec<Ptr<T>> {
  static bool Read(Ptr<T>& out, const Json& j, ReadContext& ctx) {
    T* value = nullptr;
    if (!ResolveReference(j, value, ctx)) return false;
    out = value;
    return true;
  }
  static Json Write(const Ptr<T>& v, WriteContext& w) { return w.Ref(v.Get()); }
};

// Assets by resource path ("Materials/Sky"), loaded through the loader that
// the owning layer registered for T (see AssetLoaders in resources.h).
template <class T>
struct FieldCodec<std::shared_ptr<T>, std::enable_if_t<!std::is_base_of_v<Object, T>>> {
  static bool Read(std::shared_ptr<T>& out, const Json& j, ReadContext& ctx) {
    std::shared_ptr<void> asset;
    if (!ctx.LoadAsset(j, typeid(T), asset)) return false;
    out = std::static_pointer_cast<T>(asset);
    return true;
  }
  static Json Write(const std::shared_ptr<T>& v, WriteContext& w) {
    return w.Asset(typeid(T), std::const_pointer_cast<std::remove_cv_t<T>>(v));
  }
};

// ---- type descriptors ------------------------------------------------------

struct FieldDesc {
  std::string name;
  std::function<bool(void* object, const Json& value, ReadContext& ctx)> read;
  std::function<Json(const void* object, WriteContext& ctx)> write;
};

// A method that data may bind. `invoker` holds a
// std::function<void(Component*, Args...)> for the signature `signature`.
struct MethodDesc {
  std::string name;
  std::type_index signature = typeid(void);
  std::size_t arity = 0;
  std::shared_ptr<void> invoker;
  // For one-argument methods: a call with a constant read from data.
  std::function<bool(const Json& arg, ReadContext& ctx, std::function<void(Component*)>& out)> bindConstant;
};

struct TypeDescriptor {
  std::string name;
  std::type_index type = typeid(void);
  std::vector<FieldDesc> fields;
  std::vector<MethodDesc> methods;
  // Components only: adds a new instance to the object (a Transform subclass
  // replaces the object's transform).
  std::function<Component*(GameObject*)> create;
  // The address the field accessors expect (a component's own class may not
  // start with its Component base).
  std::function<void*(Component*)> toObject;
  bool isTransform = false;

  const FieldDesc* FindField(std::string_view n) const;
  const MethodDesc* FindMethod(std::string_view n) const;
};

template <class Sig> struct MethodSignature;

template <class T>
class TypeInfo {
 public:
  explicit TypeInfo(TypeDescriptor& d) : _d(d) {}

  template <class M, class C>
  TypeInfo& Field(std::string name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>, "the member belongs to another class");
    FieldDesc f;
    f.name = std::move(name);
    f.read = [member](void* obj, const Json& j, ReadContext& ctx) {
      return FieldCodec<M>::Read(static_cast<C&>(*static_cast<T*>(obj)).*member, j, ctx);
    };
    f.write = [member](const void* obj, WriteContext& w) {
      return FieldCodec<M>::Write(static_cast<const C&>(*static_cast<const T*>(obj)).*member, w);
    };
    Add(std::move(f));
    return *this;
  }

  // A value reached through a getter and a setter (for members whose change
  // must go through the class, such as a transform's).
  template <class G, class S>
  TypeInfo& Property(std::string name, G getter, S setter) {
    using V = std::remove_cvref_t<std::invoke_result_t<G, const T&>>;
    FieldDesc f;
    f.name = std::move(name);
    f.read = [setter](void* obj, const Json& j, ReadContext& ctx) {
      V value{};
      if (!FieldCodec<V>::Read(value, j, ctx)) return false;
      std::invoke(setter, *static_cast<T*>(obj), std::move(value));
      return true;
    };
    f.write = [getter](const void* obj, WriteContext& w) {
      return FieldCodec<V>::Write(std::invoke(getter, *static_cast<const T*>(obj)), w);
    };
    Add(std::move(f));
    return *this;
  }

  template <class R, class C, class... A>
  TypeInfo& Method(std::string name, R (C::*method)(A...) const) {
    return AddMethodOf<C, A...>(std::move(name), [method](C& c, auto&&... args) {
      (c.*method)(std::forward<decltype(args)>(args)...);
    });
  }
  template <class R, class C, class... A>
  TypeInfo& Method(std::string name, R (C::*method)(A...)) {
    return AddMethodOf<C, A...>(std::move(name), [method](C& c, auto&&... args) {
      (c.*method)(std::forward<decltype(args)>(args)...);
    });
  }

  // Takes over the fields and methods that a base class registered.
  template <class B>
  TypeInfo& Base() {
    static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>);
    TypeDescriptor bd;
    TypeInfo<B> bt(bd);
    ReflectAccess::Call<B>(bt);
    for (auto& f : bd.fields) {
      FieldDesc g;
      g.name = f.name;
      g.read = [r = f.read](void* obj, const Json& j, ReadContext& ctx) {
        return r(static_cast<B*>(static_cast<T*>(obj)), j, ctx);
      };
      g.write = [wr = f.write](const void* obj, WriteContext& w) {
        return wr(static_cast<const B*>(static_cast<const T*>(obj)), w);
      };
      Add(std::move(g));
    }
    // Method invokers take Component*, which stays valid for the derived class.
    for (auto& m : bd.methods) AddMethod(std::move(m));
    return *this;
  }

 private:
  template <class C, class... A, class Call>
  TypeInfo& AddMethodOf(std::string name, Call call) {
    static_assert(std::is_base_of_v<C, T> && std::is_base_of_v<Component, T>, "methods belong to components");
    using Fn = std::function<void(Component*, std::remove_cvref_t<A>...)>;
    MethodDesc m;
    m.name = std::move(name);
    m.signature = typeid(Fn);
    m.arity = sizeof...(A);
    m.invoker = std::make_shared<Fn>([call](Component* c, std::remove_cvref_t<A>... args) {
      call(static_cast<C&>(*static_cast<T*>(c)), args...);
    });
    if constexpr (sizeof...(A) == 1) {
      using Arg = std::remove_cvref_t<std::tuple_element_t<0, std::tuple<A...>>>;
      m.bindConstant = [call](const Json& j, ReadContext& ctx, std::function<void(Component*)>& out) {
        Arg value{};
        if (!FieldCodec<Arg>::Read(value, j, ctx)) return false;
        out = [call, value](Component* c) { call(static_cast<C&>(*static_cast<T*>(c)), value); };
        return true;
      };
    }
    AddMethod(std::move(m));
    return *this;
  }

  void Add(FieldDesc f) {
    for (auto& existing : _d.fields)
      if (existing.name == f.name) { existing = std::move(f); return; }
    _d.fields.push_back(std::move(f));
  }
  void AddMethod(MethodDesc m) {
    for (auto& existing : _d.methods)
      if (existing.name == m.name) { existing = std::move(m); return; }
    _d.methods.push_back(std::move(m));
  }
  TypeDescriptor& _d;
};

// Reads and writes every registered field of an object described by `d`.
// Unknown keys are reported one by one; `skip` names keys that belong to the
// caller ("type", "id", ...).
void ReadFields(const TypeDescriptor& d, void* object, const Json& j, ReadContext& ctx,
                std::initializer_list<std::string_view> skip = {});
Json WriteFields(const TypeDescriptor& d, const void* object, WriteContext& w);

template <class R>
const TypeDescriptor& RecordDescriptor() {
  static const TypeDescriptor d = [] {
    TypeDescriptor out;
    out.type = typeid(R);
    TypeInfo<R> t(out);
    ReflectAccess::Call<R>(t);
    return out;
  }();
  return d;
}

// Nested plain records: any non-component type with a Reflect.
template <class R>
struct FieldCodec<R, std::enable_if_t<ReflectAccess::Has<R> && !std::is_base_of_v<Object, R>>> {
  static bool Read(R& out, const Json& j, ReadContext& ctx) {
    if (!j.is_object()) return ctx.Error("expected an object"), false;
    ReadFields(RecordDescriptor<R>(), &out, j, ctx);
    return true;
  }
  static Json Write(const R& v, WriteContext& w) { return WriteFields(RecordDescriptor<R>(), &v, w); }
};

class ComponentRegistry {
 public:
  // Registers T under `name` (its class name without namespaces by default).
  // Idempotent for the same type.
  template <class T>
  static void Register(std::string name = {}) {
    static_assert(std::is_base_of_v<Component, T>, "only components are registered");
    if (Find(typeid(T))) return;
    TypeDescriptor d;
    d.name = name.empty() ? TypeNameOf<T>() : std::move(name);
    d.type = typeid(T);
    // Abstract bases register only so that data may name them in messages;
    // data cannot create them.
    if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>) {
    } else if constexpr (std::is_base_of_v<Transform, T>) {
      d.isTransform = true;
      d.create = [](GameObject* go) -> Component* { return go->ReplaceTransform<T>(); };
    } else {
      d.create = [](GameObject* go) -> Component* { return go->AddComponent(std::make_unique<T>()); };
    }
    d.toObject = [](Component* c) -> void* { return static_cast<T*>(c); };
    if constexpr (ReflectAccess::Has<T>) {
      TypeInfo<T> t(d);
      ReflectAccess::Call<T>(t);
    }
    Add(std::move(d));
  }

  static const TypeDescriptor* Find(std::string_view name);
  static const TypeDescriptor* Find(std::type_index type);

  template <class T>
  static std::string TypeNameOf() { return ShortName(typeid(T)); }
  // The class name without its namespaces.
  static std::string ShortName(const std::type_info& t);

 private:
  static void Add(TypeDescriptor d);
};

namespace detail {
template <class T>
struct ComponentRegistrar {
  explicit ComponentRegistrar(const char* name) { ComponentRegistry::Register<T>(name); }
};
}  // namespace detail

#define DH_REGISTER_CONCAT2(a, b) a##b
#define DH_REGISTER_CONCAT(a, b) DH_REGISTER_CONCAT2(a, b)
// In the component's .cpp, at namespace scope: DH_REGISTER_COMPONENT(InGameController)
#define DH_REGISTER_COMPONENT(T) DH_REGISTER_COMPONENT_AS(T, "")
// The same under another type name (when two classes share a short name).
#define DH_REGISTER_COMPONENT_AS(T, name)                                               \
  namespace {                                                                           \
  const ::engine::detail::ComponentRegistrar<T> DH_REGISTER_CONCAT(dhComponentRegistrar_, \
                                                                   __LINE__){name};     \
  }

}  // namespace engine
