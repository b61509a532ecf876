#pragma once

#include <cstdint>
#include <string>

#include "server/store/store.h"

namespace hqserver {

// Made-up players for demonstrations, the browser test and the measurements: registrations,
// A/B groups, progress through the levels, sessions with ad impressions, attributions and
// device-quality reports, written in one transaction. Deterministic for a given seed.
struct DemoDataOptions {
  int64_t gameId = 1;
  std::string gameName = "Deep Haul";
  std::string secret = "demo-secret-key";
  int64_t players = 5000;
  int levels = 12;
  int64_t firstDay = 20800;  // days since 1970 of the first registrations
  int days = 30;
  uint64_t seed = 7;
};

struct DemoDataCounts {
  int64_t players = 0, progressRecords = 0, sessions = 0, impressions = 0, performanceReports = 0;
};

DemoDataCounts SeedDemoData(Store& store, const DemoDataOptions& options);

}  // namespace hqserver
