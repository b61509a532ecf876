#pragma once
// ObservableDict<TKey, TValue>: a dictionary that raises Changed on every
// change, including a change inside a model value (models are held by
// std::shared_ptr). Pairs enumerate in insertion order.
//
// Its JSON form is {"_keys":[...],"_values":[...]}: two arrays of equal length
// holding the pairs in enumeration order.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/event.h"
#include "framework/stats/json_value.h"
#include "framework/stats/model_subscriptions.h"
#include "framework/runtime/ordered_map.h"
#include "framework/stats/stat_errors.h"
#include "framework/stats/stat_type.h"

namespace vtx {

template <class TKey, class TValue>
class ObservableDict {
 public:
  using IsObservableCollection = void;
  static constexpr StatKind CollectionKind = StatKind::Dict;
  using Pair = std::pair<TKey, TValue>;

  engine::OwnedEvent<ObservableDict> Changed;

  ObservableDict() = default;
  ObservableDict(const ObservableDict& other) {
    for (const auto& [key, value] : other._dict) {
      _dict.Insert(key, value);
      Subscribe(value);
    }
  }
  ObservableDict& operator=(const ObservableDict& other) {
    if (this != &other) {
      std::vector<Pair> pairs(other._dict.begin(), other._dict.end());
      Assign(std::move(pairs));
    }
    return *this;
  }
  ~ObservableDict() { EndAllSubscriptions(); }

  std::size_t Count() const { return _dict.size(); }
  bool IsReadOnly() const { return false; }
  bool ContainsKey(const TKey& key) const { return _dict.Contains(key); }
  // Raises KeyNotFoundException for a key that is not there.
  const TValue& operator[](const TKey& key) const { return _dict.At(key); }
  bool TryGetValue(const TKey& key, TValue& value) const {
    if (const TValue* v = _dict.Find(key)) {
      value = *v;
      return true;
    }
    return false;
  }
  std::vector<TKey> Keys() const {
    std::vector<TKey> keys;
    keys.reserve(_dict.size());
    for (const auto& pair : _dict) keys.push_back(pair.first);
    return keys;
  }
  std::vector<TValue> Values() const {
    std::vector<TValue> values;
    values.reserve(_dict.size());
    for (const auto& pair : _dict) values.push_back(pair.second);
    return values;
  }
  auto begin() const { return _dict.begin(); }
  auto end() const { return _dict.end(); }

  // Raises DuplicateKeyException (and changes nothing) for a key that is
  // already there.
  void Add(const TKey& key, const TValue& value) {
    if (!_dict.Insert(key, value)) throw DuplicateKeyException(detail::KeyText(key));
    Changed.Raise();
    Subscribe(value);
  }
  void Add(const Pair& pair) { Add(pair.first, pair.second); }

  // The indexer's set: adds or replaces.
  void Set(const TKey& key, const TValue& value) {
    if (TValue* old = _dict.Find(key)) {
      _subscriptions.KeepDetached(*old);
      *old = value;
    } else {
      _dict.Insert(key, value);
    }
    Changed.Raise();
  }

  bool Remove(const TKey& key) {
    const TValue* value = _dict.Find(key);
    if (!value) return false;
    Unsubscribe(*value);
    _dict.Erase(key);
    Changed.Raise();
    return true;
  }
  bool Remove(const Pair&) { throw NotImplementedException("ObservableDict::Remove(pair)"); }
  void CopyTo(Pair*, std::size_t) const { throw NotImplementedException("ObservableDict::CopyTo"); }
  bool Contains(const Pair& pair) const {
    const TValue* value = _dict.Find(pair.first);
    return value && *value == pair.second;
  }

  void Clear() {
    UnsubscribeAll();
    _dict.Clear();
    Changed.Raise();
  }

  // Takes `pairs` as the whole content without raising Changed (a later
  // duplicate key overwrites an earlier one).
  void Assign(std::vector<Pair> pairs) {
    EndAllSubscriptions();
    _dict.Clear();
    for (auto& [key, value] : pairs) _dict.InsertOrAssign(std::move(key), std::move(value));
    for (const auto& pair : _dict) Subscribe(pair.second);
  }

  // The serializer's hooks: the arrays hold the pairs only around a write or
  // a read, never while the dictionary is in use.
  void OnBeforeSerialize() {
    _keys.clear();
    _values.clear();
    if (_dict.empty()) return;
    _keys.reserve(_dict.size());
    _values.reserve(_dict.size());
    for (const auto& [key, value] : _dict) {
      _keys.push_back(key);
      _values.push_back(value);
    }
  }
  void OnAfterDeserialize() {
    std::vector<Pair> pairs;
    pairs.reserve(_keys.size());
    for (std::size_t i = 0; i < _keys.size(); ++i)
      pairs.emplace_back(_keys[i], i < _values.size() ? _values[i] : TValue{});
    Assign(std::move(pairs));
    _keys.clear();
    _values.clear();
  }

  nlohmann::json ToJsonValue() const {
    std::vector<TKey> keys;
    std::vector<TValue> values;
    keys.reserve(_dict.size());
    values.reserve(_dict.size());
    for (const auto& [key, value] : _dict) {
      keys.push_back(key);
      values.push_back(value);
    }
    return nlohmann::json{{"_keys", detail::ToJsonArray(keys)}, {"_values", detail::ToJsonArray(values)}};
  }
  std::string ToJson() const { return ToJsonValue().dump(); }
  // Raises nlohmann::json::exception for malformed text or a wrong form.
  void ReadJson(const nlohmann::json& j) {
    if (!j.is_object()) throw nlohmann::json::type_error::create(302, "expected an object with \"_keys\"", &j);
    auto keys = j.find("_keys");
    auto values = j.find("_values");
    if (keys == j.end() || keys->is_null() || values == j.end() || values->is_null()) return;
    _keys = detail::FromJsonArray<TKey>(*keys);
    _values = detail::FromJsonArray<TValue>(*values);
    OnAfterDeserialize();
  }

 private:
  void OnValueChanged() { Changed.Raise(); }
  void Subscribe(const TValue& value) {
    if (auto* model = detail::ModelOf(value)) model->PropertyChanged.Add(this, &ObservableDict::OnValueChanged);
  }
  void Unsubscribe(const TValue& value) {
    if (auto* model = detail::ModelOf(value)) model->PropertyChanged.Remove(this, &ObservableDict::OnValueChanged);
  }
  void UnsubscribeAll() {
    for (const auto& pair : _dict) Unsubscribe(pair.second);
  }

  void EndAllSubscriptions() { _subscriptions.EndAll(Values(), this, &ObservableDict::OnValueChanged); }

  OrderedMap<TKey, TValue> _dict;
  detail::ModelSubscriptions _subscriptions;
  std::vector<TKey> _keys;
  std::vector<TValue> _values;
};

template <class TKey, class TValue>
struct StatTypeName<ObservableDict<TKey, TValue>> {
  static std::string Get() {
    return "ObservableDict<" + StatTypeName<TKey>::Get() + ", " + StatTypeName<TValue>::Get() + ">";
  }
};

}  // namespace vtx
