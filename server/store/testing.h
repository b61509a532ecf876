#pragma once

#include <memory>
#include <string>

#include "server/store/db.h"

namespace hqserver::testing {

// A throw-away store for one test: a SQLite file in a fresh temporary folder, or a PostgreSQL
// schema of its own (on the server named by HQ_TEST_PG) so parallel test programs never meet.
class TempStore {
 public:
  explicit TempStore(const std::string& backend);
  ~TempStore();
  TempStore(const TempStore&) = delete;
  TempStore& operator=(const TempStore&) = delete;

  // False when the backend is PostgreSQL and HQ_TEST_PG is not set.
  bool Available() const { return available_; }
  const DatabaseOptions& Options() const { return options_; }
  const std::string& Folder() const { return folder_; }

 private:
  bool available_ = true;
  std::string folder_;
  DatabaseOptions options_;
};

// The backend names for INSTANTIATE_TEST_SUITE_P.
inline const std::string kBackends[] = {"sqlite", "postgres"};

}  // namespace hqserver::testing

// Skips the test when its backend is not available here.
#define HQ_REQUIRE_BACKEND(store) \
  do {                            \
    if (!(store).Available()) GTEST_SKIP() << "HQ_TEST_PG is not set"; \
  } while (0)
