#include <pqxx/pqxx>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/store/db.h"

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
  PgTx(PgConn& c, pqxx::work& w) : c_(c), w_(w) {}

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
  pqxx::work& w_;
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
  }

  bool IsPostgres() const override { return true; }

  void Run(const std::function<void(Tx&)>& fn) override {
    std::unique_ptr<PgConn> c = Acquire();
    try {
      pqxx::work w(*c->conn);
      PgTx tx(*c, w);
      fn(tx);
      w.commit();
    } catch (const pqxx::broken_connection& e) {
      Drop();
      throw StoreUnavailable(std::string("PostgreSQL connection lost: ") + e.what());
    } catch (const pqxx::sql_error& e) {
      bool transient = IsTransientState(e.sqlstate());
      if (!c->conn->is_open()) {
        Drop();
      } else {
        Release(std::move(c));
      }
      if (transient) throw StoreUnavailable(std::string("PostgreSQL: ") + e.what());
      throw std::runtime_error(std::string("PostgreSQL: ") + e.what());
    } catch (const pqxx::in_doubt_error& e) {
      Drop();
      throw StoreUnavailable(std::string("PostgreSQL: ") + e.what());
    } catch (...) {
      if (c && c->conn->is_open()) {
        Release(std::move(c));
      } else {
        Drop();
      }
      throw;
    }
    Release(std::move(c));
  }

 private:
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
};

}  // namespace

std::unique_ptr<Database> OpenPostgres(const DatabaseOptions& options) { return std::make_unique<PgDb>(options); }

}  // namespace hqserver
