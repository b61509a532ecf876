#include "server/store/testing.h"

#include <gtest/gtest.h>
#include <pqxx/pqxx>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace hqserver::testing {

TempStore::TempStore(const std::string& backend) {
  static std::atomic<int> counter{0};
  std::string tmpl = (std::filesystem::temp_directory_path() / "hqtest-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = tmpl;
  options_.busyTimeoutMs = 50;
  options_.acquireTimeoutMs = 500;
  if (backend == "postgres") {
    const char* pg = std::getenv("HQ_TEST_PG");
    if (pg == nullptr || *pg == '\0') {
      available_ = false;
      return;
    }
    std::random_device rd;
    options_.pgConnection = pg;
    options_.pgSchema = "t_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
                        std::to_string(rd() % 100000);
    options_.poolSize = 4;
  } else {
    options_.sqlitePath = folder_ + "/hq.sqlite";
  }
}

TempStore::~TempStore() {
  if (!options_.pgSchema.empty()) {
    try {
      pqxx::connection c(options_.pgConnection);
      pqxx::nontransaction n(c);
      n.exec("DROP SCHEMA IF EXISTS " + options_.pgSchema + " CASCADE");
    } catch (const std::exception&) {
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

}  // namespace hqserver::testing
