#include "engine/replay/input_script.h"

#include <fstream>
#include <set>
#include <sstream>

#include "engine/core/game_object.h"
#include "engine/core/keyboard.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/ui/event_system.h"
#include "engine/ui/pointer_input.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {
// A finger of its own, so that a tap never ends another finger's press.
constexpr int kTapFinger = 7;
}  // namespace

bool InputScript::Load(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the input script '" + path + "'";
    return false;
  }
  static const std::set<std::string> kFingers{"down", "move", "up"};
  static const std::set<std::string> kBare{"pause", "resume", "focus", "blur"};
  int number = 0;
  std::int64_t last = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    Step s;
    if (!(words >> s.frame)) {
      if (words.clear(), words >> s.what) {
        error = path + ":" + std::to_string(number) + ": a step starts with its frame";
        return false;
      }
      continue;  // blank
    }
    bool ok = static_cast<bool>(words >> s.what) && s.frame >= last;
    if (ok && kFingers.count(s.what)) ok = static_cast<bool>(words >> s.id >> s.at.x >> s.at.y);
    else if (ok && (s.what == "hold" || s.what == "release")) ok = static_cast<bool>(words >> s.id);
    else if (ok && (s.what == "tap" || s.what == "key")) ok = static_cast<bool>(words >> s.name);
    else if (ok) ok = kBare.count(s.what) > 0;
    if (ok && s.what == "key") ok = s.name == "space" || s.name == "k" || s.name == "l";
    if (s.what == "tap") s.id = kTapFinger;
    std::string extra;
    if (!ok || words >> extra) {
      error = path + ":" + std::to_string(number) + ": not a step: '" + line + "'";
      return false;
    }
    last = s.frame;
    _steps.push_back(std::move(s));
  }
  return true;
}

void InputScript::BeforeFrame(World& world, std::int64_t frame, const Toggle& pause, const Toggle& focus) {
  const Vector2 centre{Screen::Width() / 2.0f, Screen::Height() / 2.0f};
  _waiting = false;
  while (_next < _steps.size() && _steps[_next].frame <= frame) {
    const Step& s = _steps[_next];
    if (s.what == "tap") {
      GameObject* target = world.Find(s.name);
      auto* rect = target ? dynamic_cast<RectTransform*>(target->GetTransform()) : nullptr;
      if (!rect) return;  // not there yet: this step and the ones after it wait
      const Rect r = rect->WorldRect();
      const Vector2 at{r.x + r.width / 2, r.y + r.height / 2};
      // What a finger there would press: the object or a part of it, not the
      // fade or panel still in front of it.
      const EventSystem* events = EventSystem::CurrentIn(world);
      const GameObject* hit = events ? events->RaycastTop(at) : nullptr;
      _waiting = !hit || !hit->GetTransform()->IsChildOf(rect);
      if (_waiting) return;
      PointerInput::Down(s.id, at);
      PointerInput::Up(s.id, at);
      // What follows a tap counts from when the tap could land, not from how
      // long the game took to show its object (a server's answer, a fade).
      if (frame > s.frame)
        for (std::size_t i = _next + 1; i < _steps.size(); ++i) _steps[i].frame += frame - s.frame;
    } else if (s.what == "down") PointerInput::Down(s.id, s.at);
    else if (s.what == "move") PointerInput::Move(s.id, s.at);
    else if (s.what == "up") PointerInput::Up(s.id, s.at);
    else if (s.what == "hold") PointerInput::Down(s.id, centre);
    else if (s.what == "release") PointerInput::Up(s.id, centre);
    else if (s.what == "pause" || s.what == "resume") pause(s.what == "pause");
    else if (s.what == "focus" || s.what == "blur") focus(s.what == "focus");
    else if (s.what == "key") Keyboard::Press(s.name == "space" ? KeyCode::Space : s.name == "k" ? KeyCode::K : KeyCode::L);
    ++_next;
  }
}

}  // namespace engine
