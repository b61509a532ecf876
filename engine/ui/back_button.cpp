/*
 * Keeps one class-wide press event, joined on enable and left on disable, that triggers each
 * instance's wired calls.
 */
#include "engine/ui/back_button.h"

namespace engine {

void BackButton::Press() { _pressed.Raise(); }

void BackButton::OnEnable() { _pressed.Add(this, &BackButton::HandlePress); }

void BackButton::OnDisable() { _pressed.Remove(this, &BackButton::HandlePress); }

void BackButton::HandlePress() { _onPressed.Invoke(); }

}  // namespace engine
