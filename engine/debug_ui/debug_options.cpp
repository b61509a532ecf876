/*
 * Builds the options a container lists and keeps the list of registered containers. Each factory
 * fills the callback slots that fit its kind, and the readers and writers check the slot before
 * calling it: a missing getter reads as zero, false or empty text, and a missing setter turns a
 * write into nothing. The registry holds plain pointers it doesn't own and asks the containers for
 * fresh options at each lookup, so a container must be taken out before it is destroyed.
 */
#include "engine/debug_ui/debug_options.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
std::vector<DebugOptionsContainer*>& Registered() {
  // Built on first use, so a container may register even from another file's static initialiser.
  static std::vector<DebugOptionsContainer*> containers;
  return containers;
}
}  // namespace

DebugOption DebugOption::Text(std::string name, std::function<std::string()> get) {
  DebugOption o(std::move(name), Kind::ReadOnlyText);
  o._getText = std::move(get);
  return o;
}

DebugOption DebugOption::Int(std::string name, std::function<long long()> get, std::function<void(long long)> set) {
  DebugOption o(std::move(name), Kind::Int);
  // Ints share the double slots with floats, so whole numbers beyond 2^53 lose their last digits
  // on the way through.
  o._getNumber = [get = std::move(get)] { return get ? static_cast<double>(get()) : 0.0; };
  // Left empty without a setter: a wrapper around an empty function would look callable and throw
  // when used.
  if (set) o._setNumber = [set = std::move(set)](double v) { set(static_cast<long long>(v)); };
  return o;
}

DebugOption DebugOption::Float(std::string name, std::function<double()> get, std::function<void(double)> set) {
  DebugOption o(std::move(name), Kind::Float);
  o._getNumber = std::move(get);
  o._setNumber = std::move(set);
  o._increment = 0.1;
  return o;
}

DebugOption DebugOption::Bool(std::string name, std::function<bool()> get, std::function<void(bool)> set) {
  DebugOption o(std::move(name), Kind::Bool);
  o._getBool = std::move(get);
  o._setBool = std::move(set);
  return o;
}

DebugOption DebugOption::Action(std::string name, std::function<void()> invoke) {
  DebugOption o(std::move(name), Kind::Action);
  o._invoke = std::move(invoke);
  return o;
}

std::string DebugOption::TextValue() const {
  switch (_kind) {
    case Kind::ReadOnlyText: return _getText ? _getText() : std::string();
    case Kind::Int: return std::to_string(static_cast<long long>(NumberValue()));
    case Kind::Float: return std::to_string(NumberValue());
    case Kind::Bool: return BoolValue() ? "true" : "false";
    case Kind::Action: return {};
  }
  return {};
}

double DebugOption::NumberValue() const { return _getNumber ? _getNumber() : 0.0; }
bool DebugOption::BoolValue() const { return _getBool && _getBool(); }

std::optional<double> DebugOption::SetNumber(double value) const {
  // NaN compares false with both bounds, so clamping would let it through to the setter.
  if ((_kind != Kind::Int && _kind != Kind::Float) || !_setNumber || std::isnan(value)) return std::nullopt;
  if (_kind == Kind::Int) value = std::round(value);
  double lo = _range ? _range->Min : std::numeric_limits<double>::lowest();
  double hi = _range ? _range->Max : std::numeric_limits<double>::max();
  if (_kind == Kind::Int) {
    // A whole number the member's 64-bit type can hold, whatever was typed.
    lo = std::max(lo, -9.0e18);
    hi = std::min(hi, 9.0e18);
  }
  // std::clamp needs lo <= hi, so a range's Min must not exceed its Max. With a range of 1 to
  // 9999, 7.6 in an int arrives as 8 and 1e300 as 9999.
  value = std::clamp(value, lo, hi);
  _setNumber(value);
  return value;
}

void DebugOption::SetBool(bool value) const {
  if (_kind == Kind::Bool && _setBool) _setBool(value);
}

void DebugOption::Invoke() const {
  if (_kind == Kind::Action && _invoke) _invoke();
}

void DebugOptionsRegistry::AddContainer(DebugOptionsContainer* container) {
  auto& all = Registered();
  // A container added twice would have its options listed twice.
  if (container && std::find(all.begin(), all.end(), container) == all.end()) all.push_back(container);
}

void DebugOptionsRegistry::RemoveContainer(DebugOptionsContainer* container) {
  auto& all = Registered();
  all.erase(std::remove(all.begin(), all.end(), container), all.end());
}

// This is the live list: adding or removing a container while looping over it invalidates the
// loop.
const std::vector<DebugOptionsContainer*>& DebugOptionsRegistry::Containers() { return Registered(); }

std::vector<DebugOption> DebugOptionsRegistry::SortedOptions() {
  std::vector<DebugOption> all;
  for (auto* container : Registered())
    for (auto& option : container->Options()) all.push_back(std::move(option));
  // Categories keep the order they first appear in; inside one, the sort
  // priority decides and equal priorities keep their declaration order.
  std::vector<std::string> categories;
  for (const auto& o : all)
    if (std::find(categories.begin(), categories.end(), o.Category()) == categories.end())
      categories.push_back(o.Category());
  // The rank is the category's place in the list, 0 for the first one met.
  auto rank = [&](const DebugOption& o) {
    return std::find(categories.begin(), categories.end(), o.Category()) - categories.begin();
  };
  std::stable_sort(all.begin(), all.end(), [&](const DebugOption& a, const DebugOption& b) {
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    return a.SortPriority() < b.SortPriority();
  });
  return all;
}

// When two containers share a name, the one registered first wins. The returned copy's callbacks
// may still reach into its container.
std::optional<DebugOption> DebugOptionsRegistry::Find(const std::string& name) {
  for (auto* container : Registered())
    for (auto& option : container->Options())
      if (option.Name() == name) return option;
  return std::nullopt;
}

void DebugOptionsRegistry::Reset() { Registered().clear(); }

}  // namespace engine
