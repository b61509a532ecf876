#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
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

// Connection failures, lack of resources, shutdowns, serialization failures and deadlocks may
// heal by themselves; everything else is a fault of ours.
bool IsTransientState(const std::string& state) {
  if (state.size() < 2) return false;
  std::string cls = state.substr(0, 2);
  // 25006: a write on a node that is (now) a standby: the primary moved, a new connection finds it.
  return cls == "08" || cls == "40" || cls == "53" || cls == "57" || cls == "58" || state == "25006";
}

// The node this connection reached may be gone or no longer the primary: every pooled
// connection is suspect, since they all went to the same node.
bool MeansNodeChanged(const std::string& state) {
  return state.rfind("08", 0) == 0 || state.rfind("57P", 0) == 0 || state == "25006";
}

bool HasKeyword(const std::string& conninfo, const char* keyword) {
  PQconninfoOption* parsed = PQconninfoParse(conninfo.c_str(), nullptr);
  if (!parsed) return false;
  bool found = false;
  for (PQconninfoOption* o = parsed; o->keyword; ++o) {
    if (std::string(o->keyword) == keyword && o->val && *o->val) found = true;
  }
  PQconninfoFree(parsed);
  return found;
}

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// A statement that failed: its SQLSTATE, and whether the connection went with it.
class PgError : public std::runtime_error {
 public:
  PgError(const std::string& message, std::string state, bool broken)
      : std::runtime_error(message), state_(std::move(state)), broken_(broken) {}
  const std::string& State() const { return state_; }
  bool Broken() const { return broken_; }

 private:
  std::string state_;
  bool broken_;
};

// libpq is used directly: every result it hands out is owned here from the moment it exists,
// also when the connection breaks while the statement runs.
struct PgConn {
  PGconn* conn = nullptr;
  uint64_t epoch = 0;  // the pool's epoch when it was opened
  std::unordered_map<std::string, std::string> prepared;  // sql -> statement name
  ~PgConn() {
    if (conn) PQfinish(conn);
  }
  bool Ok() const { return conn && PQstatus(conn) == CONNECTION_OK; }

  // Owns `raw` and throws when it is not a success.
  Result Check(PGresult* raw, const char* what) {
    Result r(raw, &PQclear);
    ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return r;
    std::string state;
    if (r) {
      const char* s = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
      if (s) state = s;
    }
    const char* message = r ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn);
    std::string text = message && *message ? message : what;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    throw PgError(text, state, !Ok());
  }

  Result Exec(const std::string& sql) { return Check(PQexec(conn, sql.c_str()), "statement failed"); }
};

class PgTx final : public Tx {
 public:
  explicit PgTx(PgConn& c) : c_(c) {}

  Rows Query(std::string_view sql, std::initializer_list<Param> params) override {
    Result r = Run(sql, params);
    int n = PQntuples(r.get()), cols = PQnfields(r.get());
    Rows rows;
    rows.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      Row row(static_cast<size_t>(cols));
      for (int k = 0; k < cols; ++k) {
        if (!PQgetisnull(r.get(), i, k)) {
          row[static_cast<size_t>(k)] =
              Field(std::string(PQgetvalue(r.get(), i, k), static_cast<size_t>(PQgetlength(r.get(), i, k))));
        }
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  int64_t Exec(std::string_view sql, std::initializer_list<Param> params) override {
    Result r = Run(sql, params);
    const char* affected = PQcmdTuples(r.get());
    return affected && *affected ? std::strtoll(affected, nullptr, 10) : 0;
  }

  void Script(const std::string& sql) override { c_.Exec(sql); }

 private:
  Result Run(std::string_view sql, std::initializer_list<Param> params) {
    std::string key(sql);
    auto it = c_.prepared.find(key);
    if (it == c_.prepared.end()) {
      std::string name = "s" + std::to_string(c_.prepared.size());
      c_.Check(PQprepare(c_.conn, name.c_str(), key.c_str(), 0, nullptr), "prepare failed");
      it = c_.prepared.emplace(key, name).first;
    }
    std::vector<std::string> storage;
    storage.reserve(params.size());
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const Param& p : params) {
      switch (p.kind()) {
        case Param::Kind::Null: storage.emplace_back(); break;
        case Param::Kind::Int: storage.push_back(std::to_string(p.Int())); break;
        case Param::Kind::Real: {
          char buf[40];
          std::snprintf(buf, sizeof buf, "%.17g", p.Real());
          storage.emplace_back(buf);
          break;
        }
        case Param::Kind::Text: storage.emplace_back(p.Text()); break;
      }
    }
    size_t i = 0;
    for (const Param& p : params) {
      values.push_back(p.kind() == Param::Kind::Null ? nullptr : storage[i].c_str());
      ++i;
    }
    return c_.Check(PQexecPrepared(c_.conn, it->second.c_str(), static_cast<int>(values.size()), values.data(),
                                   nullptr, nullptr, 0),
                    "statement failed");
  }

  PgConn& c_;
};

// Set while this thread brings the schema up to date (Migrate runs its own transactions).
thread_local bool tMigrating = false;

class PgDb final : public Database {
 public:
  explicit PgDb(const DatabaseOptions& o) : options_(o) {
    for (char ch : o.pgSchema) {
      if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_')) {
        throw std::invalid_argument("PostgreSQL schema name must be [a-z0-9_]+");
      }
    }
    // A connection string that cannot work is reported at start; a database that is down is not
    // a reason not to start: requests are answered "retry" until it is reachable.
    char* error = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(o.pgConnection.c_str(), &error);
    if (error) PQfreemem(error);
    if (!parsed) throw std::invalid_argument("the PostgreSQL connection string is not valid");
    PQconninfoFree(parsed);
    conninfo_ = WithDefaults(o.pgConnection, o.readOnly);
    schemaReady_ = !o.migrate;
    try {
      EnsureSchema();
      Release(Connect());
    } catch (const StoreUnavailable&) {
      std::fprintf(stderr, "PostgreSQL is not reachable yet: requests are answered 503 until it is\n");
    }
    // A lane per two connections (measured best on the benchmark: fewer lanes leave requests
    // queued while a commit waits for the disk, more share fewer requests per commit). Their
    // number divides the roll-ups' 16 rows per counter, so two lanes never write the same row.
    size_t lanes = 1;
    int wanted = std::clamp(o.lanes > 0 ? o.lanes : o.poolSize / 2, 1, 16);
    while (lanes * 2 <= static_cast<size_t>(wanted)) lanes *= 2;
    for (size_t i = 0; i < lanes; ++i) lanes_.push_back(std::make_unique<Lane>());
    for (auto& lane : lanes_) lane->thread = std::thread([this, l = lane.get()] { LaneLoop(*l); });
  }

  bool IsPostgres() const override { return true; }

  ~PgDb() override {
    for (auto& lane : lanes_) lane->queue.Stop();
    for (auto& lane : lanes_) lane->thread.join();
  }

  void Run(const std::function<void(Tx&)>& fn) override {
    EnsureSchema();
    std::unique_ptr<PgConn> c = Acquire();
    try {
      c->Exec("BEGIN");
      PgTx tx(*c);
      fn(tx);
      c->Exec("COMMIT");
    } catch (...) {
      std::exception_ptr e = Settle(std::move(c));
      std::rethrow_exception(e);
    }
    Release(std::move(c));
  }

  void RunGrouped(int64_t key, const std::function<void(Tx&)>& fn) override {
    // Group commit: a durable commit waits for the log to reach the disk, and holds the rows it
    // wrote locked until then. Writes of one player go to one lane; each lane runs what has
    // queued up meanwhile in one transaction, so many requests share one commit.
    auto job = std::make_shared<StoreJob>();
    job->key = key;
    job->fn = &fn;
    Lane& lane = *lanes_[static_cast<uint64_t>(key) % lanes_.size()];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.acquireTimeoutMs);
    lane.queue.SubmitAndWait(job, deadline);
  }

  void SubmitGrouped(int64_t key, std::function<void(Tx&)> fn, std::function<void(std::exception_ptr)> done,
                     SharedWrite together) override {
    Lane& lane = *lanes_[static_cast<uint64_t>(key) % lanes_.size()];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.acquireTimeoutMs);
    lane.queue.Submit(MakeAsyncJob(key, std::move(fn), std::move(done), deadline, std::move(together)));
  }

 private:
  static constexpr size_t kMaxQueue = 20000;
  struct Lane {
    JobQueue queue{kMaxQueue};
    std::thread thread;
  };
  static constexpr size_t kMaxBatch = 256;

  // After a failed transaction on `c`: the connection back to the pool (rolled back), or
  // dropped when it is lost, and the failure as the caller should see it.
  std::exception_ptr Settle(std::unique_ptr<PgConn> c) {
    std::exception_ptr original = std::current_exception();
    bool keep = c && c->Ok() && PQtransactionStatus(c->conn) != PQTRANS_UNKNOWN;
    try {
      std::rethrow_exception(original);
    } catch (const PgError& e) {
      if (e.Broken() || MeansNodeChanged(e.State())) {
        // A failover (or the node going away): the other pooled connections lead to the same
        // node, which may be a standby by now and answer reads from the past. All of them go.
        keep = false;
        epoch_.fetch_add(1, std::memory_order_acq_rel);
      }
    } catch (...) {
    }
    if (keep && PQtransactionStatus(c->conn) != PQTRANS_IDLE) {
      try {
        c->Exec("ROLLBACK");
      } catch (const std::exception&) {
        keep = false;
      }
    }
    if (keep) {
      Release(std::move(c));
    } else {
      c.reset();
      Drop();
    }
    try {
      std::rethrow_exception(original);
    } catch (const PgError& e) {
      if (e.Broken()) {
        return std::make_exception_ptr(StoreUnavailable(std::string("PostgreSQL connection lost: ") + e.what()));
      }
      if (IsTransientState(e.State())) {
        return std::make_exception_ptr(StoreUnavailable(std::string("PostgreSQL: ") + e.what()));
      }
      return std::make_exception_ptr(std::runtime_error(std::string("PostgreSQL: ") + e.what()));
    } catch (...) {
      return std::current_exception();
    }
  }

  // Brings the schema up to date once the database can be reached (the store opened for the
  // service; a reader opened beside it does not migrate).
  void EnsureSchema() {
    if (schemaReady_.load(std::memory_order_acquire) || tMigrating) return;
    std::lock_guard lock(schemaMutex_);
    if (schemaReady_.load()) return;
    tMigrating = true;
    try {
      Migrate(*this);
    } catch (...) {
      tMigrating = false;
      throw;
    }
    tMigrating = false;
    schemaReady_.store(true, std::memory_order_release);
  }

  void LaneLoop(Lane& lane) {
    for (;;) {
      JobBatch batch = lane.queue.Take(kMaxBatch);
      if (batch.empty()) return;  // stopping, and nothing left to run
      RunBatch(batch);
      for (auto& j : batch) j->Finish();
    }
  }

  void RunBatch(JobBatch& batch) {
    const GroupedWrite* kind = batch[0]->together.kind;
    bool oneStatement = kind && std::all_of(batch.begin(), batch.end(), [&](const auto& j) {
                          return j->together.kind == kind;
                        });
    if (!oneStatement && batch.size() == 1) {
      RunAlone(*batch[0]);
      return;
    }
    // Rows are locked in the order of their players in every batch (and every server), so two
    // batches never wait for each other in a circle.
    std::stable_sort(batch.begin(), batch.end(), [](const auto& a, const auto& b) { return a->key < b->key; });
    std::unique_ptr<PgConn> c;
    try {
      EnsureSchema();
      c = Acquire();
    } catch (...) {
      for (auto& j : batch) j->error = std::current_exception();
      return;
    }
    if (oneStatement) return RunAsOneStatement(*kind, batch, std::move(c));
    bool jobFailed = false;
    try {
      c->Exec("BEGIN");
      PgTx tx(*c);
      for (auto& j : batch) {
        try {
          (*j->fn)(tx);
        } catch (...) {
          jobFailed = true;
          throw;
        }
      }
      c->Exec("COMMIT");
    } catch (...) {
      std::exception_ptr e = Settle(std::move(c));
      if (jobFailed) {
        // One request failed, and with it the shared transaction, before anything was committed:
        // each request again in a transaction of its own, so only the failing one fails.
        for (auto& j : batch) RunAlone(*j);
      } else {
        for (auto& j : batch) j->error = e;
      }
      return;
    }
    Release(std::move(c));
  }

  // A batch that is all of one kind written by one statement: run without a transaction around
  // it (the statement commits by itself), a single round trip to the server.
  void RunAsOneStatement(const GroupedWrite& kind, JobBatch& batch, std::unique_ptr<PgConn> c) {
    std::vector<void*> items;
    for (auto& j : batch) items.push_back(j->together.item.get());
    try {
      PgTx tx(*c);
      kind.RunAll(tx, items);
    } catch (const PgError& e) {
      bool broken = e.Broken();
      std::exception_ptr error = Settle(std::move(c));
      if (!broken) {
        // The statement was refused and changed nothing: each write again on its own, so only a
        // failing one fails.
        for (auto& j : batch) RunAlone(*j);
        return;
      }
      // Whether the statement committed is not known: no write runs again.
      for (auto& j : batch) j->error = error;
      return;
    } catch (...) {
      // Whether the statement committed is not known: no write runs again.
      std::exception_ptr e = Settle(std::move(c));
      for (auto& j : batch) j->error = e;
      return;
    }
    Release(std::move(c));
  }

  void RunAlone(StoreJob& j) {
    try {
      Run(*j.fn);
    } catch (...) {
      j.error = std::current_exception();
    }
  }

  std::unique_ptr<PgConn> Connect() {
    auto c = std::make_unique<PgConn>();
    // A database host that does not answer must not hold a thread for long; a time-out given in
    // the connection string wins (of a keyword given twice, the last counts).
    c->epoch = epoch_.load(std::memory_order_acquire);
    c->conn = PQconnectdb(conninfo_.c_str());
    // The message may echo parts of the connection string; keep it out of answers and logs.
    if (!c->Ok()) throw StoreUnavailable("cannot connect to PostgreSQL");
    PQsetNoticeProcessor(c->conn, [](void*, const char*) {}, nullptr);  // "already exists, skipping" and the like
    try {
      if (!options_.pgSchema.empty()) {
        // A reader may be on a standby, where nothing can be created.
        if (!options_.readOnly) c->Exec("CREATE SCHEMA IF NOT EXISTS " + options_.pgSchema);
        c->Exec("SET search_path TO " + options_.pgSchema);
      }
      if (options_.readOnly) c->Exec("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
    } catch (const PgError& e) {
      if (e.Broken() || IsTransientState(e.State())) throw StoreUnavailable("cannot connect to PostgreSQL");
      throw std::runtime_error(std::string("PostgreSQL: ") + e.what());
    }
    return c;
  }

  // Defaults for what the connection string leaves out (of a keyword given twice the last
  // counts, so they go first). A node that vanishes without closing its connections (its machine
  // lost, not just its process) must be noticed within seconds, not after the system's TCP
  // time-outs of many minutes; a writer must reach the node that takes writes, whichever of the
  // listed hosts that is now.
  static std::string WithDefaults(const std::string& given, bool readOnly) {
    if (given.rfind("postgres", 0) == 0) return given;  // a URI: taken as it is
    std::string defaults = "connect_timeout=3 keepalives=1 keepalives_idle=5 keepalives_interval=2 "
                           "keepalives_count=2 tcp_user_timeout=9000 ";
    if (!readOnly && !HasKeyword(given, "target_session_attrs")) defaults += "target_session_attrs=read-write ";
    return defaults + given;
  }

  std::unique_ptr<PgConn> Acquire() {
    std::unique_lock lock(mutex_);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.acquireTimeoutMs);
    // Connections opened before the last failover lead to the old node.
    uint64_t epoch = epoch_.load(std::memory_order_acquire);
    std::vector<std::unique_ptr<PgConn>> stale;
    for (auto it = free_.begin(); it != free_.end();) {
      if ((*it)->epoch != epoch) {
        stale.push_back(std::move(*it));
        it = free_.erase(it);
        if (open_ > 0) --open_;
      } else {
        ++it;
      }
    }
    if (!stale.empty()) {
      lock.unlock();
      stale.clear();  // closed outside the lock
      lock.lock();
    }
    while (free_.empty() && open_ >= options_.poolSize) {
      if (cv_.wait_until(lock, deadline) == std::cv_status::timeout && free_.empty() && open_ >= options_.poolSize) {
        throw StoreUnavailable("storage overloaded");
      }
    }
    if (!free_.empty()) {
      auto c = std::move(free_.back());
      free_.pop_back();
      return c;
    }
    ++open_;
    lock.unlock();
    try {
      return Connect();
    } catch (...) {
      Drop();
      throw;
    }
  }

  void Release(std::unique_ptr<PgConn> c) {
    std::lock_guard lock(mutex_);
    if (open_ == 0) ++open_;  // the probe connection of the constructor
    free_.push_back(std::move(c));
    cv_.notify_one();
  }

  void Drop() {
    std::lock_guard lock(mutex_);
    if (open_ > 0) --open_;
    cv_.notify_one();
  }

  DatabaseOptions options_;
  std::string conninfo_;
  std::atomic<uint64_t> epoch_{0};
  std::atomic<bool> schemaReady_{true};
  std::mutex schemaMutex_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<PgConn>> free_;
  int open_ = 0;
  std::vector<std::unique_ptr<Lane>> lanes_;
};

}  // namespace

std::unique_ptr<Database> OpenPostgres(const DatabaseOptions& options) { return std::make_unique<PgDb>(options); }

}  // namespace hqserver
