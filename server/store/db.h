#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace hqserver {

// The storage is out of reach or overloaded: the caller should answer "retry later".
class StoreUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A statement parameter. SQL text uses $1, $2, ... on both backends; values are always bound,
// never spliced into the text.
class Param {
 public:
  enum class Kind { Null, Int, Real, Text };
  Param(std::nullptr_t) : kind_(Kind::Null) {}
  Param(int v) : kind_(Kind::Int), int_(v) {}
  Param(int64_t v) : kind_(Kind::Int), int_(v) {}
  Param(double v) : kind_(Kind::Real), real_(v) {}
  Param(std::string_view v) : kind_(Kind::Text), text_(v) {}
  Param(const std::string& v) : kind_(Kind::Text), text_(v) {}
  Param(const char* v) : kind_(Kind::Text), text_(v) {}
  template <typename T>
  Param(const std::optional<T>& v) : Param(nullptr) {
    if (v) *this = Param(*v);
  }

  Kind kind() const { return kind_; }
  int64_t Int() const { return int_; }
  double Real() const { return real_; }
  std::string_view Text() const { return text_; }

 private:
  Kind kind_;
  int64_t int_ = 0;
  double real_ = 0;
  std::string_view text_;
};

class Field {
 public:
  Field() = default;
  explicit Field(std::string v) : value_(std::move(v)) {}
  // An integer as the database gave it: read as a number with no text made and parsed back (the
  // text, should it be asked for, is made then).
  explicit Field(int64_t v) : isInt_(true), int_(v) {}
  bool IsNull() const { return !value_ && !isInt_; }
  const std::string& Text() const;  // empty for NULL
  int64_t Int() const;              // 0 for NULL
  double Real() const;              // 0 for NULL
  std::optional<int64_t> OptInt() const;

 private:
  mutable std::optional<std::string> value_;  // an integer's text once asked for
  bool isInt_ = false;
  int64_t int_ = 0;
};

using Row = std::vector<Field>;
using Rows = std::vector<Row>;

class Tx;

// Grouped writes of one kind done as one statement: PostgreSQL pays a round trip per statement,
// so a batch made only of writes of one kind is handed to RunAll at once and run outside a
// transaction, the statement's own commit being the batch's. Each write is described by an
// item of the kind's own type; RunAll does what each write's own function would, and sets each
// item's results afresh (the writes may follow one at a time should the statement be refused).
// Its SQL may be PostgreSQL's: SQLite, and batches that mix kinds, run the writes' own functions.
class GroupedWrite {
 public:
  virtual ~GroupedWrite() = default;
  virtual void RunAll(Tx& tx, const std::vector<void*>& items) const = 0;
};

struct SharedWrite {
  const GroupedWrite* kind = nullptr;  // outlives the store
  std::shared_ptr<void> item;
};

// One transaction on one connection.
class Tx {
 public:
  virtual ~Tx() = default;
  virtual Rows Query(std::string_view sql, std::initializer_list<Param> params = {}) = 0;
  // Hands each row to `fn` as it is read, keeping none (read-outs over many rows). The row is
  // only valid during the call.
  virtual void ForEachRow(std::string_view sql, std::initializer_list<Param> params,
                          const std::function<void(const Row&)>& fn) {
    for (const Row& r : Query(sql, params)) fn(r);
  }
  // Returns the number of rows changed.
  virtual int64_t Exec(std::string_view sql, std::initializer_list<Param> params = {}) = 0;
  // Several statements without parameters (schema scripts only).
  virtual void Script(const std::string& sql) = 0;
};

class Database {
 public:
  virtual ~Database() = default;
  // Runs fn in a transaction, committed when fn returns and rolled back when it throws.
  // Transient failures surface as StoreUnavailable.
  virtual void Run(const std::function<void(Tx&)>& fn) = 0;
  // The same for a write that touches only rows of one player (`key`, the player's id): it may
  // share a transaction, and its commit, with other such writes. Committed, or failed having
  // changed nothing, when this returns, as with Run. `fn` may run more than once (a shared
  // transaction that fails is retried a request at a time), so it must set its results afresh.
  virtual void RunGrouped(int64_t key, const std::function<void(Tx&)>& fn) {
    (void)key;
    Run(fn);
  }
  // RunGrouped without waiting: `fn` is queued and `done` is called, on a thread of the store,
  // once it has committed durably (with no error) or failed (with the error RunGrouped would
  // have thrown). `done` is called exactly once, and should only hand the outcome on. Throws
  // StoreUnavailable, having queued nothing, when the store is overloaded. `together`, when
  // set, lets a store that pays per statement do the writes of one kind in a batch at once.
  virtual void SubmitGrouped(int64_t key, std::function<void(Tx&)> fn,
                             std::function<void(std::exception_ptr)> done, SharedWrite together = {}) {
    (void)together;
    std::exception_ptr error;
    try {
      RunGrouped(key, fn);
    } catch (...) {
      error = std::current_exception();
    }
    done(error);
  }
  virtual bool IsPostgres() const = 0;
};

struct DatabaseOptions {
  std::string sqlitePath;  // used when pgConnection is empty
  std::string pgConnection;
  std::string pgSchema;       // [a-z0-9_]+, created when missing; empty for the default
  int poolSize = 8;           // PostgreSQL connections
  // PostgreSQL: threads committing progress reports in groups, 1, 2, 4, 8 or 16 (another number is
  // rounded down to one of them); 0 for one per two connections. Servers sharing one database each
  // want fewer: the database pays for every commit, so fewer lanes, each with more reports, carry
  // more reports for its time.
  int lanes = 0;
  int busyTimeoutMs = 2000;   // SQLite lock wait
  int acquireTimeoutMs = 2000;  // wait for a free connection before answering "overloaded"
  // Reads only: SQLite opens the file read-only and takes no write lock (plain read
  // transactions, no group commit); PostgreSQL marks every transaction read-only.
  bool readOnly = false;
  // PostgreSQL: bring the schema up to date before the first use (at open, or once the
  // database is first reached when it is down at open).
  bool migrate = false;
};

std::unique_ptr<Database> OpenSqlite(const DatabaseOptions& options);
std::unique_ptr<Database> OpenPostgres(const DatabaseOptions& options);
// Opens the configured backend and brings its schema to the current version.
std::unique_ptr<Database> OpenDatabase(const DatabaseOptions& options);

void Migrate(Database& db);
// Recounts the dashboard's daily roll-ups from the records (after rows were written around the
// store, as the demo data are).
void RebuildRollups(Tx& tx);

}  // namespace hqserver
