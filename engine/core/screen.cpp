/*
 * Getters and setters share one function-local static, which starts with its defaults on the first
 * call. Size changes pass through SetSize, which takes width and height together or not at all: if
 * either is zero or negative, the old pair stays.
 */
#include "engine/core/screen.h"

namespace engine {
namespace {
struct ScreenState {
  int width = 1125;
  int height = 2436;
  float dpi = 460;
  int targetFrameRate = 60;
  bool multiTouch = true;
};
ScreenState& S() {
  static ScreenState s;
  return s;
}
}  // namespace

int Screen::Width() { return S().width; }
int Screen::Height() { return S().height; }
float Screen::Dpi() { return S().dpi; }
void Screen::SetSize(int width, int height) {
  if (width > 0 && height > 0) {
    S().width = width;
    S().height = height;
  }
}
void Screen::SetDpi(float dpi) { S().dpi = dpi; }
void Screen::SetResolution(int width, int height, bool) { SetSize(width, height); }
int Screen::TargetFrameRate() { return S().targetFrameRate; }
void Screen::SetTargetFrameRate(int fps) { S().targetFrameRate = fps; }
bool Input::MultiTouchEnabled() { return S().multiTouch; }
void Input::SetMultiTouchEnabled(bool enabled) { S().multiTouch = enabled; }

}  // namespace engine
