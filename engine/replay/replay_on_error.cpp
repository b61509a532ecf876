/*
 * Hooks the console log so that its first error writes the recorder's session to disk; the
 * recorder is held by reference, so it must outlive this object.
 */
#include "engine/replay/replay_on_error.h"

#include <utility>

#include "engine/core/debug.h"
#include "engine/replay/replay_recorder.h"

namespace engine {

ReplayOnError::ReplayOnError(const ReplayRecorder& recorder, std::string folder)
    : _recorder(recorder), _folder(std::move(folder)) {
  Debug::SetErrorHook([this](LogType, std::string_view) {
    if (_fired) return;
    // Set before the save and left set if the save fails, so a failed one is not tried again.
    _fired = true;
    std::string error;
    _saved = _recorder.SaveSession(_folder, error);
    // The log's own lines: the hook does not hear them again.
    if (_saved.empty())
      Debug::LogWarning("Replay of the run up to its first error not saved: " + error);
    else
      Debug::Log("Replay of the run up to its first error saved: " + _saved);
  });
}

ReplayOnError::~ReplayOnError() { Debug::SetErrorHook(nullptr); }

}  // namespace engine
