#pragma once
// VtxAnalyticsController: the analytics dispatcher. The connectors to the
// outside analytics services come with the analytics layer; the game's calls
// are counted here so the flow can be checked.
#include "framework/runtime/vtx_log.h"

namespace vtx {

class VtxAnalyticsController {
 public:
  static void ReportFirstLevelCompleted();
  static int FirstLevelCompletedReports() { return _firstLevelCompletedReports; }
  static void Reset() { _firstLevelCompletedReports = 0; }

 private:
  static inline int _firstLevelCompletedReports = 0;
  static inline VtxLog _log{"VtxAnalyticsController", DebugLevels::Info};
};

}  // namespace vtx
