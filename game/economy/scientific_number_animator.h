#pragma once
// Counts a label from one ScientificFloat to another over a given time,
// writing the label's text every frame.
#include <functional>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/routine/routine.h"
#include "game/economy/scientific_float.h"
#include "game/economy/scientific_float_formatter.h"
#include "game/economy/text_label.h"

namespace game {

class ScientificNumberAnimator {
 public:
  // Beautify(value, 2).
  static const ScientificFloatFormatter DefaultFormatter;

  // The count runs on the label; a missing formatter means DefaultFormatter.
  ScientificNumberAnimator(TextLabel& label, ScientificFloat value, ScientificFloatFormatter formatter = nullptr);
  // Any component with a text: `behaviour` runs the count, `setText` writes it.
  ScientificNumberAnimator(engine::Behaviour& behaviour, std::function<void(const std::string&)> setText,
                           ScientificFloat value, ScientificFloatFormatter formatter = nullptr);
  // Stops a running count (it refers to this object); completions still
  // pending run only through Dispose.
  ~ScientificNumberAnimator();
  ScientificNumberAnimator(const ScientificNumberAnimator&) = delete;
  ScientificNumberAnimator& operator=(const ScientificNumberAnimator&) = delete;

  void SetFormat(ScientificFloatFormatter formatter);
  ScientificFloat GetValue() const { return _value; }
  // Counts from the present value to `to` in `timer` seconds of game time;
  // `onComplete` runs once, when a count ends or at Dispose, whichever
  // comes first. A new call stops the running count.
  void UpdateValue(ScientificFloat to, float timer, std::function<void()> onComplete);
  // Runs the pending completions now; a running count goes on to its target
  // (it ends with the animator or its label).
  void Dispose();

  engine::OwnedEvent<ScientificNumberAnimator>& UpdateComplete() { return _updateComplete; }
  const ScientificFloatFormatter& Formatter() const { return _formatter; }

 private:
  engine::Routine Count(ScientificFloat to, ScientificFloat difference, float timer);
  void Write();
  void Finish(const ScientificFloat& to);
  void StopCount();

  engine::Ptr<engine::Behaviour> _behaviour;
  std::function<void(const std::string&)> _setText;
  ScientificFloatFormatter _formatter;
  ScientificFloat _value;
  engine::RoutineHandle _updateRoutine;
  engine::OwnedEvent<ScientificNumberAnimator> _updateComplete;
};

}  // namespace game
