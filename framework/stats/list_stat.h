#pragma once
// ListStat<T>: a stat holding an observable list. Its string value is the
// list's JSON text; every change made through the live list (Get) marks the
// stat dirty and refreshes the text.
#include <string>

#include <nlohmann/json.hpp>

#include "framework/stats/observable_list.h"
#include "framework/stats/stat_errors.h"
#include "framework/stats/string_stat.h"

namespace vtx {

template <class T>
class ListStat final : public StringStat {
 public:
  // An empty text gives an empty list; a bare JSON array is taken as the
  // list's items. Raises nlohmann::json::exception for malformed text.
  explicit ListStat(const std::string& current) : StringStat(current) {
    _observableList.Assign(ParseAnyForm(current));
    SetCurrent(_observableList.ToJson());
    _observableList.Changed.Add(this, &ListStat::OnListChanged);
  }
  ~ListStat() override { _observableList.Changed.Remove(this, &ListStat::OnListChanged); }

  const StatType& GetStatType() const override { return StatTypeOf<ObservableList<T>>(); }

  // Loads stored text into the same live list; the stat stays clean. Malformed
  // text raises before anything changes.
  void Reconstruct(const std::string& value) override {
    auto items = ParseAnyForm(value);
    SetCurrent(value);
    _observableList.Assign(std::move(items));
  }

 protected:
  void ValidateType(const StatType& type) const override {
    if (type.kind != StatKind::List) throw InvalidCastException();
  }

  void GetValue(const StatType& requested, void* out) override {
    ValidateType(requested);
    if (requested != GetStatType()) throw InvalidCastException();
    *static_cast<ObservableList<T>**>(out) = &_observableList;
  }

  bool SetValue(const StatType& given, const void* value) override {
    if (given != StatTypeOf<std::string>()) throw InvalidCastException();
    const auto& text = *static_cast<const std::string*>(value);
    if (CurrentEquals(text)) return false;
    // Parsed before anything changes, so malformed text leaves the stat as it was.
    auto items = ObservableList<T>::ParseItems(text);
    SetCurrent(text);
    _observableList.Clear();
    for (const auto& item : items) _observableList.Add(item);
    SetIsDirty(true);
    return true;
  }

 private:
  static std::vector<T> ParseAnyForm(const std::string& text) {
    if (text.empty()) return {};
    if (text.find("_list") == std::string::npos) return ObservableList<T>::ParseItems("{\"_list\" : " + text + "}");
    return ObservableList<T>::ParseItems(text);
  }

  // The text is refreshed before the stat reports itself dirty, so Changed
  // listeners that read it see the new content.
  void OnListChanged() {
    SetCurrent(_observableList.ToJson());
    SetIsDirty(true);
  }

  ObservableList<T> _observableList;
};

}  // namespace vtx
