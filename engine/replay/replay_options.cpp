/*
 * Registers a debug console container for as long as it lives, with an action that runs the
 * caller's save and a line showing its result.
 */
#include "engine/replay/replay_options.h"

#include <utility>

#include "engine/core/debug.h"

namespace engine {

ReplayOptions::ReplayOptions(std::function<std::string()> save) : _save(std::move(save)) {
  DebugOptionsRegistry::AddContainer(this);
}

ReplayOptions::~ReplayOptions() { DebugOptionsRegistry::RemoveContainer(this); }

std::vector<DebugOption> ReplayOptions::Options() {
  std::vector<DebugOption> options;
  options.push_back(DebugOption::Action("Save replay of this session", [this] { Save(); }).With(CategoryAttribute{"Replay"}));
  options.push_back(DebugOption::Text("Last saved replay", [this] { return _last; }).With(CategoryAttribute{"Replay"}));
  return options;
}

void ReplayOptions::Save() {
  // A failed save empties this too, so the page does not go on showing an earlier file's path.
  _last = _save();
  if (_last.empty())
    Debug::LogWarning("Replay not saved");
  else
    Debug::Log("Replay saved: " + _last);
}

}  // namespace engine
