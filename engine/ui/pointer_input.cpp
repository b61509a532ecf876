#include "engine/ui/pointer_input.h"

namespace engine {
namespace {
std::vector<PointerInput::Event>& Queue() {
  static std::vector<PointerInput::Event> queue;
  return queue;
}
}  // namespace

void PointerInput::Push(Event e) { Queue().push_back(e); }

std::vector<PointerInput::Event> PointerInput::Take() {
  std::vector<Event> out;
  out.swap(Queue());
  return out;
}

std::size_t PointerInput::Pending() { return Queue().size(); }
void PointerInput::Clear() { Queue().clear(); }

}  // namespace engine
