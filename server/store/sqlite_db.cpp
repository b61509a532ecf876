#include <fcntl.h>
#include <pthread.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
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

// What one of the store's threads hands to the next: pushed one by one, taken all at once.
template <typename T>
class Handoff {
 public:
  void Push(T item) {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(item));
    }
    cv_.notify_one();
  }
  // Everything pushed so far, waiting (spinning for `spin` first) for something; empty once
  // stopped and emptied.
  std::vector<T> TakeAll(std::chrono::microseconds spin) {
    std::unique_lock lock(mutex_);
    AwaitSpinning(lock, cv_, spin, [&] { return stopping_ || !items_.empty(); });
    std::vector<T> items;
    items.swap(items_);
    return items;
  }
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    cv_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<T> items_;
  bool stopping_ = false;
};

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
    // An answered write survives a power cut, not only a crash of the process: each commit's log
    // is synced before its requests are answered, as synchronous=FULL would inside the commit.
    // The sync is done here, on a thread of its own, so the writer runs the next batch while the
    // disk takes the last one: the log is synced once for every batch committed meanwhile.
    // NORMAL keeps the file consistent on its own (checkpoints sync the log and the file).
    Rows mode = Query("PRAGMA journal_mode=WAL", {});
    ownSync_ = !mode.empty() && mode[0][0].Text() == "wal";
    if (const char* file = sqlite3_db_filename(db_, "main"); ownSync_ && file && *file) {
      walPath_ = sqlite3_filename_wal(file);
    } else {
      ownSync_ = false;
    }
    Script(ownSync_ ? "PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF;"
                    : "PRAGMA synchronous=FULL; PRAGMA foreign_keys=OFF;");
    // The writer checkpoints the log into the file once it holds this many pages, every request
    // waiting meanwhile. Delivery keys land on pages all over the key table, so a checkpoint of
    // SQLite's default 1,000 pages writes nearly a page per key stored; a longer log (32 MiB at
    // 4 KiB pages) writes each hot page once for many commits. 8,000 measured best of 1,000 to
    // 16,000 (with keys half as fast again as 1,000; without them alike until 16,000).
    Script("PRAGMA wal_autocheckpoint=" + std::to_string(kCheckpointPages));
    // The writer's pages stay in its own cache between commits (it is the only writer, so SQLite
    // keeps them): SQLite's default 2 MiB holds less than the indexes of the delivery keys and the
    // progress rows of a day's players, and every page missed is a read from the kernel. Sorts and
    // temporary indexes of a statement stay in memory rather than in a temporary file.
    Script("PRAGMA cache_size=-65536; PRAGMA temp_store=MEMORY;");
    writer_ = std::thread([this] { WriterLoop(); });
    syncer_ = std::thread([this] { SyncLoop(); });
    notifier_ = std::thread([this] { NotifierLoop(); });
  }

  ~SqliteDb() override {
    // A read-only connection has none of the writer's threads.
    queue_.Stop();
    if (writer_.joinable()) writer_.join();
    committed_.Stop();
    if (syncer_.joinable()) syncer_.join();
    synced_.Stop();
    if (notifier_.joinable()) notifier_.join();
    if (walFd_ >= 0) close(walFd_);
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

  // The writer runs each write's own function: statements cost SQLite no round trip.
  void SubmitGrouped(int64_t key, std::function<void(Tx&)> fn, std::function<void(std::exception_ptr)> done,
                     SharedWrite) override {
    if (readOnly_) return Database::SubmitGrouped(key, std::move(fn), std::move(done));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(acquireTimeout_);
    queue_.Submit(MakeAsyncJob(key, std::move(fn), std::move(done), deadline));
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
  static constexpr int kCheckpointPages = 8000;
  // The writer, the syncer and the notifier each hand work to the next: each spins this long
  // for more before it sleeps.
  static constexpr std::chrono::microseconds kSpin{200};

  // A batch run by the writer, waiting for its log to reach the disk.
  struct Committed {
    JobBatch jobs;
    bool wrote = false;  // committed with changes: the log must be synced before answering
  };

  void WriterLoop() {
    pthread_setname_np(pthread_self(), "hq-sqlite-write");
    for (;;) {
      Committed c;
      c.jobs = queue_.Take(kMaxBatch);
      if (c.jobs.empty()) return;  // stopping, and nothing left to run
      c.wrote = RunBatch(c.jobs);
      committed_.Push(std::move(c));
    }
  }

  // Takes every batch committed since the last sync, syncs the log once for all of them and
  // answers their callers. A batch that changed nothing waits its turn too: what it read may
  // be the unsynced work of the batch before it.
  void SyncLoop() {
    pthread_setname_np(pthread_self(), "hq-sqlite-sync");
    for (;;) {
      std::vector<Committed> batches = committed_.TakeAll(kSpin);
      if (batches.empty()) return;
      bool wrote = std::any_of(batches.begin(), batches.end(), [](const Committed& c) { return c.wrote; });
      std::exception_ptr failed;
      if (wrote && ownSync_) failed = SyncLog();
      if (failed) {
        for (auto& c : batches)
          for (auto& j : c.jobs)
            if (c.wrote && !j->error) j->error = failed;
      }
      // Waking the callers is left to another thread, so the next sync starts at once.
      for (auto& c : batches) synced_.Push(std::move(c.jobs));
    }
  }

  void NotifierLoop() {
    pthread_setname_np(pthread_self(), "hq-sqlite-reply");
    for (;;) {
      std::vector<JobBatch> batches = synced_.TakeAll(kSpin);
      if (batches.empty()) return;
      for (auto& batch : batches)
        for (auto& j : batch) j->Finish();
    }
  }

  // fdatasync of the write-ahead log: the file written through SQLite's own descriptor, synced
  // through ours (a sync covers the file, whichever descriptor wrote it). SQLite keeps the log
  // while its connection is open. Nothing here asks for the log's times (no stat): on this
  // kernel a file whose times were asked for gets finer ones on its next write, and a sync then
  // writes the file's metadata as well, doubling its cost.
  std::exception_ptr SyncLog() {
    if (walFd_ < 0) walFd_ = open(walPath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (walFd_ >= 0 && fdatasync(walFd_) == 0) return nullptr;
    // Not known to be on the disk: the callers must retry (a retry with its key stores nothing twice).
    std::string why = std::strerror(errno);
    return std::make_exception_ptr(StoreUnavailable("storage sync failed: " + why));
  }

  // Runs the jobs in one transaction, so one failure does not undo the others (see RunWhole),
  // and commits at once: the syncer syncs whatever was committed while its
  // last sync ran, so committing the next batch overlaps that sync. True when it committed
  // changes.
  bool RunBatch(JobBatch& batch) {
    int64_t changesBefore = sqlite3_total_changes64(db_);
    try {
      Exec("BEGIN IMMEDIATE");
    } catch (...) {
      for (auto& j : batch) j->error = std::current_exception();
      return false;
    }
    if (!RunWhole(batch)) {
      // One write failed: nothing of the attempt is kept, and the writes run again, each in a
      // savepoint of its own, so only the failing one fails.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      for (auto& j : batch) j->error = nullptr;
      try {
        Exec("BEGIN IMMEDIATE");
      } catch (...) {
        for (auto& j : batch) j->error = std::current_exception();
        return false;
      }
      RunJobs(batch);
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
      return false;
    }
    return sqlite3_total_changes64(db_) != changesBefore;
  }

  // A batch of writes handed over without waiting (which may run more than once) runs first
  // without a savepoint per write: two statements fewer a write, a fifth of a progress report's.
  // False, leaving the transaction to be rolled back, when one of them failed. A batch with a
  // write that someone waits for runs its writes in savepoints straight away, since such a
  // write runs once.
  bool RunWhole(JobBatch& batch) {
    if (batch.size() < 2 || !std::all_of(batch.begin(), batch.end(), [](const auto& j) { return bool(j->done); })) {
      RunJobs(batch);
      return true;
    }
    for (auto& j : batch) {
      try {
        (*j->fn)(*this);
      } catch (...) {
        return false;
      }
      if (sqlite3_get_autocommit(db_)) return false;
    }
    return true;
  }

  void RunJobs(const JobBatch& batch) {
    for (auto& job : batch) {
      StoreJob& j = *job;
      try {
        Exec("SAVEPOINT job");
      } catch (...) {
        j.error = std::current_exception();
        continue;
      }
      try {
        (*j.fn)(*this);
        Exec("RELEASE job");
      } catch (...) {
        j.error = std::current_exception();
        sqlite3_exec(db_, "ROLLBACK TO job; RELEASE job", nullptr, nullptr, nullptr);
      }
      if (sqlite3_get_autocommit(db_)) return;  // SQLite gave up the transaction (I/O error, full disk)
    }
  }

  // The statements come as string literals, so the text's address finds its statement without
  // hashing the whole text every time (that hash and its compare were a twentieth of the writer's
  // time); a text at a known address is still compared, as the address may be another text's now.
  Statement& Prepare(std::string_view sql) {
    auto hit = byAddress_.find(sql.data());
    if (hit != byAddress_.end() && hit->second->first == sql) return hit->second->second;
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
      byAddress_[sql.data()] = &*it;
      return it->second;
    }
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
    auto& entry = *cache_.emplace(std::string(sql), s).first;
    byAddress_[sql.data()] = &entry;
    return entry.second;
  }

  sqlite3_stmt* Bind(std::string_view sql, std::initializer_list<Param> params) {
    Statement& s = Prepare(sql);
    // Every parameter is bound below, so the last call's values need no clearing; texts are bound
    // in place, as they outlive the statement's steps (each call resets it before returning).
    sqlite3_reset(s.stmt);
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
                                 SQLITE_STATIC);
          break;
      }
      if (rc != SQLITE_OK) Fail(db_, rc, "bind");
    }
    return s.stmt;
  }

  // An integer stays one: most columns the writes read are counts and ids, and turning each into
  // text to parse it back was a tenth of the writer's time.
  static Field ColumnField(sqlite3_stmt* stmt, int c) {
    switch (sqlite3_column_type(stmt, c)) {
      case SQLITE_NULL: return Field();
      case SQLITE_INTEGER: return Field(static_cast<int64_t>(sqlite3_column_int64(stmt, c)));
      default: {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        return Field(std::string(t, sqlite3_column_bytes(stmt, c)));
      }
    }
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
      for (int c = 0; c < n; ++c) row[c] = ColumnField(stmt, c);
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
        for (int c = 0; c < n; ++c) row[c] = ColumnField(stmt, c);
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
  JobQueue queue_{kMaxQueue, kSpin};
  bool ownSync_ = false;  // the log is synced by SyncLog, not by SQLite inside each commit
  std::string walPath_;
  int walFd_ = -1;  // used by the syncer thread only
  Handoff<Committed> committed_;  // writer -> syncer
  Handoff<JobBatch> synced_;      // syncer -> notifier
  std::thread writer_, syncer_, notifier_;
  std::unordered_map<std::string, Statement, Hash, std::equal_to<>> cache_;
  std::unordered_map<const char*, std::pair<const std::string, Statement>*> byAddress_;
};

}  // namespace

std::unique_ptr<Database> OpenSqlite(const DatabaseOptions& options) {
  // SQLite counts every allocation under one process-wide lock unless told not to before its
  // first use; nothing here reads those counts. Once SQLite is in use the call is refused, harmlessly.
  static const int kNoMemoryCounts = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)kNoMemoryCounts;
  return std::make_unique<SqliteDb>(options);
}

}  // namespace hqserver
