#pragma once
// DebugConsoleHost: the debug console in the game's window. It sees the
// window's events first (the console keeps its own, see DebugConsole),
// hands the desktop's other key presses to the creative presets, registers
// the game's debug options as the console starts, and draws the console
// over each rendered frame.
//
// Whether the console is there: the build setting "debug_console" (true or
// false); without it, on in development builds and off in release builds.
#include <memory>

namespace engine {
class DebugConsole;
class Window;
}  // namespace engine

namespace game {

class DebugConsoleHost {
 public:
  static bool Enabled();

  // `open`: the console shows from the first frame (screenshots).
  explicit DebugConsoleHost(engine::Window& window, bool open = false);
  ~DebugConsoleHost();
  DebugConsoleHost(const DebugConsoleHost&) = delete;
  DebugConsoleHost& operator=(const DebugConsoleHost&) = delete;

  // After the game's frame is rendered, before it is shown.
  void Frame(float deltaSeconds);
  // Null when the build has no console (or it could not start).
  engine::DebugConsole* Console() { return _console.get(); }
  // A platform event (SDL_Event) before the window handles it.
  bool HandleEvent(const void* sdlEvent);

 private:
  engine::Window& _window;
  std::unique_ptr<engine::DebugConsole> _console;
};

}  // namespace game
