#include "engine/window/window.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <stb_image_write.h>
#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/cursor.h"
#include "engine/core/debug.h"
#include "engine/core/keyboard.h"
#include "engine/core/screen.h"
#include "engine/platform/safe_area.h"
#include "engine/window/vertical_sync.h"

namespace engine {

void FitPortrait(int refW, int refH, int deskW, int deskH, int& width, int& height) {
  refW = std::max(refW, 1);
  refH = std::max(refH, 1);
  // Leave room for the desktop's panels and the window's title bar.
  double scale = std::min({1.0, deskW * 0.9 / refW, deskH * 0.9 / refH});
  if (scale <= 0) scale = 0.48;
  width = std::max(1, static_cast<int>(std::lround(refW * scale)));
  height = std::max(1, static_cast<int>(std::lround(refH * scale)));
}

Window::Window() = default;

Window::~Window() { Close(); }

bool Window::OffscreenRequested() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return driver && std::strcmp(driver, "offscreen") == 0;
}

void Window::SetPlatformHints() {
  // Without it the back button finishes the activity and the game's own
  // handler never hears of it.
  SDL_SetHintWithPriority(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1", SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown", SDL_HINT_DEFAULT);
  // The pointer comes from the fingers on a phone and from the mouse on the
  // desktop; neither is made up from the other here (the window ignores the
  // mouse events SDL makes from touches all the same).
  SDL_SetHintWithPriority(SDL_HINT_MOUSE_TOUCH_EVENTS, "0", SDL_HINT_DEFAULT);
}

#ifdef __EMSCRIPTEN__
namespace {
// The page's WebGL can be lost and given back; SDL does not say so in the
// browser, so the page's events are told to the window as SDL would on a
// phone. Keeping the default off lets the browser give the context back.
EM_BOOL OnWebGlContextLost(int, const void*, void*) { return EM_TRUE; }
EM_BOOL OnWebGlContextRestored(int, const void*, void*) {
  SDL_Event reset{};
  reset.type = SDL_RENDER_DEVICE_RESET;
  SDL_PushEvent(&reset);
  return EM_TRUE;
}
}  // namespace
#endif

bool Window::Open(const Options& options, std::string& error) {
  if (_window) return true;
  SetPlatformHints();
  _offscreen = OffscreenRequested();
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = std::string("Cannot start the video system (SDL_VIDEODRIVER=") +
              (std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "") + "): " + SDL_GetError();
      return false;
    }
    _ownsVideo = true;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

  int w = options.width, h = options.height;
  if (w <= 0 || h <= 0) {
    SDL_Rect usable{0, 0, 0, 0};
    if (_offscreen || SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
      // No desktop to fit: the size of a typical desktop window.
      usable.w = 1200;
      usable.h = 1300;
    }
    FitPortrait(options.referenceWidth, options.referenceHeight, usable.w, usable.h, w, h);
  }
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable && !_offscreen) flags |= SDL_WINDOW_RESIZABLE;
  if (_offscreen) flags |= SDL_WINDOW_HIDDEN;
  _window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!_window) {
    error = std::string("Cannot create the window: ") + SDL_GetError();
    Close();
    return false;
  }
  _context = SDL_GL_CreateContext(_window);
  if (!_context) {
    error = std::string("Cannot create an OpenGL ES 3.0 context: ") + SDL_GetError();
    Close();
    return false;
  }
  SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_context));
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!version || std::strncmp(version, "OpenGL ES ", 10) != 0 || version[10] < '3') {
    error = std::string("The context is not OpenGL ES 3.0 or later: ") + (version ? version : "(none)");
    Close();
    return false;
  }
  // Offscreen frames are paced by the pacer alone; vsync on a pbuffer means nothing.
  bool offscreen = _offscreen;
  VerticalSync::SetApplier([offscreen](bool on) { SDL_GL_SetSwapInterval(on && !offscreen ? 1 : 0); });
  VerticalSync::Set(options.vsync);
  UpdateSize();
  float ddpi = 0;
  if (!_offscreen && SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) {
    Screen::SetDpi(ddpi);
  } else {
    Screen::SetDpi(96);
  }
  _closeRequested = false;
  _pacer.Reset();
#ifdef __EMSCRIPTEN__
  emscripten_set_webglcontextlost_callback("#canvas", this, EM_TRUE, OnWebGlContextLost);
  emscripten_set_webglcontextrestored_callback("#canvas", this, EM_TRUE, OnWebGlContextRestored);
#endif
  return true;
}

void Window::Close() {
  if (_context) {
    VerticalSync::SetApplier({});
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
  }
  _context = nullptr;
  if (_window) SDL_DestroyWindow(_window);
  _window = nullptr;
  if (_ownsVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  _ownsVideo = false;
}

std::string Window::RendererName() const {
  if (!_context) return {};
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return std::string(v ? v : "?") + " / " + (r ? r : "?");
}

void Window::UpdateSize() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(_window, &w, &h);
  if (w <= 0 || h <= 0) SDL_GetWindowSize(_window, &w, &h);
  _width = w;
  _height = h;
  Screen::SetSize(w, h);
  // A turned phone or a resized page moves the notch and the bars too.
  SafeArea::Refresh();
}

Vector2 Window::ToScreen(int x, int y) const {
  // SDL reports window points from the top left; the engine wants drawable
  // pixels from the bottom left.
  int ww = 0, wh = 0;
  SDL_GetWindowSize(_window, &ww, &wh);
  float sx = ww > 0 ? static_cast<float>(_width) / ww : 1.0f;
  float sy = wh > 0 ? static_cast<float>(_height) / wh : 1.0f;
  return {x * sx, _height - y * sy};
}

Vector2 Window::FingerToScreen(float x, float y) const { return {x * _width, (1.0f - y) * _height}; }

void Window::LiftPointer() {
  if (_fingerDown) {
    _fingerDown = false;
    if (_pointer) _pointer(PointerPhase::Up, 0, _fingerAt);
  }
  if (_mouseDown) {
    _mouseDown = false;
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    if (_pointer) _pointer(PointerPhase::Up, 0, ToScreen(x, y));
  }
}

bool Window::PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(&e);
  // The game decides whether the system pointer shows (a fake cursor hides it).
  bool visible = Cursor::Visible();
  if (_window && !_offscreen && visible != _cursorShown) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    _cursorShown = visible;
  }
  return !_closeRequested;
}

static bool KeyCodeOf(int sym, KeyCode& key) {
  switch (sym) {
    case SDLK_SPACE: key = KeyCode::Space; return true;
    case SDLK_k: key = KeyCode::K; return true;
    case SDLK_l: key = KeyCode::L; return true;
    default: return false;
  }
}

void Window::HandleEvent(const void* raw) {
  if (_eventFilter && _eventFilter(raw)) return;
  const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
  switch (e.type) {
    case SDL_QUIT:
      if (!_closeRequested && _onQuit) _onQuit();
      _closeRequested = true;
      break;
    case SDL_FINGERDOWN:
      // The first finger is the pointer until it lifts; others are ignored,
      // and so is a touchpad's (its pointer is the mouse's).
      if (_fingerDown || _mouseDown) break;
      if (const SDL_TouchDeviceType kind = SDL_GetTouchDeviceType(e.tfinger.touchId);
          kind == SDL_TOUCH_DEVICE_INDIRECT_ABSOLUTE || kind == SDL_TOUCH_DEVICE_INDIRECT_RELATIVE)
        break;
      _fingerDown = true;
      _finger = static_cast<std::int64_t>(e.tfinger.fingerId);
      _fingerAt = FingerToScreen(e.tfinger.x, e.tfinger.y);
      if (_pointer) _pointer(PointerPhase::Down, 0, _fingerAt);
      break;
    case SDL_FINGERMOTION:
      if (!_fingerDown || static_cast<std::int64_t>(e.tfinger.fingerId) != _finger) break;
      _fingerAt = FingerToScreen(e.tfinger.x, e.tfinger.y);
      if (_pointer) _pointer(PointerPhase::Move, 0, _fingerAt);
      break;
    case SDL_FINGERUP:
      if (!_fingerDown || static_cast<std::int64_t>(e.tfinger.fingerId) != _finger) break;
      _fingerDown = false;
      _fingerAt = FingerToScreen(e.tfinger.x, e.tfinger.y);
      if (_pointer) _pointer(PointerPhase::Up, 0, _fingerAt);
      break;
    case SDL_MOUSEBUTTONDOWN:
      // What SDL makes up from a touch was seen as the finger already.
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      Cursor::SetPosition(ToScreen(e.button.x, e.button.y));
      if (e.button.button == SDL_BUTTON_LEFT && !_fingerDown) {
        _mouseDown = true;
        if (_pointer) _pointer(PointerPhase::Down, 0, ToScreen(e.button.x, e.button.y));
      }
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      Cursor::SetPosition(ToScreen(e.motion.x, e.motion.y));
      if (_mouseDown && _pointer) _pointer(PointerPhase::Move, 0, ToScreen(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      Cursor::SetPosition(ToScreen(e.button.x, e.button.y));
      if (e.button.button == SDL_BUTTON_LEFT && _mouseDown) {
        _mouseDown = false;
        if (_pointer) _pointer(PointerPhase::Up, 0, ToScreen(e.button.x, e.button.y));
      }
      break;
    case SDL_KEYDOWN:
      // Escape on the desktop is the phone's back button; a held key repeats
      // nothing.
      if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) && _onBack) _onBack();
      else if (!e.key.repeat && _onKey && e.key.keysym.sym >= 32 && e.key.keysym.sym < 127)
        _onKey(static_cast<char>(e.key.keysym.sym));
      // The keys the game itself listens to (the fake cursor's).
      if (KeyCode key; !e.key.repeat && KeyCodeOf(e.key.keysym.sym, key)) Keyboard::Press(key);
      break;
    case SDL_MOUSEWHEEL:
      if (_onWheel) _onWheel(static_cast<float>(e.wheel.y));
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      LiftPointer();
      if (_onPause) _onPause(true);
      break;
    case SDL_APP_TERMINATING:
      // The system ends the app: it saves as for a pause, then quits as when
      // its window closes (the quit saves once more).
      if (_onPause) _onPause(true);
      if (!_closeRequested && _onQuit) _onQuit();
      _closeRequested = true;
      break;
    case SDL_APP_LOWMEMORY:
      if (_onLowMemory) _onLowMemory();
      break;
    case SDL_RENDER_DEVICE_RESET:
      // SDL made a new context in place of the lost one; it is current.
      if (SDL_GLContext current = SDL_GL_GetCurrentContext()) _context = current;
      if (_onContextReset) _onContextReset();
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      if (_onPause) _onPause(false);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
          if (_onPause) _onPause(true);
          break;
        case SDL_WINDOWEVENT_RESTORED:
          if (_onPause) _onPause(false);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          if (_onFocus) _onFocus(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // A finger cannot stay down on a window that lost focus.
          LiftPointer();
          if (_onFocus) _onFocus(false);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          UpdateSize();
          break;
        default: break;
      }
      break;
    default: break;
  }
}

void Window::SwapBuffers() {
  if (_window) SDL_GL_SwapWindow(_window);
}

std::vector<std::uint8_t> Window::ReadPixels() const {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(_width) * _height * 4);
  if (!_context || pixels.empty()) return pixels;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

Color Window::PixelAt(int x, int y) const {
  if (!_context || x < 0 || y < 0 || x >= _width || y >= _height) return Color::Clear();
  std::uint8_t p[4] = {0, 0, 0, 0};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

bool Window::WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4) {
    Debug::LogError("Cannot write screenshot \"" + path + "\": no frame to write");
    return false;
  }
  // PNG rows run top to bottom; ours bottom to top. Every pixel is opaque in
  // a screenshot, whatever alpha the blending left in the buffer.
  std::vector<std::uint8_t> flipped(rgba.size());
  std::size_t row = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(&flipped[(height - 1 - y) * row], &rgba[y * row], row);
  for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  if (!stbi_write_png(path.c_str(), width, height, 4, flipped.data(), static_cast<int>(row))) {
    Debug::LogError("Cannot write screenshot \"" + path + "\"");
    return false;
  }
  return true;
}

bool Window::Screenshot(const std::string& path) const {
  if (!_context) {
    Debug::LogError("Cannot write screenshot \"" + path + "\": no window");
    return false;
  }
  return WritePng(path, _width, _height, ReadPixels());
}

}  // namespace engine
