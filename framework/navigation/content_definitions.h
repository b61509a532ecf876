#pragma once
// The definition tables of a manager: content type -> view
// (ContentDefinitionDictionary), and UI variation name -> table
// (UiVariationsDictionary). Scene data writes them the way every
// SerializableDictionary travels, as two lists of one length:
//   "Variations": {"m_keys": ["Default"],
//                  "m_values": [{"m_keys": ["LoadingPanel"], "m_values": ["#loadingPanel"]}]}
#include <string>
#include <vector>

#include "engine/assets/type_info.h"
#include "engine/core/object.h"
#include "framework/runtime/serializable_dictionary.h"

namespace VertexNavigation {

class ContentBase;

class ContentDefinitionDictionary : public vtx::SerializableDictionary<std::string, engine::Ptr<ContentBase>> {};

class UiVariationsDictionary : public vtx::SerializableDictionary<std::string, ContentDefinitionDictionary> {};

namespace detail {

// Scene data to a SerializableDictionary with string keys: the pairs are
// read whole, then replace the dictionary's contents.
template <class D, class V>
struct StringDictionaryCodec {
  static bool Read(D& out, const engine::Json& j, engine::ReadContext& ctx) {
    if (!j.is_object() || !j.contains("m_keys") || !j.contains("m_values"))
      return ctx.Error("expected {\"m_keys\": [...], \"m_values\": [...]}"), false;
    std::vector<std::string> keys;
    std::vector<V> values;
    {
      engine::ReadContext::Scope scope(ctx, "m_keys");
      if (!engine::FieldCodec<std::vector<std::string>>::Read(keys, j["m_keys"], ctx)) return false;
    }
    {
      engine::ReadContext::Scope scope(ctx, "m_values");
      if (!engine::FieldCodec<std::vector<V>>::Read(values, j["m_values"], ctx)) return false;
    }
    if (keys.size() != values.size()) return ctx.Error("m_keys and m_values differ in length"), false;
    D read;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (read.ContainsKey(keys[i])) {
        engine::ReadContext::Scope scope(ctx, "m_keys");
        engine::ReadContext::Scope item(ctx, i);
        ctx.Error("'" + keys[i] + "' is defined twice; the first definition stays");
        continue;
      }
      read.Set(keys[i], std::move(values[i]));
    }
    out = std::move(read);
    return true;
  }
  static engine::Json Write(const D& d, engine::WriteContext& w) {
    engine::Json keys = engine::Json::array();
    engine::Json values = engine::Json::array();
    for (const auto& [key, value] : d) {
      keys.push_back(key);
      values.push_back(engine::FieldCodec<V>::Write(value, w));
    }
    return engine::Json{{"m_keys", keys}, {"m_values", values}};
  }
};

}  // namespace detail
}  // namespace VertexNavigation

namespace engine {
template <>
struct FieldCodec<VertexNavigation::ContentDefinitionDictionary>
    : VertexNavigation::detail::StringDictionaryCodec<VertexNavigation::ContentDefinitionDictionary,
                                                      Ptr<VertexNavigation::ContentBase>> {};
template <>
struct FieldCodec<VertexNavigation::UiVariationsDictionary>
    : VertexNavigation::detail::StringDictionaryCodec<VertexNavigation::UiVariationsDictionary,
                                                      VertexNavigation::ContentDefinitionDictionary> {};
}  // namespace engine
