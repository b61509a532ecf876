#include <pqxx/pqxx>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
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
  return cls == "08" || cls == "40" || cls == "53" || cls == "57" || cls == "58";
}

struct PgConn {
  std::unique_ptr<pqxx::connection> conn;
  std::unordered_map<std::string, std::string> prepared;  // sql -> statement name
  bool broken = false;
};

class PgTx final : public Tx {
 public:
  // `w`: a transaction, or a nontransaction for a single statement that commits by itself.
  PgTx(PgConn& c, pqxx::transaction_base& w) : c_(c), w_(w) {}

  Rows Query(std::string_view sql, std::initializer_list<Param> params) override {
    pqxx::result r = Run(sql, params);
    Rows rows;
    rows.reserve(r.size());
    for (const auto& pr : r) {
      Row row(pr.size());
      for (pqxx::row::size_type i = 0; i < pr.size(); ++i) {
        if (!pr[i].is_null()) row[i] = Field(std::string(pr[i].c_str(), pr[i].size()));
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  int64_t Exec(std::string_view sql, std::initializer_list<Param> params) override {
    return static_cast<int64_t>(Run(sql, params).affected_rows());
  }

  void Script(const std::string& sql) override { w_.exec(sql); }

 private:
  pqxx::result Run(std::string_view sql, std::initializer_list<Param> params) {
    std::string key(sql);
    auto it = c_.prepared.find(key);
    if (it == c_.prepared.end()) {
      std::string name = "s" + std::to_string(c_.prepared.size());
      c_.conn->prepare(name, key);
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
    return w_.exec_prepared(it->second, pqxx::prepare::make_dynamic_params(values));
  }

  PgConn& c_;
  pqxx::transaction_base& w_;
};

class PgDb final : public Database {
 public:
  explicit PgDb(const DatabaseOptions& o) : options_(o) {
    for (char ch : o.pgSchema) {
      if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_')) {
        throw std::invalid_argument("PostgreSQL schema name must be [a-z0-9_]+");
      }
    }
    // Connect once up front so a wrong connection string is reported at start.
    auto c = Connect();
    Release(std::move(c));
    // A lane per two connections (measured best on the benchmark: fewer lanes leave requests
    // queued while a commit waits for the disk, more share fewer requests per commit).
    size_t lanes = static_cast<size_t>(std::clamp(o.poolSize / 2, 1, 16));
    for (size_t i = 0; i < lanes; ++i) lanes_.push_back(std::make_unique<Lane>());
    for (auto& lane : lanes_) lane->thread = std::thread([this, l = lane.get()] { LaneLoop(*l); });
  }

  bool IsPostgres() const override { return true; }

  ~PgDb() override {
    for (auto& lane : lanes_) lane->queue.Stop();
    for (auto& lane : lanes_) lane->thread.join();
  }

  void Run(const std::function<void(Tx&)>& fn) override {
    std::unique_ptr<PgConn> c = Acquire();
    try {
      pqxx::work w(*c->conn);
      PgTx tx(*c, w);
      fn(tx);
      w.commit();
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

  // After a failed transaction on `c`: the connection back to the pool (or dropped when it is
  // lost), and the failure as the caller should see it.
  std::exception_ptr Settle(std::unique_ptr<PgConn> c) {
    try {
      throw;
    } catch (const pqxx::broken_connection& e) {
      Drop();
      return std::make_exception_ptr(StoreUnavailable(std::string("PostgreSQL connection lost: ") + e.what()));
    } catch (const pqxx::sql_error& e) {
      bool transient = IsTransientState(e.sqlstate());
      if (!c->conn->is_open()) {
        Drop();
      } else {
        Release(std::move(c));
      }
      if (transient) return std::make_exception_ptr(StoreUnavailable(std::string("PostgreSQL: ") + e.what()));
      return std::make_exception_ptr(std::runtime_error(std::string("PostgreSQL: ") + e.what()));
    } catch (const pqxx::in_doubt_error& e) {
      Drop();
      return std::make_exception_ptr(StoreUnavailable(std::string("PostgreSQL: ") + e.what()));
    } catch (...) {
      if (c && c->conn->is_open()) {
        Release(std::move(c));
      } else {
        Drop();
      }
      return std::current_exception();
    }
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
      c = Acquire();
    } catch (...) {
      for (auto& j : batch) j->error = std::current_exception();
      return;
    }
    if (oneStatement) return RunAsOneStatement(*kind, batch, std::move(c));
    bool jobFailed = false;
    try {
      pqxx::work w(*c->conn);
      PgTx tx(*c, w);
      for (auto& j : batch) {
        try {
          (*j->fn)(tx);
        } catch (...) {
          jobFailed = true;
          throw;
        }
      }
      w.commit();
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
      pqxx::nontransaction n(*c->conn);
      PgTx tx(*c, n);
      kind.RunAll(tx, items);
    } catch (const pqxx::sql_error&) {
      // The statement was refused and changed nothing: each write again on its own, so only a
      // failing one fails.
      Settle(std::move(c));
      for (auto& j : batch) RunAlone(*j);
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
    try {
      c->conn = std::make_unique<pqxx::connection>(options_.pgConnection);
      if (!options_.pgSchema.empty()) {
        pqxx::nontransaction n(*c->conn);
        n.exec("CREATE SCHEMA IF NOT EXISTS " + options_.pgSchema);
        n.exec("SET search_path TO " + options_.pgSchema);
      }
      if (options_.readOnly) {
        pqxx::nontransaction n(*c->conn);
        n.exec("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
      }
    } catch (const pqxx::broken_connection&) {
      // The message may echo parts of the connection string; keep it out of answers and logs.
      throw StoreUnavailable("cannot connect to PostgreSQL");
    }
    return c;
  }

  std::unique_ptr<PgConn> Acquire() {
    std::unique_lock lock(mutex_);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.acquireTimeoutMs);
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
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<PgConn>> free_;
  int open_ = 0;
  std::vector<std::unique_ptr<Lane>> lanes_;
};

}  // namespace

std::unique_ptr<Database> OpenPostgres(const DatabaseOptions& options) { return std::make_unique<PgDb>(options); }

}  // namespace hqserver
