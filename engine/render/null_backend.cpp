#include "engine/render/render_backend.h"

namespace engine {

void NullBackend::BeginFrame(int width, int height) {
  _frame = Frame{};
  _frame.width = width;
  _frame.height = height;
}

void NullBackend::Clear(bool color, bool, Color clearColor) {
  ++_frame.clears;
  if (color) _frame.lastClearColor = clearColor;
}

}  // namespace engine
