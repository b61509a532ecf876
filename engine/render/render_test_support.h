#pragma once
// The offscreen context and colour helpers of the render tests, under the
// names the engine's and the game's tests use; they live in tests/support.
#include "tests/support/offscreen_context.h"

namespace engine::testing_support {
using testsupport::Near;
using testsupport::OffscreenContext;
using testsupport::Str;
}  // namespace engine::testing_support
