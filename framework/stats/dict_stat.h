#pragma once
// DictStat<TKey, TValue>: a stat holding an observable dictionary. Its string
// value is the dictionary's JSON text; every change made through the live
// dictionary (Get) marks the stat dirty and refreshes the text.
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/stats/observable_dict.h"
#include "framework/stats/stat_errors.h"
#include "framework/stats/string_stat.h"

namespace vtx {

template <class TKey, class TValue>
class DictStat final : public StringStat {
 public:
  using Dict = ObservableDict<TKey, TValue>;

  // An empty text gives an empty dictionary. Raises nlohmann::json::exception
  // for malformed text.
  explicit DictStat(const std::string& current) : StringStat(current) {
    if (!current.empty()) _observableDict.ReadJson(nlohmann::json::parse(current));
    SetCurrent(_observableDict.ToJson());
    _observableDict.Changed.Add(this, &DictStat::OnDictChanged);
  }
  ~DictStat() override { _observableDict.Changed.Remove(this, &DictStat::OnDictChanged); }

  const StatType& GetStatType() const override { return StatTypeOf<Dict>(); }

  // Loads stored text into the same live dictionary; the stat stays clean.
  // Malformed text raises before anything changes.
  void Reconstruct(const std::string& value) override {
    Dict parsed;
    if (!value.empty()) parsed.ReadJson(nlohmann::json::parse(value));
    SetCurrent(value);
    _observableDict.Assign(std::vector<std::pair<TKey, TValue>>(parsed.begin(), parsed.end()));
  }

 protected:
  void ValidateType(const StatType& type) const override {
    if (type.kind != StatKind::Dict) throw InvalidCastException();
  }

  void GetValue(const StatType& requested, void* out) override {
    ValidateType(requested);
    if (requested != GetStatType()) throw InvalidCastException();
    *static_cast<Dict**>(out) = &_observableDict;
  }

  bool SetValue(const StatType& given, const void* value) override {
    if (given != StatTypeOf<std::string>()) throw InvalidCastException();
    const auto& text = *static_cast<const std::string*>(value);
    if (CurrentEquals(text)) return false;
    // Parsed before anything changes, so malformed text leaves the stat as it was.
    Dict parsed;
    parsed.ReadJson(nlohmann::json::parse(text));
    SetCurrent(text);
    _observableDict.Clear();
    for (const auto& [key, v] : parsed) _observableDict.Add(key, v);
    SetIsDirty(true);
    return true;
  }

 private:
  void OnDictChanged() {
    SetCurrent(_observableDict.ToJson());
    SetIsDirty(true);
  }

  Dict _observableDict;
};

}  // namespace vtx
