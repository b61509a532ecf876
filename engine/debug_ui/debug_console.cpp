/*
 * Shows a debug window over the game with ImGui, with one tab of registered options and one of log
 * lines. Start builds the ImGui context and the renderer; until it succeeds nothing is drawn and
 * presses are left to the game. HandleEvent turns SDL events into ImGui input and returns true for
 * those the console keeps. Frame then draws the window and records its rectangle, and the next
 * press is tested against that rectangle. Opening and closing both go through SetOpen, which drops
 * input state left from before.
 */
#include "engine/debug_ui/debug_console.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "engine/debug_ui/debug_options.h"
#include "engine/core/debug.h"
#include "engine/debug_ui/imgui_gles3_renderer.h"
#include "engine/platform/asset_file.h"
#include "engine/ui/font_check.h"

namespace engine {
namespace {

// Read-only texts are read again at most this often, or at once when their
// container says the property changed.
constexpr double kTextRefreshSeconds = 1.0;

// SDL reports window points; the console works in drawable pixels.
Vector2 ToPixels(Uint32 windowId, int x, int y) {
  // An event whose window is not found keeps its coordinates. Otherwise each axis gets its own
  // factor: a window 400 points wide with an 800-pixel drawable turns x = 100 into 200.
  SDL_Window* window = SDL_GetWindowFromID(windowId);
  if (!window) return {static_cast<float>(x), static_cast<float>(y)};
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window, &ww, &wh);
  SDL_GL_GetDrawableSize(window, &dw, &dh);
  // A size of zero on either side gives the factor 1, which also avoids a division by zero.
  float sx = ww > 0 && dw > 0 ? static_cast<float>(dw) / ww : 1.0f;
  float sy = wh > 0 && dh > 0 ? static_cast<float>(dh) / wh : 1.0f;
  return {x * sx, y * sy};
}

ImVec4 LevelColor(ConsoleLog::Level level) {
  switch (level) {
    case ConsoleLog::Level::Debug: return {0.62f, 0.66f, 0.72f, 1};
    case ConsoleLog::Level::Info: return {0.92f, 0.94f, 0.96f, 1};
    case ConsoleLog::Level::Warning: return {1.0f, 0.82f, 0.35f, 1};
    case ConsoleLog::Level::Error: return {1.0f, 0.45f, 0.42f, 1};
  }
  return {1, 1, 1, 1};
}

std::string FormatNumber(double v) {
  char text[64];
  // Whole numbers below 1e15 are written out, so 2500000 does not become 2.5e+06 as %g would have
  // it. Larger ones use %g, since %.0f could need over 300 digits and be cut off by the buffer.
  if (std::fabs(v) >= 1e15) std::snprintf(text, sizeof text, "%g", v);
  else if (v == std::floor(v)) std::snprintf(text, sizeof text, "%.0f", v);
  else std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// "step 1, 1 to 9999": what the page tells of a number's attributes.
std::string Attributes(const DebugOption& o) {
  std::string text = "step " + FormatNumber(o.Increment());
  if (o.Range()) text += ", " + FormatNumber(o.Range()->Min) + " to " + FormatNumber(o.Range()->Max);
  return text;
}

void ApplyStyle(float scale) {
  ImGuiStyle& style = ImGui::GetStyle();
  ImGui::StyleColorsDark(&style);
  style.WindowRounding = 10;
  style.FrameRounding = 6;
  style.GrabRounding = 6;
  style.TabRounding = 6;
  style.WindowBorderSize = 0;
  style.WindowPadding = {14, 12};
  style.FramePadding = {10, 6};
  style.ItemSpacing = {10, 8};
  style.ScrollbarSize = 18;
  ImVec4* c = style.Colors;
  c[ImGuiCol_WindowBg] = {0.09f, 0.11f, 0.16f, 0.94f};
  c[ImGuiCol_TitleBg] = c[ImGuiCol_TitleBgActive] = c[ImGuiCol_TitleBgCollapsed] = {0.96f, 0.62f, 0.12f, 1};
  c[ImGuiCol_Text] = {0.95f, 0.96f, 0.98f, 1};
  c[ImGuiCol_Header] = {0.20f, 0.25f, 0.36f, 1};
  c[ImGuiCol_HeaderHovered] = c[ImGuiCol_HeaderActive] = {0.27f, 0.33f, 0.47f, 1};
  c[ImGuiCol_Button] = {0.18f, 0.52f, 0.86f, 1};
  c[ImGuiCol_ButtonHovered] = {0.25f, 0.60f, 0.94f, 1};
  c[ImGuiCol_ButtonActive] = {0.12f, 0.42f, 0.74f, 1};
  c[ImGuiCol_FrameBg] = {0.16f, 0.19f, 0.27f, 1};
  c[ImGuiCol_Tab] = {0.16f, 0.19f, 0.27f, 1};
  c[ImGuiCol_TabActive] = c[ImGuiCol_TabHovered] = {0.96f, 0.62f, 0.12f, 1};
  // Has to come after the sizes above, because it multiplies what is set at that moment. They suit
  // a 13-pixel font: with a 39-pixel font the scale is 3, and a rounding of 10 becomes 30.
  style.ScaleAllSizes(scale);
}

}  // namespace

DebugConsole::DebugConsole() : _log(std::make_unique<ConsoleLog>()) {}

DebugConsole::~DebugConsole() {
  // What Subscribe returned is let go first, while _textCache, which the handlers write to, still
  // exists.
  _watched.clear();
  // The renderer shuts down with its context alive and current, so this must stay ahead of
  // DestroyContext.
  if (_renderer && _context) {
    ImGui::SetCurrentContext(_context);
    _renderer->Shutdown();
  }
  if (_context) ImGui::DestroyContext(_context);
}

// Does nothing more once a context exists. When the renderer fails, the context is destroyed and
// nulled again, so a later call starts from the beginning.
bool DebugConsole::Start(int width, int height, const std::string& fontFile, std::string& error) {
  if (_context) return true;
  IMGUI_CHECKVERSION();
  _context = ImGui::CreateContext();
  ImGui::SetCurrentContext(_context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of the console is stored on the device
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  // HandleKey fills KeysDown by SDL scancode; this map tells ImGui which of those indices stands
  // for each key it knows. Both sides must keep using scancodes.
  io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
  io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
  io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
  io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
  io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
  io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
  io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
  io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
  io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
  io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
  io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
  io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
  io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
  io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
  io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
  io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
  io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
  io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
  io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
  io.KeyMap[ImGuiKey_Y] = SDL_SCANCODE_Y;
  io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;

  // Sized for a phone held upright: the short side decides.
  const float shortSide = static_cast<float>(std::max(1, std::min(width, height)));
  // On a 1080 by 1920 screen, 1080 / 26 is about 41.5, so the font gets 42 pixels. A short side of
  // 300 would give 12 and is raised to 13; one of 2000 would give 77 and is held at 64.
  _fontPixels = std::clamp(std::round(shortSide / 26.0f), 13.0f, 64.0f);
  ImFontConfig config;
  config.OversampleH = 2;
  bool loaded = false;
  if (!fontFile.empty()) {
    std::string bytes, why;
    const bool found = AssetFile::Read(fontFile, bytes, why);
    std::vector<unsigned char> data(bytes.begin(), bytes.end());
    // ImGui's rasteriser reads a damaged file past its end, or asserts.
    why.clear();
    if (!found) {
      // No font file: the built-in face, as before.
    } else if (!CheckTrueType(data.data(), data.size(), why)) {
      Debug::LogError("Debug console: cannot load font '" + fontFile + "' (" + why + "); using the built-in one");
    } else {
      // ImGui frees the copy it is given with the atlas.
      void* copy = IM_ALLOC(data.size());
      std::memcpy(copy, data.data(), data.size());
      loaded = io.Fonts->AddFontFromMemoryTTF(copy, static_cast<int>(data.size()), _fontPixels, &config) != nullptr;
    }
  }
  // Reached when no file was named, the file was not found, the check refused it, or ImGui
  // returned no font. The built-in face takes its size from the config, so the layout keeps the
  // same proportions.
  if (!loaded) {
    config.SizePixels = _fontPixels;
    io.Fonts->AddFontDefault(&config);
  }
  ApplyStyle(_fontPixels / 13.0f);

  _renderer = std::make_unique<ImGuiGles3Renderer>();
  // Without a renderer there is no use for the context, and a context left behind would make the
  // next Start report success.
  if (!_renderer->Initialize(error)) {
    _renderer.reset();
    ImGui::DestroyContext(_context);
    _context = nullptr;
    return false;
  }
  // Raised before the containers are watched, so those that a handler registers here are picked up
  // straight away.
  Startup.Raise();
  WatchContainers();
  return true;
}

// Runs at Start and again in each drawn frame, to catch containers registered in between. The
// lookup in _watched keeps a container from being subscribed twice. Containers that do not
// announce changes are passed over; their texts are refreshed by time alone.
void DebugConsole::WatchContainers() {
  for (auto* container : DebugOptionsRegistry::Containers()) {
    auto* notify = dynamic_cast<INotifyPropertyChanged*>(container);
    if (!notify || _watched.count(notify)) continue;
    _watched[notify] = notify->PropertyChangedEvent.Subscribe(
        [this](INotifyPropertyChanged*, const PropertyChangedEventArgs& e) { _textCache.erase(e.PropertyName); });
  }
}

// Acts only on a real change. The rectangles are forgotten, so a press that comes before the first
// drawn frame goes to the game, and the text cache is emptied so that an opened console reads
// current values.
void DebugConsole::SetOpen(bool open) {
  if (open == _open) return;
  _open = open;
  _pointerOwned = false;
  _windowRect.reset();
  _itemRects.clear();
  if (_context) {
    ImGui::SetCurrentContext(_context);
    ImGuiIO& io = ImGui::GetIO();
    // A key or button held while the console closes is released without ImGui hearing of it,
    // because input is not passed on while closed. Without this reset it would still count as down
    // at the next opening.
    for (bool& down : io.MouseDown) down = false;
    for (bool& down : io.KeysDown) down = false;
  }
  _textCache.clear();
  // Frame returns early while closed and would not stop the text input itself.
  if (!open && _textInput) {
    SDL_StopTextInput();
    _textInput = false;
  }
}

// Tests against the window as last drawn; before the first frame after opening there is no
// rectangle and the answer is false.
bool DebugConsole::OverWindow(Vector2 p) const { return _windowRect && _windowRect->Contains(p); }

bool DebugConsole::PointerDown(Vector2 p) {
  if (!_context || !_open) return false;
  ImGui::SetCurrentContext(_context);
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = {p.x, p.y};
  // A press on the window is the console's; any other is the game's. (ImGui's
  // own capture flag tells of the last frame's hover, not of this press.)
  if (!OverWindow(p)) return false;
  // From here to the lift the pointer belongs to the console, even if a drag leaves the window.
  _pointerOwned = true;
  io.MouseDown[0] = true;
  // Starts the press afresh: no frame has seen it yet, and a release still pending from an earlier
  // tap must not end this one.
  _frameSawPress = false;
  _releaseAfterFrame = false;
  return true;
}

// The position is always passed on, so that hovering works, but the move is kept from the game
// only during a press that began on the window.
bool DebugConsole::PointerMove(Vector2 p) {
  if (!_context || !_open) return false;
  ImGui::SetCurrentContext(_context);
  ImGui::GetIO().MousePos = {p.x, p.y};
  return _pointerOwned;
}

// Needs no test of _open, because SetOpen clears the ownership. A lift whose press went to the
// game is left to the game too.
bool DebugConsole::PointerUp(Vector2 p) {
  if (!_context || !_pointerOwned) return false;
  ImGui::SetCurrentContext(_context);
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = {p.x, p.y};
  _pointerOwned = false;
  // A tap shorter than a frame is still a click: the press is seen by one
  // frame before the lift.
  if (_frameSawPress)
    io.MouseDown[0] = false;
  else
    _releaseAfterFrame = true;
  return true;
}

bool DebugConsole::HandleKey(const void* raw, bool down) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
  if (e.key.keysym.sym == SDLK_F1) {
    // Key repeats are ignored, so holding F1 toggles once. The key is kept from the game on press,
    // repeat and release, and works even before Start.
    if (down && !e.key.repeat) Toggle();
    return true;
  }
  if (!_context || !_open) return false;
  ImGui::SetCurrentContext(_context);
  ImGuiIO& io = ImGui::GetIO();
  int scancode = e.key.keysym.scancode;
  // The range check guards the write into KeysDown, whose index is the scancode itself.
  if (scancode >= 0 && scancode < static_cast<int>(IM_ARRAYSIZE(io.KeysDown))) io.KeysDown[scancode] = down;
  SDL_Keymod mod = SDL_GetModState();
  io.KeyShift = (mod & KMOD_SHIFT) != 0;
  io.KeyCtrl = (mod & KMOD_CTRL) != 0;
  io.KeyAlt = (mod & KMOD_ALT) != 0;
  // Keys reach the game unless one of the console's fields is being edited.
  return io.WantTextInput;
}

// The pointer must be to an SDL_Event. True means the console has used the event and the game
// should not get it.
bool DebugConsole::HandleEvent(const void* raw) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
  switch (e.type) {
    case SDL_KEYDOWN: return HandleKey(raw, true);
    case SDL_KEYUP: return HandleKey(raw, false);
    case SDL_TEXTINPUT:
      if (!_context || !_open) return false;
      ImGui::SetCurrentContext(_context);
      // WantTextInput was settled by the last drawn frame, so text reaches the console only once a
      // field has become active in one.
      if (!ImGui::GetIO().WantTextInput) return false;
      ImGui::GetIO().AddInputCharactersUTF8(e.text.text);
      return true;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button != SDL_BUTTON_LEFT) return false;
      return PointerDown(ToPixels(e.button.windowID, e.button.x, e.button.y));
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT) return false;
      return PointerUp(ToPixels(e.button.windowID, e.button.x, e.button.y));
    case SDL_MOUSEMOTION: return PointerMove(ToPixels(e.motion.windowID, e.motion.x, e.motion.y));
    case SDL_MOUSEWHEEL: {
      if (!_context || !_open) return false;
      ImGui::SetCurrentContext(_context);
      ImGuiIO& io = ImGui::GetIO();
      // The wheel is judged by the last pointer position passed to ImGui.
      if (!OverWindow({io.MousePos.x, io.MousePos.y})) return false;
      // Added rather than assigned, so several wheel events between two frames sum up; ImGui sets
      // the value back to zero at the end of its frame.
      io.MouseWheel += static_cast<float>(e.wheel.y);
      return true;
    }
    case SDL_FINGERDOWN:
      // Finger events only feed the tap gesture that toggles the console and are never kept from
      // the game. SDL gives finger positions as fractions of the window and time in milliseconds,
      // so a timestamp of 1500 is passed as 1.5 seconds.
      _tap.Down(static_cast<std::int64_t>(e.tfinger.fingerId), {e.tfinger.x, e.tfinger.y}, e.tfinger.timestamp / 1000.0);
      return false;
    case SDL_FINGERMOTION:
      _tap.Move(static_cast<std::int64_t>(e.tfinger.fingerId), {e.tfinger.x, e.tfinger.y});
      return false;
    case SDL_FINGERUP:
      if (_tap.Up(static_cast<std::int64_t>(e.tfinger.fingerId), e.tfinger.timestamp / 1000.0)) Toggle();
      return false;
    default: return false;
  }
}

void DebugConsole::Frame(float deltaSeconds, int width, int height) {
  // Advances while the console is closed too, and a negative delta cannot turn it back, so ages in
  // the text cache stay meaningful.
  _clock += std::max(0.0f, deltaSeconds);
  if (!_context || !_open || width <= 0 || height <= 0) return;
  ImGui::SetCurrentContext(_context);
  WatchContainers();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = {static_cast<float>(width), static_cast<float>(height)};
  // The size given here and the pointer positions are already in drawable pixels, so ImGui must
  // not scale again.
  io.DisplayFramebufferScale = {1, 1};
  // ImGui demands a time step above zero, and a paused game may pass 0.
  io.DeltaTime = std::max(deltaSeconds, 1e-4f);
  ImGui::NewFrame();
  // Set after NewFrame has read the button state. From now on a lift may release the button at
  // once; before this point PointerUp has to postpone it.
  _frameSawPress = true;
  DrawWindow();
  ImGui::Render();
  _renderer->Render(ImGui::GetDrawData(), width, height);
  // A phone shows its keyboard only while a field is edited.
  if (io.WantTextInput != _textInput) {
    _textInput = io.WantTextInput;
    _textInput ? SDL_StartTextInput() : SDL_StopTextInput();
  }
  // For a press and lift that both fell between two frames, the frame just drawn saw the button
  // down. Clearing it now lets the next one see the release, which is when an ImGui button fires.
  if (_releaseAfterFrame) {
    io.MouseDown[0] = false;
    _releaseAfterFrame = false;
  }
}

std::optional<DebugConsole::Area> DebugConsole::WindowRect() const { return _windowRect; }

// Gives nothing for an option that the last drawn frame left out, for example one in a folded
// category or any option while the Console tab is shown.
std::optional<DebugConsole::Area> DebugConsole::ItemRect(const std::string& optionName) const {
  auto it = _itemRects.find(optionName);
  if (it == _itemRects.end()) return std::nullopt;
  return it->second;
}

void DebugConsole::DrawWindow() {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const float margin = std::round(display.x * 0.03f);
  // Position and size are set anew in each frame, so the window follows a rotated screen. At 1080
  // by 1920 the margin is 32, the window starts at (32, 64) and measures 1016 by 1190.
  ImGui::SetNextWindowPos({margin, margin * 2}, ImGuiCond_Always);
  ImGui::SetNextWindowSize({display.x - 2 * margin, std::round(display.y * 0.62f)}, ImGuiCond_Always);
  constexpr ImGuiWindowFlags flags =
      ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
  _itemRects.clear();
  if (ImGui::Begin("Debug Console  (F1 closes)", nullptr, flags)) {
    if (ImGui::BeginTabBar("tabs")) {
      ImGuiTabItemFlags optionsFlags = _requestedTab == Tab::Options ? ImGuiTabItemFlags_SetSelected : 0;
      ImGuiTabItemFlags consoleFlags = _requestedTab == Tab::Console ? ImGuiTabItemFlags_SetSelected : 0;
      // The request forces the selection for one frame only; left in place, it would override the
      // user's own clicks on the tabs. If the tab bar is not drawn, the request waits.
      _requestedTab.reset();
      if (ImGui::BeginTabItem("Options", nullptr, optionsFlags)) {
        _tab = Tab::Options;
        DrawOptions();
        ImGui::EndTabItem();
      }
      if (ImGui::BeginTabItem("Console", nullptr, consoleFlags)) {
        _tab = Tab::Console;
        DrawLog();
        ImGui::EndTabItem();
      }
      ImGui::EndTabBar();
    }
  }
  // Read between Begin and End, where the calls still refer to this window. End must follow
  // whatever Begin returned.
  ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  _windowRect = Area{pos.x, pos.y, size.x, size.y};
  ImGui::End();
}

// Spares reading a text in each frame. One read at clock 5.0 is reused until 6.0, unless a
// property change removes its entry sooner. The entry is keyed by the option's name, which is what
// the handler in WatchContainers erases by, so that early refresh depends on the property and the
// option having the same name.
std::string DebugConsole::CachedText(const DebugOption& option) {
  auto& cached = _textCache[option.Name()];
  if (cached.time < 0 || _clock - cached.time >= kTextRefreshSeconds) {
    cached.text = option.TextValue();
    cached.time = _clock;
  }
  return cached.text;
}

void DebugConsole::DrawOptions() {
  ImGui::BeginChild("options", {0, 0}, false);
  std::string category;
  bool categoryOpen = true;
  const float labelWidth = ImGui::GetContentRegionAvail().x * 0.42f;
  for (const DebugOption& o : DebugOptionsRegistry::SortedOptions()) {
    // A header is drawn whenever the category differs from the one before, so options of one
    // category have to arrive next to each other. The fold state then applies to all that follow
    // until the next header.
    if (o.Category() != category || category.empty()) {
      category = o.Category();
      categoryOpen = ImGui::CollapsingHeader(category.c_str(), ImGuiTreeNodeFlags_DefaultOpen);
    }
    if (!categoryOpen) continue;
    // The name keeps widgets apart that share a label, above all the number fields, which are all
    // called "##value".
    ImGui::PushID(o.Name().c_str());
    // Records the item submitted last, so it must be called right after the widget meant: for a
    // read-only text that is the value, not its label, and for a number it is the field, before
    // its attributes are drawn.
    auto remember = [&] {
      ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
      _itemRects[o.Name()] = Area{a.x, a.y, b.x - a.x, b.y - a.y};
    };
    switch (o.GetKind()) {
      case DebugOption::Kind::Action:
        if (ImGui::Button(o.DisplayName().c_str(), {-1, 0})) o.Invoke();
        remember();
        break;
      case DebugOption::Kind::ReadOnlyText: {
        ImGui::TextDisabled("%s", o.DisplayName().c_str());
        ImGui::SameLine(labelWidth);
        std::string text = CachedText(o);
        ImGui::TextWrapped("%s", text.c_str());
        remember();
        break;
      }
      case DebugOption::Kind::Bool: {
        // ImGui edits a local copy, and the option is written only when the box was clicked.
        bool value = o.BoolValue();
        if (ImGui::Checkbox(o.DisplayName().c_str(), &value)) o.SetBool(value);
        remember();
        break;
      }
      case DebugOption::Kind::Int:
      case DebugOption::Kind::Float: {
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(o.DisplayName().c_str());
        ImGui::SameLine(labelWidth);
        ImGui::SetNextItemWidth(-1);
        bool changed = false;
        double written = 0;
        if (o.GetKind() == DebugOption::Kind::Int) {
          long long value = static_cast<long long>(o.NumberValue());
          // An integer field needs a whole step of at least 1: an increment of 0.25 rounds to 0
          // and is raised to 1, while 5 stays 5. The fast step, ten times as large, is used while
          // Ctrl is held.
          long long step = std::max(1LL, static_cast<long long>(std::llround(o.Increment())));
          long long fast = step * 10;
          changed = ImGui::InputScalar("##value", ImGuiDataType_S64, &value, &step, &fast, "%lld");
          written = static_cast<double>(value);
        } else {
          double value = o.NumberValue(), step = o.Increment(), fast = o.Increment() * 10;
          changed = ImGui::InputScalar("##value", ImGuiDataType_Double, &value, &step, &fast, "%.3f");
          written = value;
        }
        remember();
        if (changed) o.SetNumber(written);
        // Moves the attributes under the field instead of under the label.
        ImGui::SetCursorPosX(labelWidth);
        ImGui::TextDisabled("%s", Attributes(o).c_str());
        break;
      }
    }
    ImGui::PopID();
  }
  ImGui::EndChild();
}

void DebugConsole::DrawLog() {
  static const ConsoleLog::Level kLevels[] = {ConsoleLog::Level::Debug, ConsoleLog::Level::Info,
                                              ConsoleLog::Level::Warning, ConsoleLog::Level::Error};
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Show from");
  for (auto level : kLevels) {
    ImGui::SameLine();
    char label[48];
    std::snprintf(label, sizeof label, "%s (%zu)", ConsoleLog::LevelName(level), _log->Count(level));
    // Each button sets the lowest level shown, so Warning shows errors as well. Since the list
    // changes with it, the view jumps to the newest line.
    if (ImGui::RadioButton(label, _filter == level)) {
      _filter = level;
      _scrollToEnd = true;
    }
  }
  ImGui::SameLine();
  if (ImGui::Button("Clear")) _log->Clear();
  ImGui::Separator();
  ImGui::BeginChild("lines", {0, 0}, false, ImGuiWindowFlags_HorizontalScrollbar);
  // Must stay below the Clear button: the pointers lead into the log's own lines, and a clear
  // after this call would leave them dangling.
  auto lines = _log->Filtered(_filter);
  // Only the rows in view are submitted, which keeps a long log cheap. The clipper works out
  // positions from one row height, so wrapping the text would upset the scrolling.
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(lines.size()));
  while (clipper.Step())
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      ImGui::PushStyleColor(ImGuiCol_Text, LevelColor(lines[i]->level));
      ImGui::TextUnformatted(lines[i]->text.c_str());
      ImGui::PopStyleColor();
    }
  // Follows the newest line while the reader is at the bottom.
  if (_scrollToEnd || (lines.size() != _shownLines && ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1))
    ImGui::SetScrollHereY(1.0f);
  // The jump is made once; if the flag stayed set, the reader could not scroll up.
  _scrollToEnd = false;
  // Kept so that the next frame can tell whether the number of lines has changed.
  _shownLines = lines.size();
  ImGui::EndChild();
}

}  // namespace engine
