#include "engine/core/event.h"

#include <algorithm>

namespace engine {
namespace {
std::vector<detail::ClearableEvent*>& StaticEventList() {
  // Never destroyed: static events of other translation units unregister
  // during the process's exit, in an order nobody controls.
  static auto* list = new std::vector<detail::ClearableEvent*>();
  return *list;
}
}  // namespace

namespace detail {
void RegisterStaticEvent(ClearableEvent* event) { StaticEventList().push_back(event); }
void UnregisterStaticEvent(ClearableEvent* event) {
  auto& list = StaticEventList();
  list.erase(std::remove(list.begin(), list.end(), event), list.end());
}
}  // namespace detail

void StaticEvents::ClearAll() {
  for (detail::ClearableEvent* e : StaticEventList()) e->ClearHandlers();
}
std::size_t StaticEvents::Count() { return StaticEventList().size(); }

}  // namespace engine
