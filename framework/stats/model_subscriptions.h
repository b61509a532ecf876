#pragma once
// ModelSubscriptions: what an observable collection needs to end every
// subscription it made on its model items, including those of models that left
// it by index (RemoveAt, the indexer's set), whose subscription the
// collection leaves as it was: such a model goes on reporting to the
// collection, and must never report to one that is gone.
#include <algorithm>
#include <memory>
#include <vector>

#include "framework/stats/json_value.h"
#include "framework/stats/observable_model.h"

namespace vtx::detail {

class ModelSubscriptions {
 public:
  // Remembers a model item that left the collection still subscribed.
  template <class T>
  void KeepDetached(const T& item) {
    if constexpr (requires { ModelPointer(item); }) {
      if (auto model = ModelPointer(item)) {
        std::erase_if(_detached, [](const std::weak_ptr<IObservableModel>& m) { return m.expired(); });
        _detached.push_back(model);
      }
    }
  }

  // Ends every subscription of `owner`'s `method` on the given items and on
  // the detached models.
  template <class Items, class Owner, class Method>
  void EndAll(const Items& items, Owner* owner, Method method) {
    for (const auto& item : items) {
      if (IObservableModel* model = ModelOf(item))
        while (model->PropertyChanged.Remove(owner, method)) {
        }
    }
    for (const auto& weak : _detached) {
      if (auto model = weak.lock())
        while (model->PropertyChanged.Remove(owner, method)) {
        }
    }
    _detached.clear();
  }

 private:
  template <class M>
  static std::shared_ptr<IObservableModel> ModelPointer(const std::shared_ptr<M>& item)
    requires std::is_base_of_v<IObservableModel, M>
  {
    return item;
  }

  std::vector<std::weak_ptr<IObservableModel>> _detached;
};

}  // namespace vtx::detail
