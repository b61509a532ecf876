#pragma once
// ObservableList<T>: a list that raises Changed on every change, including a
// change inside a model it holds (models are held by std::shared_ptr).
//
// Add subscribes a model item and Remove and Clear unsubscribe it; RemoveAt
// and the indexer's set leave subscriptions as they are, so a model removed
// by index still reports here and one put in by index does not until it is
// added. Every subscription ends when the list is destroyed or refilled.
//
// Its JSON form is {"_list":[...]}.
#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/event.h"
#include "framework/stats/json_value.h"
#include "framework/stats/model_subscriptions.h"
#include "framework/stats/stat_type.h"

namespace vtx {

template <class T>
class ObservableList {
 public:
  using IsObservableCollection = void;
  static constexpr StatKind CollectionKind = StatKind::List;
  using value_type = T;
  using const_iterator = typename std::vector<T>::const_iterator;

  engine::OwnedEvent<ObservableList> Changed;

  ObservableList() = default;
  ObservableList(const ObservableList& other) : _list(other._list) { SubscribeAll(); }
  ObservableList& operator=(const ObservableList& other) {
    if (this != &other) Assign(other._list);
    return *this;
  }
  ~ObservableList() { _subscriptions.EndAll(_list, this, &ObservableList::OnItemChanged); }

  std::size_t Count() const { return _list.size(); }
  bool IsReadOnly() const { return false; }
  bool Contains(const T& item) const { return std::find(_list.begin(), _list.end(), item) != _list.end(); }
  const T& operator[](std::size_t index) const { return _list.at(index); }
  const_iterator begin() const { return _list.begin(); }
  const_iterator end() const { return _list.end(); }
  const std::vector<T>& Items() const { return _list; }
  void CopyTo(T* array, std::size_t arrayIndex) const { std::copy(_list.begin(), _list.end(), array + arrayIndex); }

  void Add(const T& item) {
    _list.push_back(item);
    Changed.Raise();
    Subscribe(item);
  }

  bool Remove(const T& item) {
    auto it = std::find(_list.begin(), _list.end(), item);
    if (it == _list.end()) return false;
    T removed = *it;
    _list.erase(it);
    Changed.Raise();
    Unsubscribe(removed);
    return true;
  }

  void RemoveAt(std::size_t index) {
    if (index >= _list.size()) throw std::out_of_range("ObservableList index out of range");
    _subscriptions.KeepDetached(_list[index]);
    _list.erase(_list.begin() + static_cast<std::ptrdiff_t>(index));
    Changed.Raise();
  }

  // The indexer's set.
  void Set(std::size_t index, const T& item) {
    if (index >= _list.size()) throw std::out_of_range("ObservableList index out of range");
    _subscriptions.KeepDetached(_list[index]);
    _list[index] = item;
    Changed.Raise();
  }

  void Clear() {
    while (!_list.empty()) {
      Unsubscribe(_list.back());
      _list.pop_back();
    }
    Changed.Raise();
  }

  // Takes `items` as the whole content without raising Changed: the list
  // object stays the same for everyone who holds it.
  void Assign(std::vector<T> items) {
    _subscriptions.EndAll(_list, this, &ObservableList::OnItemChanged);
    _list = std::move(items);
    SubscribeAll();
  }

  std::string ToJson() const { return ToJsonValue().dump(); }
  nlohmann::json ToJsonValue() const { return nlohmann::json{{"_list", detail::ToJsonArray(_list)}}; }
  // Raises nlohmann::json::exception for malformed text or a wrong form.
  static std::vector<T> ParseItems(const std::string& text) {
    return ItemsFromJson(nlohmann::json::parse(text));
  }
  void ReadJson(const nlohmann::json& j) { Assign(ItemsFromJson(j)); }
  static std::vector<T> ItemsFromJson(const nlohmann::json& j) {
    if (!j.is_object()) throw nlohmann::json::type_error::create(302, "expected an object with \"_list\"", &j);
    auto it = j.find("_list");
    if (it == j.end() || it->is_null()) return {};
    return detail::FromJsonArray<T>(*it);
  }

 private:
  void OnItemChanged() { Changed.Raise(); }
  void Subscribe(const T& item) {
    if (auto* model = detail::ModelOf(item)) model->PropertyChanged.Add(this, &ObservableList::OnItemChanged);
  }
  void Unsubscribe(const T& item) {
    if (auto* model = detail::ModelOf(item)) model->PropertyChanged.Remove(this, &ObservableList::OnItemChanged);
  }
  void SubscribeAll() {
    for (const auto& item : _list) Subscribe(item);
  }

  std::vector<T> _list;
  detail::ModelSubscriptions _subscriptions;
};

template <class T>
struct StatTypeName<ObservableList<T>> {
  static std::string Get() { return "ObservableList<" + StatTypeName<T>::Get() + ">"; }
};

}  // namespace vtx
