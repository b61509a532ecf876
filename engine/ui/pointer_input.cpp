/*
 * Keeps one queue for the whole process, which Push fills and Take empties.
 */
#include "engine/ui/pointer_input.h"

namespace engine {
namespace {
std::vector<PointerInput::Event>& Queue() {
  static std::vector<PointerInput::Event> queue;
  return queue;
}
PointerInput::Tap* tap = nullptr;
}  // namespace

void PointerInput::Push(Event e) { Queue().push_back(e); }

std::vector<PointerInput::Event> PointerInput::Take() {
  std::vector<Event> out;
  // The swap comes before the tap runs, so events pushed from Taken wait for the next Take.
  out.swap(Queue());
  if (tap) tap->Taken(out);
  return out;
}

std::size_t PointerInput::Pending() { return Queue().size(); }
void PointerInput::Clear() { Queue().clear(); }
void PointerInput::SetTap(Tap* t) { tap = t; }

}  // namespace engine
