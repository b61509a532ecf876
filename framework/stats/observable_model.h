#pragma once
// IObservableModel: a model object that announces every change of its values,
// so the collection or stat that holds it can mark itself dirty.
#include "engine/core/event.h"

namespace vtx {

class IObservableModel {
 public:
  // Raised whenever one of the model's values changes.
  engine::Event<> PropertyChanged;

  IObservableModel() = default;
  // A copy is a new object: it starts with no listeners of its own.
  IObservableModel(const IObservableModel&) {}
  IObservableModel& operator=(const IObservableModel&) { return *this; }
  virtual ~IObservableModel() = default;

 protected:
  void NotifyPropertyChanged() { PropertyChanged.Raise(); }
};

}  // namespace vtx
