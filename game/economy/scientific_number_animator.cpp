/*
 * Moves a stored ScientificFloat toward a target and writes each step through a text callback.
 * UpdateValue registers the completion, stops a count in progress and starts the Count coroutine
 * on the behaviour; Count adds a share of the difference per frame and ends in Finish. Finish is
 * also the shortcut when no coroutine can run, so the exact landing and the raising of completions
 * sit in one place.
 */
#include "game/economy/scientific_number_animator.h"

#include <memory>

#include "engine/core/time.h"
#include "game/economy/extensions.h"

namespace game {

const ScientificFloatFormatter ScientificNumberAnimator::DefaultFormatter = [](const ScientificFloat& value) {
  return Extensions::Beautify(value, 2);
};

ScientificNumberAnimator::ScientificNumberAnimator(TextLabel& label, ScientificFloat value,
                                                   ScientificFloatFormatter formatter)
    : ScientificNumberAnimator(
          label,
          [target = engine::Ptr<TextLabel>(&label)](const std::string& text) {
            if (target) target->SetText(text);
          },
          std::move(value), std::move(formatter)) {}

ScientificNumberAnimator::ScientificNumberAnimator(engine::Behaviour& behaviour,
                                                   std::function<void(const std::string&)> setText,
                                                   ScientificFloat value, ScientificFloatFormatter formatter)
    : _behaviour(&behaviour), _setText(std::move(setText)), _value(std::move(value)) {
  // Also writes the starting value, so the text is set before the constructor returns; _setText
  // and _value must be initialised by then.
  SetFormat(std::move(formatter));
}

ScientificNumberAnimator::~ScientificNumberAnimator() { StopCount(); }

void ScientificNumberAnimator::SetFormat(ScientificFloatFormatter formatter) {
  _formatter = formatter ? std::move(formatter) : DefaultFormatter;
  Write();
}

void ScientificNumberAnimator::Write() {
  if (_setText) _setText(_formatter(_value));
}

void ScientificNumberAnimator::StopCount() {
  if (_updateRoutine && _behaviour) _behaviour->StopCoroutine(_updateRoutine);
  _updateRoutine = {};
}

void ScientificNumberAnimator::UpdateValue(ScientificFloat to, float timer, std::function<void()> onComplete) {
  ScientificFloat difference = to - _value;
  // The token is known only once Add returns, yet the listener needs it to remove itself, so both
  // share it through a pointer. Removing before calling keeps a later Raise from running
  // onComplete again.
  auto token = std::make_shared<engine::EventToken>(0);
  *token = _updateComplete.Add([this, token, onComplete = std::move(onComplete)] {
    _updateComplete.Remove(*token);
    if (onComplete) onComplete();
  });
  StopCount();
  if (!_behaviour) {
    // The label is gone: nothing can count, so land on the target at once.
    Finish(to);
    return;
  }
  engine::RoutineHandle handle = _behaviour->StartCoroutine(Count(to, std::move(difference), timer));
  // A count of no time ends inside StartCoroutine, and its completion may
  // already have started the next count; keep only a handle that still runs.
  if (handle.IsRunning()) {
    _updateRoutine = handle;
  } else if (!handle) {
    Finish(to);  // refused (inactive label)
  }
}

engine::Routine ScientificNumberAnimator::Count(ScientificFloat to, ScientificFloat difference, float timer) {
  const float total = timer;
  while (timer > 0) {
    co_yield nullptr;
    const float delta = engine::Time::DeltaTime();
    timer -= delta;
    // From 1000 to 2000 in 1 second, a frame of 0.25 adds 250. The last frame may overshoot, which
    // Finish corrects.
    _value = _value + difference * ScientificFloat(delta) / ScientificFloat(total);
    Write();
  }
  // Cleared before Finish, because a completion may call UpdateValue and store a new handle that
  // must not be wiped.
  _updateRoutine = {};
  Finish(to);
}

void ScientificNumberAnimator::Finish(const ScientificFloat& to) {
  _value.SetPrefix(to.Prefix());
  _value.SetPower(to.Power());
  Write();
  _updateComplete.Raise();
}

void ScientificNumberAnimator::Dispose() { _updateComplete.Raise(); }

}  // namespace game
