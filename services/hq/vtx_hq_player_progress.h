#pragma once
// Level progress of the current attempt: timed between StartProgress and
// StopProgress. Sending the records to HQ comes with the progress reporter;
// for now each ended attempt is kept in memory.
#include <string>
#include <vector>

#include "framework/runtime/vtx_log.h"

namespace vtx {

class VtxHqPlayerProgress {
 public:
  struct Attempt {
    float seconds = 0;
    int status = 0;  // 1 = the player succeeded, 0 = failed
  };

  void StartProgress();
  void StopProgress(int status);

  bool IsInProgress() const { return _inProgress; }
  const std::vector<Attempt>& Attempts() const { return _attempts; }
  void Reset();

 private:
  bool _inProgress = false;
  float _startTime = 0;
  std::vector<Attempt> _attempts;
  VtxLog _log{"VtxHqPlayerProgress", DebugLevels::Info};
};

}  // namespace vtx
