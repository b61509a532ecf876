#pragma once
// The UI's tween shorthands (anchored position, size, colour, fade, fill) live
// with the UI, which builds on tweening; this header only points there, for
// code that looks for every shorthand under engine/tween. Link engine_ui.
#include "engine/ui/ui_tweens.h"
