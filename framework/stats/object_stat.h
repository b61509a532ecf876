#pragma once
// ObjectStat<T>: a stat holding one observable model (T derives from
// IObservableModel and converts to and from nlohmann::json). Its string value
// is the model's JSON text; a change the model announces marks the stat dirty.
//
// Get<T>() gives the live model as a shared pointer; Set<T> takes a model (or
// a shared pointer to one) or its JSON text.
#include <concepts>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/stats/stat_errors.h"
#include "framework/stats/string_stat.h"

namespace vtx {

template <class T>
class ObjectStat final : public StringStat {
  static_assert(std::is_base_of_v<IObservableModel, T>, "an ObjectStat holds an IObservableModel");

 public:
  // An empty text gives a default model. Raises nlohmann::json::exception for
  // malformed text.
  explicit ObjectStat(const std::string& current) : StringStat(current) { SetObjectModel(Parse(current)); }
  ~ObjectStat() override { SetObjectModel(nullptr); }

  const StatType& GetStatType() const override { return StatTypeOf<IObservableModel>(); }

  // Malformed text raises before anything changes; the stat stays clean.
  void Reconstruct(const std::string& value) override {
    auto model = Parse(value);
    SetCurrent(value);
    SetObjectModel(std::move(model));
  }

 protected:
  void GetValue(const StatType& requested, void* out) override {
    if (requested != StatTypeOf<T>()) throw InvalidCastException();
    *static_cast<std::shared_ptr<T>*>(out) = _objectModel;
  }

  bool SetValue(const StatType& given, const void* value) override {
    if (given == StatTypeOf<T>()) {
      const T& model = *static_cast<const T*>(value);
      if (&model == _objectModel.get()) return false;
      return SerializeObject(std::make_shared<T>(model));
    }
    if (given == StatTypeOf<std::shared_ptr<T>>()) return SerializeObject(*static_cast<const std::shared_ptr<T>*>(value));
    if (given == StatTypeOf<std::string>()) return ParseString(*static_cast<const std::string*>(value));
    throw InvalidCastException("Cannot cast value of type " + given.name + " to type " + StatTypeOf<T>().name);
  }

 private:
  static std::shared_ptr<T> Parse(const std::string& text) {
    auto model = std::make_shared<T>();
    if (!text.empty()) from_json(nlohmann::json::parse(text), *model);
    return model;
  }
  static std::string JsonOf(const T& model) { return nlohmann::json(model).dump(); }

  // Only the model itself counts as no change: another object with the same
  // content is taken, since the caller goes on changing that one.
  bool SerializeObject(std::shared_ptr<T> obj) {
    if (!obj) obj = std::make_shared<T>();
    if (obj == _objectModel) return false;
    std::string text = JsonOf(*obj);
    SetCurrent(text);
    SetObjectModel(std::move(obj));
    SetIsDirty(true);
    return true;
  }

  bool ParseString(const std::string& value) {
    if (CurrentEquals(value)) return false;
    auto model = Parse(value);
    SetCurrent(value);
    SetObjectModel(std::move(model));
    SetIsDirty(true);
    return true;
  }

  void OnPropertyChanged() {
    SetCurrent(JsonOf(*_objectModel));
    SetIsDirty(true);
  }

  void SetObjectModel(std::shared_ptr<T> model) {
    if (_objectModel) _objectModel->PropertyChanged.Remove(this, &ObjectStat::OnPropertyChanged);
    _objectModel = std::move(model);
    if (_objectModel) _objectModel->PropertyChanged.Add(this, &ObjectStat::OnPropertyChanged);
  }

  std::shared_ptr<T> _objectModel;
};

}  // namespace vtx
