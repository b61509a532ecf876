#pragma once
// Window: the SDL2 window with its OpenGL ES 3.0 context, or, when
// SDL_VIDEODRIVER=offscreen, the same context on an EGL surface with no
// display. It pumps the platform's events into callbacks (the first finger on
// a touch screen, the mouse on the desktop, is the pointer), paces frames to
// Screen::TargetFrameRate() and writes screenshots.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/window/frame_pacer.h"

struct SDL_Window;

namespace engine {

enum class PointerPhase { Down, Move, Up };

class Window {
 public:
  struct Options {
    std::string title = "Deep Haul";
    // 0: fit the reference resolution's portrait shape into the desktop.
    int width = 0, height = 0;
    int referenceWidth = 1125, referenceHeight = 2436;
    bool vsync = false;
    bool resizable = true;
  };

  // Screen pixels, origin bottom left, y up. One pointer, id 0: the first
  // finger down until it lifts (the game has multi-touch off), or the mouse's
  // left button; the mouse events SDL makes up from touches are not a second.
  using PointerSink = std::function<void(PointerPhase, int pointerId, Vector2 position)>;

  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // False with a message (no video driver, no GLES 3 context); the
  // application turns it into a non-zero exit.
  bool Open(const Options& options, std::string& error);
  void Close();
  bool IsOpen() const { return _window != nullptr; }
  // SDL_VIDEODRIVER=offscreen: no display, no input, no vsync.
  bool IsOffscreen() const { return _offscreen; }
  static bool OffscreenRequested();

  // Drawable size in pixels (what Screen::Width/Height report).
  int Width() const { return _width; }
  int Height() const { return _height; }
  std::string RendererName() const;

  void SetPointerSink(PointerSink sink) { _pointer = std::move(sink); }
  void SetQuitCallback(std::function<void()> cb) { _onQuit = std::move(cb); }
  void SetPauseCallback(std::function<void(bool paused)> cb) { _onPause = std::move(cb); }
  void SetFocusCallback(std::function<void(bool focused)> cb) { _onFocus = std::move(cb); }
  // The device's back button (SDLK_AC_BACK, which the platform hints keep
  // from closing the activity): Escape on the desktop.
  void SetBackCallback(std::function<void()> cb) { _onBack = std::move(cb); }
  // The system is short of memory: what a pause keeps should be kept now,
  // for the process may be ended without another word. (Going to the
  // background pauses; being terminated pauses and then quits.)
  void SetLowMemoryCallback(std::function<void()> cb) { _onLowMemory = std::move(cb); }
  // The GL context was lost and a new one is current (a phone that dropped
  // it in the background, a browser that reset the page's WebGL): whatever
  // was on the GPU must go up again.
  void SetContextResetCallback(std::function<void()> cb) { _onContextReset = std::move(cb); }

  // The SDL hints of the game, set before SDL starts (Open sets them too):
  // the back button is trapped so that it reaches the game, the screen stays
  // upright. An environment variable of the same name still wins.
  static void SetPlatformHints();
  // Keys other than escape, by their character ('a', '1', ' ', ...), for the
  // desktop-only tools; a held key repeats nothing. Space, K and L also reach
  // engine::Keyboard, and the mouse's position engine::Cursor, whose
  // visibility the window applies to the system pointer.
  void SetKeyCallback(std::function<void(char key)> cb) { _onKey = std::move(cb); }
  // Mouse wheel steps, positive away from the user.
  void SetWheelCallback(std::function<void(float steps)> cb) { _onWheel = std::move(cb); }
  // Sees every platform event (an SDL_Event) before the window does; true
  // keeps it from the window's own handling (the debug console's clicks).
  void SetEventFilter(std::function<bool(const void* sdlEvent)> filter) { _eventFilter = std::move(filter); }

  // Handles every pending platform event. False once the window was asked
  // to close.
  bool PumpEvents();
  bool CloseRequested() const { return _closeRequested; }
  void SwapBuffers();
  // Sleeps until the next frame is due at Screen::TargetFrameRate().
  void WaitForNextFrame() { _pacer.Wait(); }
  FramePacer& Pacer() { return _pacer; }

  // The current back buffer as RGBA rows, bottom row first.
  std::vector<std::uint8_t> ReadPixels() const;
  Color PixelAt(int x, int y) const;  // origin bottom left
  // Writes the current frame (before the swap) as a PNG; false with a
  // logged error when it cannot.
  bool Screenshot(const std::string& path) const;
  static bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgbaBottomUp);

 private:
  void HandleEvent(const void* sdlEvent);
  void UpdateSize();
  Vector2 ToScreen(int x, int y) const;
  // A finger's normalised place (0..1 from the top left) in screen pixels.
  Vector2 FingerToScreen(float x, float y) const;
  // Lifts the finger or the mouse button that is down, as a pointer up.
  void LiftPointer();

  SDL_Window* _window = nullptr;
  void* _context = nullptr;
  bool _offscreen = false;
  bool _ownsVideo = false;
  bool _closeRequested = false;
  bool _mouseDown = false;
  // The finger that is the pointer, while one is down.
  std::int64_t _finger = -1;
  bool _fingerDown = false;
  Vector2 _fingerAt;
  bool _cursorShown = true;
  int _width = 0, _height = 0;
  PointerSink _pointer;
  std::function<void()> _onQuit;
  std::function<void(bool)> _onPause;
  std::function<void(bool)> _onFocus;
  std::function<void()> _onBack;
  std::function<void()> _onLowMemory;
  std::function<void()> _onContextReset;
  std::function<void(char)> _onKey;
  std::function<void(float)> _onWheel;
  std::function<bool(const void*)> _eventFilter;
  FramePacer _pacer;
};

// The size of a portrait window with the reference's shape that fits a
// desktop of the given usable size (at most the reference itself).
void FitPortrait(int referenceWidth, int referenceHeight, int desktopWidth, int desktopHeight, int& width,
                 int& height);

}  // namespace engine
