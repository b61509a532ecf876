#pragma once
// A second, independent connection to a preference store that holds its
// write lock while it lives: what another process of the game (or a backup
// tool) writing the same file looks like to the store.
#include <sqlite3.h>

#include <string>

namespace engine::testing {

class WriteLockHolder {
 public:
  explicit WriteLockHolder(const std::string& path) {
    sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE, nullptr);
    held = sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~WriteLockHolder() {
    sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(_db);
  }
  WriteLockHolder(const WriteLockHolder&) = delete;
  WriteLockHolder& operator=(const WriteLockHolder&) = delete;

  bool held = false;

 private:
  sqlite3* _db = nullptr;
};

}  // namespace engine::testing
