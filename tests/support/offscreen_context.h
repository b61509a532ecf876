#pragma once
// The offscreen GLES context of a test program: one for the whole program
// (making one per test would dominate the run on a software rasteriser),
// opened offscreen whatever display the developer's shell has, and helpers
// that read colours back.
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/render/renderer.h"
#include "engine/window/window.h"

namespace engine {
class World;
}

namespace testsupport {

struct OffscreenContext {
  std::unique_ptr<engine::Window> window;
  std::unique_ptr<engine::Renderer> renderer;
  std::string failure;  // why there is no context, when there is none

  // The program's context, opened at the size of the first call. Never
  // destroyed: the video system stays up until the process ends.
  static OffscreenContext& Get(int width = 96, int height = 160);

  // Draws the world over the whole window; with DH_UI_SHOTS naming a folder,
  // the frame is kept there as <shot>.png.
  void Render(engine::World& world, const std::string& shot);
  // In the UI's coordinates: from the bottom left.
  engine::Color Pixel(float x, float y) const;
};

bool Near(engine::Color a, engine::Color b, float tolerance = 0.02f);
std::string Str(engine::Color c);

}  // namespace testsupport
