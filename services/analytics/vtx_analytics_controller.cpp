#include "services/analytics/vtx_analytics_controller.h"

namespace vtx {

void VtxAnalyticsController::ReportFirstLevelCompleted() {
  ++_firstLevelCompletedReports;
  _log.Info("FirstLevelCompleted");
}

}  // namespace vtx
