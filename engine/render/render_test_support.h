#pragma once
// Shared by the offscreen tests: one offscreen GLES context for the whole test
// program (making one per test would dominate the run time on a software
// rasteriser), and helpers that read colours back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/render/gles_backend.h"
#include "engine/render/renderer.h"
#include "engine/window/window.h"

namespace engine::testing_support {

struct OffscreenContext {
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::string failure;  // why there is no context, when there is none

  // Never destroyed: closing the video system unloads the GL driver, whose
  // own allocations would then read as leaks of unknown origin.
  static OffscreenContext& Get(int width = 96, int height = 160) {
    static OffscreenContext& ctx = *new OffscreenContext([&] {
      OffscreenContext c;
      // Always offscreen, whatever display the developer's shell has.
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      c.window = std::make_unique<Window>();
      Window::Options options;
      options.width = width;
      options.height = height;
      std::string error;
      if (!c.window->Open(options, error)) {
        c.failure = "no offscreen GLES 3 context: " + error;
        c.window.reset();
        return c;
      }
      c.renderer = std::make_unique<Renderer>(std::make_unique<GlesBackend>());
      if (!c.renderer->Initialize(error)) {
        c.failure = "renderer did not start: " + error;
        c.renderer.reset();
      }
      return c;
    }());
    return ctx;
  }

  // Draws the world over the whole window; with DH_UI_SHOTS naming a folder,
  // the frame is kept there as <shot>.png.
  void Render(World& world, const std::string& shot) {
    renderer->Render(world, window->Width(), window->Height());
    if (const char* dir = std::getenv("DH_UI_SHOTS")) window->Screenshot(std::string(dir) + "/" + shot + ".png");
  }
  // In the UI's coordinates: from the bottom left.
  Color Pixel(float x, float y) const { return window->PixelAt(static_cast<int>(x), static_cast<int>(y)); }
};

inline bool Near(Color a, Color b, float tolerance = 0.02f) {
  return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance;
}

inline std::string Str(Color c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

}  // namespace engine::testing_support
