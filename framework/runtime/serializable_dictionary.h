#pragma once
// SerializableDictionary<TKey, TValue>: a dictionary that scene data can hold
// (the tutorial table). Data cannot hold a dictionary, only arrays, so the
// pairs travel as two arrays, "m_keys" and "m_values", filled just before a
// write and folded back into the dictionary just after a read.
//
// SerializableDictionaryBase is the general form, whose stored values may be
// of another type than the dictionary's (GetValue and SetValue map between
// them).
#include <cstddef>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/runtime/dictionary_errors.h"
#include "framework/runtime/json_object_form.h"
#include "framework/runtime/ordered_map.h"

namespace vtx {

template <class TKey, class TValue, class TValueStorage>
class SerializableDictionaryBase {
 public:
  using Pair = std::pair<TKey, TValue>;

  virtual ~SerializableDictionaryBase() = default;

  // Dictionary operations, all on the dictionary itself.
  std::size_t Count() const { return m_dict.size(); }
  bool IsReadOnly() const { return false; }
  bool ContainsKey(const TKey& key) const { return m_dict.Contains(key); }
  // Raises KeyNotFoundException for a key that is not there.
  const TValue& operator[](const TKey& key) const { return m_dict.At(key); }
  TValue& operator[](const TKey& key) { return m_dict.At(key); }
  void Set(const TKey& key, TValue value) { m_dict.InsertOrAssign(key, std::move(value)); }
  // Raises DuplicateKeyException for a key that is already there.
  void Add(const TKey& key, TValue value) {
    if (!m_dict.Insert(key, std::move(value))) throw DuplicateKeyException(detail::KeyText(key));
  }
  void Add(const Pair& pair) { Add(pair.first, pair.second); }
  bool Remove(const TKey& key) { return m_dict.Erase(key); }
  bool Remove(const Pair& pair) { return Contains(pair) && m_dict.Erase(pair.first); }
  bool Contains(const Pair& pair) const {
    const TValue* value = m_dict.Find(pair.first);
    return value && *value == pair.second;
  }
  bool TryGetValue(const TKey& key, TValue& value) const {
    if (const TValue* v = m_dict.Find(key)) {
      value = *v;
      return true;
    }
    return false;
  }
  void Clear() { m_dict.Clear(); }
  void CopyTo(Pair* array, std::size_t index) const {
    for (const auto& pair : m_dict) array[index++] = pair;
  }
  std::vector<TKey> Keys() const {
    std::vector<TKey> keys;
    for (const auto& pair : m_dict) keys.push_back(pair.first);
    return keys;
  }
  std::vector<TValue> Values() const {
    std::vector<TValue> values;
    for (const auto& pair : m_dict) values.push_back(pair.second);
    return values;
  }
  auto begin() const { return m_dict.begin(); }
  auto end() const { return m_dict.end(); }

  // The serializer's hooks.
  void OnBeforeSerialize() {
    m_keys.clear();
    m_values.clear();
    m_keys.reserve(m_dict.size());
    m_values.resize(m_dict.size());
    std::size_t i = 0;
    for (const auto& [key, value] : m_dict) {
      m_keys.push_back(key);
      SetValue(m_values, i++, value);
    }
  }
  // Arrays of different lengths cannot be paired and leave the dictionary as
  // it was.
  void OnAfterDeserialize() {
    if (m_keys.size() != m_values.size()) return;
    m_dict.Clear();
    for (std::size_t i = 0; i < m_keys.size(); ++i) m_dict.InsertOrAssign(m_keys[i], GetValue(m_values, i));
    m_keys.clear();
    m_values.clear();
  }

  // The pairs as the serializer writes them (the form OnBeforeSerialize fills).
  nlohmann::json ToJsonValue() const {
    std::vector<TKey> keys;
    std::vector<TValueStorage> values(m_dict.size());
    keys.reserve(m_dict.size());
    std::size_t i = 0;
    for (const auto& [key, value] : m_dict) {
      keys.push_back(key);
      SetValue(values, i++, value);
    }
    return nlohmann::json{{"m_keys", keys}, {"m_values", values}};
  }
  void ReadJson(const nlohmann::json& j) {
    auto keys = j.find("m_keys");
    auto values = j.find("m_values");
    if (keys == j.end() || values == j.end()) return;
    m_keys = keys->template get<std::vector<TKey>>();
    m_values = values->template get<std::vector<TValueStorage>>();
    OnAfterDeserialize();
  }

 protected:
  virtual TValue GetValue(const std::vector<TValueStorage>& storage, std::size_t i) const = 0;
  virtual void SetValue(std::vector<TValueStorage>& storage, std::size_t i, const TValue& value) const = 0;

  OrderedMap<TKey, TValue> m_dict;
  std::vector<TKey> m_keys;
  std::vector<TValueStorage> m_values;
};

template <class TKey, class TValue>
class SerializableDictionary : public SerializableDictionaryBase<TKey, TValue, TValue> {
 protected:
  TValue GetValue(const std::vector<TValue>& storage, std::size_t i) const override { return storage[i]; }
  void SetValue(std::vector<TValue>& storage, std::size_t i, const TValue& value) const override { storage[i] = value; }
};

}  // namespace vtx
