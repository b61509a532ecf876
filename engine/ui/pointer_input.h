#pragma once
// PointerInput: the queue of raw pointer events (a finger, or the mouse acting
// as one) that the window and scripted input feed. The UI takes them in the
// Input phase of the next frame and hands them to the world's event system,
// in the order they came. Positions are screen pixels, origin bottom left.
#include <cstddef>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class PointerInput {
 public:
  enum class Phase { Down, Move, Up };
  struct Event {
    Phase phase = Phase::Down;
    int pointerId = 0;
    Vector2 position;
  };

  static void Down(int pointerId, Vector2 position) { Push({Phase::Down, pointerId, position}); }
  static void Move(int pointerId, Vector2 position) { Push({Phase::Move, pointerId, position}); }
  static void Up(int pointerId, Vector2 position) { Push({Phase::Up, pointerId, position}); }
  static void Push(Event e);

  // Everything queued so far, oldest first; the queue is left empty.
  static std::vector<Event> Take();

  // Sees what Take() hands the game, and may change it: a recorder keeps
  // it, a player of a recording puts the recorded touches in its place.
  class Tap {
   public:
    virtual ~Tap() = default;
    virtual void Taken(std::vector<Event>& events) = 0;
  };
  // Null: the queue as it is.
  static void SetTap(Tap* tap);
  static std::size_t Pending();
  static void Clear();
};

}  // namespace engine
