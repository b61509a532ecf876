#pragma once
// The options page's model. An options container is one object whose
// members the console lists: read-only texts, numbers and switches it reads
// and writes through their getters and setters, and actions it offers as
// buttons. Each member carries the console's attributes (display name,
// category, increment, number range, sort priority), the way a reflected
// property would carry them.
//
// Containers register with DebugOptionsRegistry when the console starts; a
// container that implements INotifyPropertyChanged tells the console which
// property changed, so that what it shows follows at once.
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"

namespace engine {

struct PropertyChangedEventArgs {
  std::string PropertyName;
};

// The standard property-changed notification.
class INotifyPropertyChanged {
 public:
  virtual ~INotifyPropertyChanged() = default;
  Event<INotifyPropertyChanged*, const PropertyChangedEventArgs&> PropertyChangedEvent;
};

// The attributes a member carries for the console.
struct DisplayNameAttribute {
  std::string Name;
};
struct CategoryAttribute {
  std::string Category;
};
struct IncrementAttribute {
  double Increment = 1;
};
struct NumberRangeAttribute {
  double Min = std::numeric_limits<double>::lowest();
  double Max = std::numeric_limits<double>::max();
};
struct SortAttribute {
  int SortPriority = 0;
};

class DebugOption {
 public:
  enum class Kind { ReadOnlyText, Int, Float, Bool, Action };

  static DebugOption Text(std::string name, std::function<std::string()> get);
  static DebugOption Int(std::string name, std::function<long long()> get, std::function<void(long long)> set);
  static DebugOption Float(std::string name, std::function<double()> get, std::function<void(double)> set);
  static DebugOption Bool(std::string name, std::function<bool()> get, std::function<void(bool)> set);
  static DebugOption Action(std::string name, std::function<void()> invoke);

  // The attributes, chained: Int(...).With(DisplayNameAttribute{"Level"}).
  DebugOption& With(DisplayNameAttribute a) { _displayName = std::move(a.Name); return *this; }
  DebugOption& With(CategoryAttribute a) { _category = std::move(a.Category); return *this; }
  DebugOption& With(IncrementAttribute a) { _increment = a.Increment; return *this; }
  DebugOption& With(NumberRangeAttribute a) { _range = a; return *this; }
  DebugOption& With(SortAttribute a) { _sortPriority = a.SortPriority; return *this; }

  const std::string& Name() const { return _name; }
  // The display name, or the member's name when it has none.
  const std::string& DisplayName() const { return _displayName.empty() ? _name : _displayName; }
  const std::string& Category() const { return _category; }
  Kind GetKind() const { return _kind; }
  double Increment() const { return _increment; }
  const std::optional<NumberRangeAttribute>& Range() const { return _range; }
  int SortPriority() const { return _sortPriority; }

  std::string TextValue() const;
  double NumberValue() const;
  bool BoolValue() const;
  // Writes a number through the setter, clamped to the range (an int member
  // rounds to the nearest whole number first); returns what was written.
  // Nothing is written to a member that is not a number.
  std::optional<double> SetNumber(double value) const;
  void SetBool(bool value) const;
  void Invoke() const;

 private:
  DebugOption(std::string name, Kind kind) : _name(std::move(name)), _kind(kind) {}

  std::string _name;
  std::string _displayName;
  std::string _category = "Default";
  Kind _kind;
  double _increment = 1;
  std::optional<NumberRangeAttribute> _range;
  int _sortPriority = 0;
  std::function<std::string()> _getText;
  std::function<double()> _getNumber;
  std::function<void(double)> _setNumber;
  std::function<bool()> _getBool;
  std::function<void(bool)> _setBool;
  std::function<void()> _invoke;
};

// One object the console lists.
class DebugOptionsContainer {
 public:
  virtual ~DebugOptionsContainer() = default;
  virtual std::vector<DebugOption> Options() = 0;
};

class DebugOptionsRegistry {
 public:
  static void AddContainer(DebugOptionsContainer* container);
  static void RemoveContainer(DebugOptionsContainer* container);
  static const std::vector<DebugOptionsContainer*>& Containers();
  // Every option of every container, grouped by category (in the order the
  // categories first appear), then by sort priority.
  static std::vector<DebugOption> SortedOptions();
  // The option of that member name, among every container's.
  static std::optional<DebugOption> Find(const std::string& name);
  static void Reset();
};

}  // namespace engine
