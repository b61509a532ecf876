#include <pthread.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/store/db.h"
#include "server/store/job_queue.h"

namespace hqserver {
namespace {

bool IsTransient(int code) {
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_PROTOCOL:
      return true;
    default:
      return false;
  }
}

[[noreturn]] void Fail(sqlite3* db, int code, const std::string& what) {
  std::string msg = what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
  if (IsTransient(code)) throw StoreUnavailable(msg);
  throw std::runtime_error(msg);
}

struct Statement {
  sqlite3_stmt* stmt = nullptr;
  std::vector<int> paramOf;  // bind index (1-based) -> position in the call's parameter list
};

class SqliteDb final : public Database, private Tx {
 public:
  explicit SqliteDb(const DatabaseOptions& o) : acquireTimeout_(o.acquireTimeoutMs), readOnly_(o.readOnly) {
    int flags = o.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(o.sqlitePath.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      std::string msg = "cannot open the SQLite store: " + std::string(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
      sqlite3_close(db_);
      db_ = nullptr;
      throw StoreUnavailable(msg);
    }
    sqlite3_busy_timeout(db_, o.busyTimeoutMs);
    if (readOnly_) {
      // Read-outs walk much of the file: map it rather than read it page by page into a small cache.
      Script("PRAGMA query_only=1; PRAGMA mmap_size=1073741824; PRAGMA cache_size=-65536;");
      return;
    }
    // FULL: an answered write survives a power cut, not only a crash of the process. The group
    // commit shares each sync among every request of its batch.
    Script("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=OFF;");
    writer_ = std::thread([this] { WriterLoop(); });
    notifier_ = std::thread([this] { NotifierLoop(); });
  }

  ~SqliteDb() override {
    // A read-only connection has no writer or notifier thread.
    queue_.Stop();
    if (writer_.joinable()) writer_.join();
    {
      std::lock_guard lock(doneMutex_);
      notifierStopping_ = true;
    }
    doneCv_.notify_one();
    if (notifier_.joinable()) notifier_.join();
    for (auto& [sql, s] : cache_) sqlite3_finalize(s.stmt);
    sqlite3_close(db_);
  }

  bool IsPostgres() const override { return false; }

  void Run(const std::function<void(Tx&)>& fn) override {
    if (readOnly_) return RunRead(fn);
    // Group commit: SQLite has one writer, and a commit costs far more than the statements of a
    // typical request. One thread owns the connection and runs every queued request in one
    // transaction, each inside a savepoint so one failure does not undo the others; a request
    // returns only once its batch is committed.
    auto job = std::make_shared<StoreJob>();
    job->fn = &fn;
    queue_.SubmitAndWait(job, std::chrono::steady_clock::now() + std::chrono::milliseconds(acquireTimeout_));
  }

 private:
  // One read transaction at a time on this connection: a snapshot that never waits for the writer.
  void RunRead(const std::function<void(Tx&)>& fn) {
    std::unique_lock lock(readMutex_, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::milliseconds(acquireTimeout_))) throw StoreUnavailable("storage overloaded");
    Exec("BEGIN");
    try {
      fn(*this);
      Exec("COMMIT");
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  static constexpr size_t kMaxQueue = 20000;
  static constexpr size_t kMaxBatch = 512;

  void WriterLoop() {
    pthread_setname_np(pthread_self(), "hq-sqlite-write");
    for (;;) {
      JobBatch batch = queue_.Take(kMaxBatch);
      if (batch.empty()) return;  // stopping, and nothing left to run
      RunBatch(batch);
      // Waking the batch's callers is left to another thread, so the next batch starts at once.
      {
        std::lock_guard lock(doneMutex_);
        finished_.push_back(std::move(batch));
      }
      doneCv_.notify_one();
    }
  }

  void NotifierLoop() {
    for (;;) {
      std::vector<JobBatch> batches;
      {
        std::unique_lock lock(doneMutex_);
        doneCv_.wait(lock, [&] { return notifierStopping_ || !finished_.empty(); });
        if (finished_.empty()) return;
        batches.swap(finished_);
      }
      for (auto& batch : batches)
        for (auto& j : batch) j->Finish();
    }
  }

  void RunBatch(const JobBatch& batch) {
    try {
      Exec("BEGIN IMMEDIATE");
    } catch (...) {
      for (auto& j : batch) j->error = std::current_exception();
      return;
    }
    for (auto& j : batch) {
      try {
        Exec("SAVEPOINT job");
      } catch (...) {
        j->error = std::current_exception();
        continue;
      }
      try {
        (*j->fn)(*this);
        Exec("RELEASE job");
      } catch (...) {
        j->error = std::current_exception();
        sqlite3_exec(db_, "ROLLBACK TO job; RELEASE job", nullptr, nullptr, nullptr);
      }
      if (sqlite3_get_autocommit(db_)) break;  // SQLite gave up the transaction (I/O error, full disk)
    }
    bool committed = false;
    if (!sqlite3_get_autocommit(db_)) {
      try {
        Exec("COMMIT");
        committed = true;
      } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      }
    }
    if (!committed) {
      // Nothing of the batch was kept: every request must be retried.
      for (auto& j : batch) {
        if (!j->error) j->error = std::make_exception_ptr(StoreUnavailable("storage write failed"));
      }
    }
  }

  Statement& Prepare(std::string_view sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) return it->second;
    Statement s;
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                &s.stmt, nullptr);
    if (rc != SQLITE_OK) Fail(db_, rc, "prepare");
    int n = sqlite3_bind_parameter_count(s.stmt);
    s.paramOf.assign(n + 1, -1);
    for (int i = 1; i <= n; ++i) {
      const char* name = sqlite3_bind_parameter_name(s.stmt, i);
      if (name && name[0] == '$') s.paramOf[i] = std::atoi(name + 1) - 1;
    }
    return cache_.emplace(std::string(sql), s).first->second;
  }

  sqlite3_stmt* Bind(std::string_view sql, std::initializer_list<Param> params) {
    Statement& s = Prepare(sql);
    sqlite3_reset(s.stmt);
    sqlite3_clear_bindings(s.stmt);
    const Param* p = params.begin();
    for (size_t i = 1; i < s.paramOf.size(); ++i) {
      int pos = s.paramOf[i];
      if (pos < 0 || pos >= static_cast<int>(params.size())) throw std::logic_error("statement parameter missing");
      const Param& v = p[pos];
      int rc = SQLITE_OK;
      switch (v.kind()) {
        case Param::Kind::Null: rc = sqlite3_bind_null(s.stmt, static_cast<int>(i)); break;
        case Param::Kind::Int: rc = sqlite3_bind_int64(s.stmt, static_cast<int>(i), v.Int()); break;
        case Param::Kind::Real: rc = sqlite3_bind_double(s.stmt, static_cast<int>(i), v.Real()); break;
        case Param::Kind::Text:
          rc = sqlite3_bind_text(s.stmt, static_cast<int>(i), v.Text().data(), static_cast<int>(v.Text().size()),
                                 SQLITE_TRANSIENT);
          break;
      }
      if (rc != SQLITE_OK) Fail(db_, rc, "bind");
    }
    return s.stmt;
  }

  Rows Query(std::string_view sql, std::initializer_list<Param> params) override {
    sqlite3_stmt* stmt = Bind(sql, params);
    Rows rows;
    for (;;) {
      int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        sqlite3_reset(stmt);
        Fail(db_, rc, "query");
      }
      int n = sqlite3_column_count(stmt);
      Row row(n);
      for (int c = 0; c < n; ++c) {
        if (sqlite3_column_type(stmt, c) != SQLITE_NULL) {
          const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
          row[c] = Field(std::string(t, sqlite3_column_bytes(stmt, c)));
        }
      }
      rows.push_back(std::move(row));
    }
    sqlite3_reset(stmt);
    return rows;
  }

  void ForEachRow(std::string_view sql, std::initializer_list<Param> params,
                  const std::function<void(const Row&)>& fn) override {
    sqlite3_stmt* stmt = Bind(sql, params);
    Row row;
    try {
      for (;;) {
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) Fail(db_, rc, "query");
        int n = sqlite3_column_count(stmt);
        row.resize(n);
        for (int c = 0; c < n; ++c) {
          if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
            row[c] = Field();
          } else {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            row[c] = Field(std::string(t, sqlite3_column_bytes(stmt, c)));
          }
        }
        fn(row);
      }
    } catch (...) {
      sqlite3_reset(stmt);
      throw;
    }
    sqlite3_reset(stmt);
  }

  int64_t Exec(std::string_view sql, std::initializer_list<Param> params = {}) override {
    sqlite3_stmt* stmt = Bind(sql, params);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) Fail(db_, rc, "exec");
    return sqlite3_changes(db_);
  }

  void Script(const std::string& sql) override {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
      std::string msg = err ? err : sqlite3_errstr(rc);
      sqlite3_free(err);
      if (IsTransient(rc)) throw StoreUnavailable("script: " + msg);
      throw std::runtime_error("script: " + msg);
    }
  }

  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  sqlite3* db_ = nullptr;
  int acquireTimeout_;
  bool readOnly_ = false;
  std::timed_mutex readMutex_;
  JobQueue queue_{kMaxQueue};
  std::mutex doneMutex_;
  std::condition_variable doneCv_;
  std::vector<JobBatch> finished_;
  bool notifierStopping_ = false;
  std::thread writer_, notifier_;
  std::unordered_map<std::string, Statement, Hash, std::equal_to<>> cache_;
};

}  // namespace

std::unique_ptr<Database> OpenSqlite(const DatabaseOptions& options) { return std::make_unique<SqliteDb>(options); }

}  // namespace hqserver
