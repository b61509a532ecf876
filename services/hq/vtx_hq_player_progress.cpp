#include "services/hq/vtx_hq_player_progress.h"

#include "engine/core/time.h"

namespace vtx {

void VtxHqPlayerProgress::StartProgress() {
  _inProgress = true;
  _startTime = engine::Time::RealtimeSinceStartup();
}

void VtxHqPlayerProgress::StopProgress(int status) {
  if (!_inProgress) {
    _log.Warning("StopProgress without StartProgress; ignored");
    return;
  }
  _inProgress = false;
  _attempts.push_back({engine::Time::RealtimeSinceStartup() - _startTime, status});
}

void VtxHqPlayerProgress::Reset() {
  _inProgress = false;
  _attempts.clear();
}

}  // namespace vtx
