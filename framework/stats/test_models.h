#pragma once
// Small models and helpers the stat tests share.
#include <string>

#include <nlohmann/json.hpp>

#include "framework/stats/observable_model.h"

namespace vtx::testing {

// A model with one announced value, the way game models are written.
class Crate : public IObservableModel {
 public:
  Crate() = default;
  explicit Crate(int gold) : _gold(gold) {}
  int Gold() const { return _gold; }
  void SetGold(int gold) {
    _gold = gold;
    NotifyPropertyChanged();
  }

  friend void to_json(nlohmann::json& j, const Crate& c) { j = nlohmann::json{{"_gold", c._gold}}; }
  friend void from_json(const nlohmann::json& j, Crate& c) { c._gold = j.value("_gold", 0); }

 private:
  int _gold = 0;
};

// Counts the raises of an event while it lives.
template <class E>
class RaiseCounter {
 public:
  explicit RaiseCounter(E& event) : _event(event), _token(event.Add([this] { ++count; })) {}
  ~RaiseCounter() { _event.Remove(_token); }
  RaiseCounter(const RaiseCounter&) = delete;
  RaiseCounter& operator=(const RaiseCounter&) = delete;
  int count = 0;

 private:
  E& _event;
  engine::EventToken _token;
};
template <class E>
RaiseCounter(E&) -> RaiseCounter<E>;

}  // namespace vtx::testing
