/*
 * Connects the window's events and the framework's log to an optional debug console. The event
 * filter is installed with or without a console, so the preset keys work in both cases; the log
 * tap exists only once the console has started.
 */
#include "game/debug/debug_console_host.h"

#include <SDL.h>

#include <string>
#include <string_view>

#include "engine/core/debug.h"
#include "engine/debug_ui/debug_console.h"
#include "engine/platform/asset_root.h"
#include "engine/platform/settings.h"
#include "engine/window/window.h"
#include "framework/runtime/vtx_log.h"
#include "game/debug/creative_controller.h"
#include "game/debug/dh_debug_options.h"

#ifndef DH_RELEASE_BUILD
#define DH_RELEASE_BUILD 0
#endif

namespace game {

bool DebugConsoleHost::Enabled() { return engine::Settings::GetBool("debug_console", !DH_RELEASE_BUILD); }

DebugConsoleHost::DebugConsoleHost(engine::Window& window, bool open) : _window(window) {
  if (Enabled()) {
    _console = std::make_unique<engine::DebugConsole>();
    // Subscribed before Start, so the handler is in place when the console raises Startup.
    auto subscription = engine::DebugConsole::Startup.Subscribe([] { DhDebugOptions::OnStartup(); });
    std::string error;
    std::string font = engine::AssetRoot::File("fonts/DejaVuSans.ttf");
    if (!_console->Start(window.Width(), window.Height(), font, error)) {
      engine::Debug::LogError("The debug console cannot start: " + error);
      // From here a failed start looks the same as a build without a console: the other methods
      // test only this pointer.
      _console.reset();
    } else {
      // The framework writes its lines only while its switch is on (--log);
      // off, the console's log tab still records them, and the terminal
      // stays as quiet as without the console.
      engine::ConsoleLog* log = &_console->Log();
      // The tap keeps a raw pointer into the console's log, so it must not outlive _console.
      vtx::VtxLog::Tap = [log](vtx::DebugLevels level, std::string_view line) {
        switch (level) {
          case vtx::DebugLevels::Debug: log->Add(engine::LogType::Warning, "[DEBUG] " + std::string(line)); break;
          case vtx::DebugLevels::Info: log->Add(engine::LogType::Log, line); break;
          case vtx::DebugLevels::Warning: log->Add(engine::LogType::Warning, line); break;
          case vtx::DebugLevels::Exception: log->Add(engine::LogType::Exception, line); break;
          case vtx::DebugLevels::Error:
          case vtx::DebugLevels::Special: log->Add(engine::LogType::Error, line); break;
          default: break;
        }
      };
      _console->SetOpen(open);
    }
  }
  _window.SetEventFilter([this](const void* e) { return HandleEvent(e); });
}

DebugConsoleHost::~DebugConsoleHost() {
  // The filter captures this and the tap points into _console, so both are removed before the
  // members are destroyed.
  _window.SetEventFilter(nullptr);
  if (_console) vtx::VtxLog::Tap = nullptr;
}

bool DebugConsoleHost::HandleEvent(const void* raw) {
  if (_console && _console->HandleEvent(raw)) return true;
  const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
  // Only printable ASCII, 32 to 126, is passed on, which always fits a char; SDL's codes for
  // arrows and function keys lie far above. Repeats are dropped, so a held key steps one preset.
  if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym >= 32 && e.key.keysym.sym < 127)
    CreativeController::PressKey(static_cast<char>(e.key.keysym.sym));
  return false;
}

void DebugConsoleHost::Frame(float deltaSeconds) {
  if (_console) _console->Frame(deltaSeconds, _window.Width(), _window.Height());
}

}  // namespace game
