#pragma once
// InputScript: a person's part in an unattended run, from a text file, fed
// to the same places a person's touches, keys and the platform's pause
// reach (so a recording of the run holds them like any other). One line a
// step, in frame order; '#' starts a comment:
//
//   FRAME down|move|up ID X Y   a finger at screen pixels (origin bottom left)
//   FRAME hold|release ID       a finger down or up at the screen's centre
//   FRAME tap NAME              a tap on the centre of the UI object NAME:
//                               at FRAME, or the first frame after it where
//                               a finger there would reach it (active, and
//                               nothing covering it: a fade, another panel);
//                               the steps after it move as late as it came,
//                               so they count from what the game showed
//                               rather than from how long a server took
//   FRAME pause|resume          the application paused and resumed
//   FRAME focus|blur            its window gaining and losing focus
//   FRAME key space|k|l
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class World;

class InputScript {
 public:
  // Pause and focus go through the caller (the recorder sees them there).
  using Toggle = std::function<void(bool)>;

  bool Load(const std::string& path, std::string& error);
  // Before frame `frame` (counted from 1) of `world`.
  void BeforeFrame(World& world, std::int64_t frame, const Toggle& pause, const Toggle& focus);
  bool Finished() const { return _next >= _steps.size(); }
  // A tap is due and its object is there but covered: whoever else plays
  // (the bot) stands back, or its touch would reach the game first.
  bool Waiting() const { return _waiting; }

 private:
  struct Step {
    std::int64_t frame = 0;
    std::string what;
    int id = 0;
    Vector2 at;
    std::string name;
  };
  std::vector<Step> _steps;
  std::size_t _next = 0;
  bool _waiting = false;
};

}  // namespace engine
