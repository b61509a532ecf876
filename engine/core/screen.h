#pragma once
// Screen and input settings the game reads and sets: the drawable size, the
// dots per inch, the target frame rate and whether several touches count.
namespace engine {

class Screen {
 public:
  static int Width();
  static int Height();
  static float Dpi();
  // The platform layer reports the window's size; the quality tuner may ask
  // for a lower rendering resolution.
  static void SetSize(int width, int height);
  static void SetDpi(float dpi);
  static void SetResolution(int width, int height, bool fullscreen);
  static int TargetFrameRate();
  static void SetTargetFrameRate(int fps);
};

class Input {
 public:
  static bool MultiTouchEnabled();
  static void SetMultiTouchEnabled(bool enabled);
};

}  // namespace engine
