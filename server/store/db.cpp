/*
 * Converts column values between text and numbers on demand, whichever backend produced them, and
 * picks the backend from whether a PostgreSQL connection string is set.
 */
#include "server/store/db.h"

#include <charconv>
#include <cstdlib>

namespace hqserver {

namespace {
const std::string kEmpty;
}

const std::string& Field::Text() const {
  // The text is cached in a mutable member, so the first call writes to a const Field.
  if (isInt_ && !value_) value_ = std::to_string(int_);
  return value_ ? *value_ : kEmpty;
}

int64_t Field::Int() const {
  if (isInt_) return int_;
  if (!value_) return 0;
  int64_t v = 0;
  auto [p, ec] = std::from_chars(value_->data(), value_->data() + value_->size(), v);
  // For "12.7" parsing stops at the dot, short of the end, and the cast then truncates to 12.
  if (ec != std::errc() || p != value_->data() + value_->size()) {
    // Aggregates may come back as decimals ("12.0", numeric).
    return static_cast<int64_t>(std::strtod(value_->c_str(), nullptr));
  }
  return v;
}

double Field::Real() const {
  if (isInt_) return static_cast<double>(int_);
  return value_ ? std::strtod(value_->c_str(), nullptr) : 0.0;
}

std::optional<int64_t> Field::OptInt() const {
  if (IsNull()) return std::nullopt;
  return Int();
}

std::unique_ptr<Database> OpenDatabase(const DatabaseOptions& options) {
  if (!options.pgConnection.empty()) {
    DatabaseOptions pg = options;
    // PgDb migrates itself, so a server that is down does not make opening fail.
    pg.migrate = true;
    return OpenPostgres(pg);
  }
  auto db = OpenSqlite(options);
  Migrate(*db);
  return db;
}

}  // namespace hqserver
