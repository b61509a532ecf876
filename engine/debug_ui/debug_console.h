#pragma once
// DebugConsole: the testers' console drawn with Dear ImGui over the game. F1
// (or a three-finger tap on a touch screen) opens and closes it. Its
// "Options" tab lists every option of the registered containers with its
// display name, increment and range; its "Console" tab shows this run's log
// lines with a level filter.
//
// The window hands it every platform event first (Window::SetEventFilter);
// it keeps only what is meant for it: F1, the three-finger tap, and while
// open the presses that land on its window (with their drags and lifts), the
// wheel over it and the keys while one of its fields is edited. Everything
// else goes on to the game untouched.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/debug_ui/console_log.h"
#include "engine/debug_ui/three_finger_tap.h"

struct ImGuiContext;

namespace engine {

class ImGuiGles3Renderer;
class INotifyPropertyChanged;

class DebugConsole {
 public:
  enum class Tab { Options, Console };
  // Screen pixels from the top left.
  struct Area {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    Vector2 Centre() const { return {x + width / 2, y + height / 2}; }
  };

  // Raised once the console has started: the options containers register
  // with DebugOptionsRegistry then.
  static inline StaticEvent<DebugConsole> Startup;

  DebugConsole();
  ~DebugConsole();
  DebugConsole(const DebugConsole&) = delete;
  DebugConsole& operator=(const DebugConsole&) = delete;

  // Needs the GL context current (the window is open); `fontFile` is a TTF
  // font (empty: ImGui's own). False with a message when it cannot draw.
  bool Start(int width, int height, const std::string& fontFile, std::string& error);
  bool Started() const { return _context != nullptr; }

  // An SDL event, before the window handles it: true when the console took it.
  bool HandleEvent(const void* sdlEvent);

  bool IsOpen() const { return _open; }
  void SetOpen(bool open);
  void Toggle() { SetOpen(!_open); }
  void SelectTab(Tab tab) { _requestedTab = tab; }
  Tab CurrentTab() const { return _tab; }
  void SetLevelFilter(ConsoleLog::Level least) { _filter = least; }
  ConsoleLog& Log() { return *_log; }

  // Builds the console's frame and draws it over the frame's picture (when
  // open), at the drawable size in pixels.
  void Frame(float deltaSeconds, int width, int height);

  // Where the console's window and an option's widget were last drawn, in
  // screen pixels from the top left (nothing when not shown).
  std::optional<Area> WindowRect() const;
  std::optional<Area> ItemRect(const std::string& optionName) const;

  // The pointer in drawable pixels from the top left, as the window's events
  // deliver it (also what tests feed).
  bool PointerDown(Vector2 position);
  bool PointerMove(Vector2 position);
  bool PointerUp(Vector2 position);

 private:
  bool OverWindow(Vector2 position) const;
  void DrawWindow();
  void DrawOptions();
  void DrawLog();
  std::string CachedText(const class DebugOption& option);
  void WatchContainers();
  bool HandleKey(const void* sdlEvent, bool down);

  ImGuiContext* _context = nullptr;
  std::unique_ptr<ImGuiGles3Renderer> _renderer;
  std::unique_ptr<ConsoleLog> _log;
  ThreeFingerTap _tap;
  bool _open = false;
  Tab _tab = Tab::Options;
  std::optional<Tab> _requestedTab;
  ConsoleLog::Level _filter = ConsoleLog::Level::Info;
  bool _scrollToEnd = true;
  std::size_t _shownLines = 0;
  // The press that began on the console's window: its drag and lift are the
  // console's too.
  bool _pointerOwned = false;
  bool _releaseAfterFrame = false;
  bool _frameSawPress = false;
  bool _textInput = false;
  std::optional<Area> _windowRect;
  std::map<std::string, Area> _itemRects;
  struct CachedValue {
    std::string text;
    double time = -1;
  };
  std::map<std::string, CachedValue> _textCache;
  double _clock = 0;
  // Safe whichever of the console and a container goes first.
  std::map<INotifyPropertyChanged*, Subscription> _watched;
  float _fontPixels = 13;
};

}  // namespace engine
