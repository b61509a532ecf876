/*
 * Opens one offscreen window with its renderer on the first Get and hands the same object to later
 * callers, whose size arguments then have no effect. A setup error is kept as text in failure and
 * the part that failed is left null, so a caller has to check before Render or Pixel, which use
 * those pointers without a test.
 */
#include "tests/support/offscreen_context.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/world.h"
#include "engine/render/gles_backend.h"

namespace testsupport {

OffscreenContext& OffscreenContext::Get(int width, int height) {
  static OffscreenContext& ctx = *new OffscreenContext([&] {
    OffscreenContext c;
    // Set before Open and with overwrite 1, so a video driver named in the shell gives way.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    c.window = std::make_unique<engine::Window>();
    engine::Window::Options options;
    options.width = width;
    options.height = height;
    std::string error;
    if (!c.window->Open(options, error)) {
      c.failure = "no offscreen GLES 3 context: " + error;
      c.window.reset();
      return c;
    }
    c.renderer = std::make_unique<engine::Renderer>(std::make_unique<engine::GlesBackend>());
    if (!c.renderer->Initialize(error)) {
      c.failure = "renderer did not start: " + error;
      c.renderer.reset();
    }
    return c;
  }());
  return ctx;
}

void OffscreenContext::Render(engine::World& world, const std::string& shot) {
  renderer->Render(world, window->Width(), window->Height());
  if (const char* dir = std::getenv("DH_UI_SHOTS")) window->Screenshot(std::string(dir) + "/" + shot + ".png");
}

engine::Color OffscreenContext::Pixel(float x, float y) const {
  return window->PixelAt(static_cast<int>(x), static_cast<int>(y));
}

// Each colour channel may differ by up to the tolerance itself; alpha is not compared.
bool Near(engine::Color a, engine::Color b, float tolerance) {
  return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance;
}

std::string Str(engine::Color c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

}  // namespace testsupport
