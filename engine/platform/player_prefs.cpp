#include "engine/platform/player_prefs.h"

#include <SDL_filesystem.h>
#include <SDL_stdinc.h>
#include <sqlite3.h>

#include <bit>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/core/debug.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Marks the file as ours, so a database of anything else is recognised and
// set aside instead of being written into.
constexpr int kApplicationId = 0x44485046;  // "DHPF"
constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 2000;

enum class EntryType : int { Int = 1, Float = 2, Long = 3, Bool = 4, String = 5 };

enum class OpenResult { Ok, NotAStore, Failed };

struct Statements {
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* has = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* removeAll = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* rollback = nullptr;

  template <class F>
  void ForEach(F f) {
    for (sqlite3_stmt** s : {&upsert, &select, &has, &remove, &removeAll, &begin, &commit, &rollback}) f(s);
  }
};

// Checkpoints the store's file from a thread of its own. The worker opens its
// own connection for each run, so it shares nothing with the main thread's
// connection but the file (which SQLite's locks look after).
class CheckpointWorker {
 public:
  ~CheckpointWorker() { Wait(); }

  void Request(const std::string& path) {
    std::lock_guard lock(_mutex);
    if (_running) {
      _path = path;
      _again = true;
      return;
    }
    if (_thread.joinable()) _thread.join();
    _path = path;
    _running = true;
    _thread = std::thread([this] { Run(); });
  }

  // Waits for the running checkpoint (and the one asked for meanwhile).
  void Wait() {
    std::unique_lock lock(_mutex);
    _done.wait(lock, [this] { return !_running; });
    lock.unlock();
    if (_thread.joinable()) _thread.join();
  }

  // What went wrong since the last call (empty when nothing did).
  std::string TakeFailure() {
    std::lock_guard lock(_mutex);
    return std::exchange(_failure, {});
  }

 private:
  void Run() {
    for (;;) {
      std::string path;
      {
        std::lock_guard lock(_mutex);
        path = _path;
        _again = false;
      }
      std::string failure = CheckpointFile(path);
      std::lock_guard lock(_mutex);
      if (!failure.empty()) _failure = std::move(failure);
      if (_again) continue;
      _running = false;
      _done.notify_all();
      return;
    }
  }

  static std::string CheckpointFile(const std::string& path) {
    sqlite3* db = nullptr;
    // Never create the file: a store moved aside meanwhile stays gone.
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    std::string failure;
    if (rc == SQLITE_OK) {
      // Reading the schema is what attaches the connection to the log.
      rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
      if (rc == SQLITE_OK) rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY) failure = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    return failure;
  }

  std::mutex _mutex;
  std::condition_variable _done;
  std::thread _thread;
  std::string _path;
  std::string _failure;
  bool _running = false;
  bool _again = false;
};

CheckpointWorker& Checkpoints() {
  static CheckpointWorker worker;
  return worker;
}

void ReportCheckpointFailure() {
  std::string failure = Checkpoints().TakeFailure();
  if (!failure.empty()) Debug::LogWarning("PlayerPrefs: a background checkpoint failed: " + failure);
}

struct PrefsState {
  sqlite3* db = nullptr;
  std::string path;
  Statements statements;
  int batchDepth = 0;
  bool inTransaction = false;
  // Bumped by every Close, so a Batch that outlives its store does not
  // commit into the next one.
  std::uint64_t generation = 1;
  // Set by the first Open or Close: from then on only Open opens a store.
  bool lazyOpenTried = false;
  bool reportedClosed = false;
  bool deleteAllOnClose = false;
};

PrefsState& State() {
  static PrefsState state;
  return state;
}

std::string ErrorText(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

bool IsNotAStoreCode(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Runs a statement that yields at most one integer; the result code is that
// of the step.
int QueryInt(sqlite3* db, const char* sql, std::int64_t& out) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    out = sqlite3_column_int64(stmt, 0);
    rc = SQLITE_OK;
  } else if (rc == SQLITE_DONE) {
    rc = SQLITE_OK;
  }
  sqlite3_finalize(stmt);
  return rc;
}

int QueryText(sqlite3* db, const char* sql, std::string& out) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    out = text ? reinterpret_cast<const char*>(text) : "";
    rc = SQLITE_OK;
  } else if (rc == SQLITE_DONE) {
    rc = SQLITE_OK;
  }
  sqlite3_finalize(stmt);
  return rc;
}

void FinalizeAll(PrefsState& s) {
  s.statements.ForEach([](sqlite3_stmt** stmt) {
    sqlite3_finalize(*stmt);
    *stmt = nullptr;
  });
}

void CloseHandle(PrefsState& s) {
  FinalizeAll(s);
  if (s.db) sqlite3_close_v2(s.db);
  s.db = nullptr;
}

OpenResult Classify(int rc) { return IsNotAStoreCode(rc) ? OpenResult::NotAStore : OpenResult::Failed; }

OpenResult TryOpen(PrefsState& s, const std::string& path, std::string& reason) {
  int rc = sqlite3_open_v2(path.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    reason = ErrorText(s.db);
    CloseHandle(s);
    return OpenResult::Failed;
  }
  sqlite3_extended_result_codes(s.db, 1);
  // Another process of the game (or a test's child) may hold the write lock
  // for a moment.
  sqlite3_busy_timeout(s.db, kBusyTimeoutMs);

  auto fail = [&](int code, std::string why) {
    reason = std::move(why);
    CloseHandle(s);
    return Classify(code);
  };

  // The first read of the header is where a file of garbage shows itself.
  std::int64_t appId = 0;
  if ((rc = QueryInt(s.db, "PRAGMA application_id", appId)) != SQLITE_OK) return fail(rc, ErrorText(s.db));
  // The full check, not quick_check: a damaged key (rows out of order) passes
  // the quick one, and lookups then miss the player's values. The store is a
  // few pages, so this costs well under a millisecond.
  std::string check;
  if ((rc = QueryText(s.db, "PRAGMA integrity_check", check)) != SQLITE_OK) return fail(rc, ErrorText(s.db));
  if (check != "ok") return fail(SQLITE_CORRUPT, "integrity check failed: " + check.substr(0, check.find('\n')));
  std::int64_t tables = 0;
  if ((rc = QueryInt(s.db, "SELECT count(*) FROM sqlite_master", tables)) != SQLITE_OK)
    return fail(rc, ErrorText(s.db));
  if (appId != kApplicationId && !(appId == 0 && tables == 0))
    return fail(SQLITE_NOTADB, "it is a database of another application");

  std::string mode;
  if ((rc = QueryText(s.db, "PRAGMA journal_mode=WAL", mode)) != SQLITE_OK) return fail(rc, ErrorText(s.db));
  if (mode != "wal")
    Debug::LogWarning("PlayerPrefs: " + path + " cannot use a write-ahead log (journal mode " + mode + ")");
  // With the write-ahead log, NORMAL only skips the sync at each commit: a
  // killed process still loses nothing that was committed.
  sqlite3_exec(s.db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);

  const std::string setup =
      "BEGIN IMMEDIATE;"
      "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"
      " WITHOUT ROWID;"
      "PRAGMA application_id=" + std::to_string(kApplicationId) + ";"
      "PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";"
      "COMMIT;";
  if ((rc = sqlite3_exec(s.db, setup.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK)
    return fail(rc, ErrorText(s.db));

  struct Sql {
    sqlite3_stmt** stmt;
    const char* text;
  };
  auto& st = s.statements;
  const Sql statements[] = {
      {&st.upsert, "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3)"
                   " ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"},
      {&st.select, "SELECT type, value FROM prefs WHERE key = ?1"},
      {&st.has, "SELECT 1 FROM prefs WHERE key = ?1"},
      {&st.remove, "DELETE FROM prefs WHERE key = ?1"},
      {&st.removeAll, "DELETE FROM prefs"},
      {&st.begin, "BEGIN IMMEDIATE"},
      {&st.commit, "COMMIT"},
      {&st.rollback, "ROLLBACK"},
  };
  for (const auto& sql : statements) {
    rc = sqlite3_prepare_v3(s.db, sql.text, -1, SQLITE_PREPARE_PERSISTENT, sql.stmt, nullptr);
    // A table of ours with columns we do not know is no store we can use.
    if (rc != SQLITE_OK) return fail(rc == SQLITE_ERROR ? SQLITE_CORRUPT : rc, ErrorText(s.db));
  }
  return OpenResult::Ok;
}

std::string AsideName(const std::string& path) {
  for (int n = 1;; ++n) {
    std::string candidate = path + ".corrupt-" + std::to_string(n);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
  }
}

// Moves a damaged file (and the journal that belongs to it) out of the way.
bool MoveAside(const std::string& path, std::string& target, std::string& error) {
  target = AsideName(path);
  std::error_code ec;
  fs::rename(path, target, ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  for (const char* suffix : {"-wal", "-journal"}) {
    std::error_code journalEc;
    if (fs::exists(path + suffix, journalEc)) fs::rename(path + suffix, target + suffix, journalEc);
  }
  // The shared-memory index holds no data of its own; it is rebuilt.
  std::error_code shmEc;
  fs::remove(path + "-shm", shmEc);
  return true;
}

bool EnsureOpen() {
  auto& s = State();
  if (s.db) return true;
  if (!s.lazyOpenTried) {
    s.lazyOpenTried = true;
    if (PlayerPrefs::Open(PlayerPrefs::DefaultPath())) return true;
  }
  if (!s.reportedClosed) {
    s.reportedClosed = true;
    Debug::LogError("PlayerPrefs: the preference store is not open; values are neither read nor kept");
  }
  return false;
}

// Runs a prepared statement to its end; returns the step's code.
int Run(sqlite3_stmt* stmt) {
  int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return rc;
}

void BindKey(sqlite3_stmt* stmt, std::string_view key) {
  sqlite3_bind_text64(stmt, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::uint64_t g_writeFailures = 0;

template <class BindValue>
void Write(std::string_view key, EntryType type, BindValue bindValue) {
  if (!EnsureOpen()) {
    ++g_writeFailures;
    return;
  }
  auto& s = State();
  sqlite3_stmt* stmt = s.statements.upsert;
  BindKey(stmt, key);
  sqlite3_bind_int(stmt, 2, static_cast<int>(type));
  bindValue(stmt);
  if (int rc = Run(stmt); rc != SQLITE_DONE) {
    ++g_writeFailures;
    Debug::LogError("PlayerPrefs: could not write \"" + std::string(key) + "\" to " + s.path + ": " +
                    ErrorText(s.db));
  }
}

// A value that is there but cannot be read is not absent: whoever falls
// back to a default must at least be told.
void ReportReadFailure(std::string_view key) {
  auto& s = State();
  Debug::LogError("PlayerPrefs: could not read \"" + std::string(key) + "\" from " + s.path + ": " + ErrorText(s.db));
}

// Looks the entry up and hands its value column to `read` when it has the
// asked type; returns whether it did.
template <class Read>
bool ReadEntry(std::string_view key, EntryType type, Read read) {
  if (!EnsureOpen()) return false;
  sqlite3_stmt* stmt = State().statements.select;
  BindKey(stmt, key);
  bool found = false;
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW && sqlite3_column_int(stmt, 0) == static_cast<int>(type) &&
      sqlite3_column_type(stmt, 1) != SQLITE_NULL) {
    found = read(stmt);
  } else if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    ReportReadFailure(key);
  }
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return found;
}

bool ReadInteger(std::string_view key, EntryType type, std::int64_t& out) {
  return ReadEntry(key, type, [&](sqlite3_stmt* stmt) {
    if (sqlite3_column_type(stmt, 1) != SQLITE_INTEGER) return false;
    out = sqlite3_column_int64(stmt, 1);
    return true;
  });
}

}  // namespace

void PlayerPrefs::SetInt(std::string_view key, std::int32_t value) {
  Write(key, EntryType::Int, [&](sqlite3_stmt* stmt) { sqlite3_bind_int64(stmt, 3, value); });
}

std::int32_t PlayerPrefs::GetInt(std::string_view key, std::int32_t defaultValue) {
  std::int64_t v = 0;
  if (!ReadInteger(key, EntryType::Int, v) || v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max())
    return defaultValue;
  return static_cast<std::int32_t>(v);
}

// Floats are kept as their bit pattern: SQLite turns a NaN into NULL and may
// drop the sign of -0, and a preference must read back exactly as written.
void PlayerPrefs::SetFloat(std::string_view key, float value) {
  Write(key, EntryType::Float,
        [&](sqlite3_stmt* stmt) { sqlite3_bind_int64(stmt, 3, std::bit_cast<std::uint32_t>(value)); });
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
  std::int64_t v = 0;
  if (!ReadInteger(key, EntryType::Float, v) || v < 0 || v > std::numeric_limits<std::uint32_t>::max())
    return defaultValue;
  return std::bit_cast<float>(static_cast<std::uint32_t>(v));
}

void PlayerPrefs::SetLong(std::string_view key, std::int64_t value) {
  Write(key, EntryType::Long, [&](sqlite3_stmt* stmt) { sqlite3_bind_int64(stmt, 3, value); });
}

std::int64_t PlayerPrefs::GetLong(std::string_view key, std::int64_t defaultValue) {
  std::int64_t v = 0;
  return ReadInteger(key, EntryType::Long, v) ? v : defaultValue;
}

void PlayerPrefs::SetBool(std::string_view key, bool value) {
  Write(key, EntryType::Bool, [&](sqlite3_stmt* stmt) { sqlite3_bind_int(stmt, 3, value ? 1 : 0); });
}

bool PlayerPrefs::GetBool(std::string_view key, bool defaultValue) {
  std::int64_t v = 0;
  return ReadInteger(key, EntryType::Bool, v) ? v != 0 : defaultValue;
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
  Write(key, EntryType::String, [&](sqlite3_stmt* stmt) {
    // Never a null pointer: that would store NULL instead of the empty text.
    static const char kEmpty[] = "";
    sqlite3_bind_text64(stmt, 3, value.empty() ? kEmpty : value.data(), value.size(), SQLITE_STATIC,
                        SQLITE_UTF8);
  });
}

std::optional<std::string> PlayerPrefs::TryGetString(std::string_view key) {
  std::optional<std::string> out;
  ReadEntry(key, EntryType::String, [&](sqlite3_stmt* stmt) {
    // Read as bytes: the text may hold NULs, and its length is the truth.
    const void* bytes = sqlite3_column_blob(stmt, 1);
    int size = sqlite3_column_bytes(stmt, 1);
    out.emplace(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
    return true;
  });
  return out;
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
  auto value = TryGetString(key);
  return value ? std::move(*value) : std::string(defaultValue);
}

bool PlayerPrefs::HasKey(std::string_view key) {
  if (!EnsureOpen()) return false;
  sqlite3_stmt* stmt = State().statements.has;
  BindKey(stmt, key);
  const int rc = Run(stmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) ReportReadFailure(key);
  return rc == SQLITE_ROW;
}

void PlayerPrefs::DeleteKey(std::string_view key) {
  if (!EnsureOpen()) return;
  auto& s = State();
  BindKey(s.statements.remove, key);
  if (Run(s.statements.remove) != SQLITE_DONE)
    Debug::LogError("PlayerPrefs: could not delete \"" + std::string(key) + "\": " + ErrorText(s.db));
}

void PlayerPrefs::DeleteAll() {
  if (!EnsureOpen()) return;
  auto& s = State();
  if (Run(s.statements.removeAll) != SQLITE_DONE)
    Debug::LogError("PlayerPrefs: could not clear " + s.path + ": " + ErrorText(s.db));
}

void PlayerPrefs::DeleteAllOnClose() {
  DeleteAll();
  State().deleteAllOnClose = true;
}

void PlayerPrefs::Save() {
  auto& s = State();
  // Inside a batch the outermost scope commits; there is nothing to move yet.
  if (!s.db || s.inTransaction) return;
  int rc = sqlite3_wal_checkpoint_v2(s.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  if (rc != SQLITE_OK && rc != SQLITE_BUSY)
    Debug::LogWarning("PlayerPrefs: checkpoint of " + s.path + " failed: " + ErrorText(s.db));
}

void PlayerPrefs::CheckpointInBackground() {
  ReportCheckpointFailure();
  auto& s = State();
  if (!s.db) return;
  Checkpoints().Request(s.path);
}

void PlayerPrefs::WaitForCheckpoint() {
  Checkpoints().Wait();
  ReportCheckpointFailure();
}

bool PlayerPrefs::Open(const std::string& path) {
  Close();
  auto& s = State();
  s.lazyOpenTried = true;

  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);

  std::string reason;
  OpenResult result = TryOpen(s, path, reason);
  if (result == OpenResult::NotAStore) {
    std::string target, moveError;
    if (!MoveAside(path, target, moveError)) {
      Debug::LogError("PlayerPrefs: " + path + " is not a valid preference store (" + reason +
                      ") and could not be moved aside (" + moveError + "); the store stays closed");
      return false;
    }
    Debug::LogError("PlayerPrefs: " + path + " is not a valid preference store (" + reason + "); moved it to " +
                    target + " and started a fresh store");
    result = TryOpen(s, path, reason);
  }
  if (result != OpenResult::Ok) {
    Debug::LogError("PlayerPrefs: cannot open the preference store " + path + ": " + reason);
    return false;
  }
  s.path = path;
  s.reportedClosed = false;
  return true;
}

void PlayerPrefs::Close() {
  // A checkpoint of this store must not run into the next one's file moves.
  WaitForCheckpoint();
  auto& s = State();
  if (s.db && s.inTransaction && Run(s.statements.commit) != SQLITE_DONE) {
    ++g_writeFailures;
    Debug::LogError("PlayerPrefs: could not commit the open batch of " + s.path + ": " + ErrorText(s.db));
  }
  if (s.db && s.deleteAllOnClose && Run(s.statements.removeAll) != SQLITE_DONE)
    Debug::LogError("PlayerPrefs: could not clear " + s.path + ": " + ErrorText(s.db));
  CloseHandle(s);
  std::uint64_t generation = s.generation + 1;
  s = PrefsState{};
  s.generation = generation;
  // A closed store stays closed: opening the default one behind the caller's
  // back would write the player's data somewhere else entirely.
  s.lazyOpenTried = true;
}

void PlayerPrefs::ResetForTests() {
  Close();
  State().lazyOpenTried = false;
}

bool PlayerPrefs::IsOpen() { return State().db != nullptr; }

const std::string& PlayerPrefs::Path() { return State().path; }

namespace {

// The platform's folder for the user's data is named by these: on the desktop
// it has always been the game's name alone (an organisation's folder above it
// would leave every player's store behind); Android's internal storage and
// the browser's persisted folder ignore them.
constexpr const char* kPrefOrganization = "";
constexpr const char* kPrefApplication = "deephaul";
constexpr const char* kStoreFile = "prefs.sqlite";

// Where the store was kept before the platform chose the folder:
// $XDG_DATA_HOME/deephaul when it is absolute, else ~/.local/share/deephaul.
fs::path LegacyFolder() {
  fs::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".local" / "share";
  } else {
    std::error_code ec;
    base = fs::current_path(ec);
  }
  return base / kPrefApplication;
}

// The platform's folder for the user's data, created; empty when it has none.
std::string PlatformFolder() {
#if !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
  // SDL takes a relative XDG_DATA_HOME as it is (and reads an empty one
  // before its start); the desktop has never stored there.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && (!*xdg || !fs::path(xdg).is_absolute())) return {};
#endif
  char* folder = SDL_GetPrefPath(kPrefOrganization, kPrefApplication);
  if (!folder) return {};
  std::string out = folder;
  SDL_free(folder);
  return out;
}

bool MoveFile(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return !ec;
}

}  // namespace

std::string PlayerPrefs::DefaultPath() {
  if (const char* env = std::getenv("DH_PREFS"); env && *env) return env;
  const fs::path legacy = LegacyFolder() / kStoreFile;
  fs::path folder = PlatformFolder();
  if (folder.empty()) {
    folder = LegacyFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) Debug::LogWarning("PlayerPrefs: cannot create " + folder.string() + ": " + ec.message());
  }
  const fs::path path = folder / kStoreFile;
  if (path.lexically_normal() == legacy.lexically_normal()) return path.string();
  return AdoptOldStore(legacy.string(), path.string());
}

std::string PlayerPrefs::AdoptOldStore(const std::string& oldPath, const std::string& newPath) {
  std::error_code ec;
  if (!fs::is_regular_file(oldPath, ec) || fs::exists(newPath, ec)) return newPath;
  // The write-ahead log holds commits the main file does not have yet: the
  // two move together or not at all.
  if (!MoveFile(oldPath, newPath)) {
    Debug::LogWarning("PlayerPrefs: cannot move the store " + oldPath + " to " + newPath + "; using it where it is");
    return oldPath;
  }
  if (fs::exists(oldPath + "-wal", ec) && !MoveFile(oldPath + "-wal", newPath + "-wal")) {
    MoveFile(newPath, oldPath);
    Debug::LogWarning("PlayerPrefs: cannot move the store's journal " + oldPath + "-wal; using the store where it is");
    return oldPath;
  }
  // The shared-memory index is rebuilt from the log by the next opener.
  fs::remove(oldPath + "-shm", ec);
  Debug::Log("PlayerPrefs: moved the store from " + oldPath + " to " + newPath);
  return newPath;
}

std::uint64_t PlayerPrefs::WriteFailures() { return g_writeFailures; }

PlayerPrefs::Batch::Batch(Lock lock) : _generation(0) {
  if (!EnsureOpen()) return;
  auto& s = State();
  _generation = s.generation;
  if (s.batchDepth++ > 0) {
    _started = s.inTransaction;
    return;
  }
  if (lock == Lock::Try) sqlite3_busy_timeout(s.db, 0);
  const int rc = Run(s.statements.begin);
  if (lock == Lock::Try) sqlite3_busy_timeout(s.db, kBusyTimeoutMs);
  s.inTransaction = rc == SQLITE_DONE;
  _started = s.inTransaction;
  if (s.inTransaction) return;
  const bool busy = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
  if (lock == Lock::Try && busy) return;  // the caller keeps its writes for later
  Debug::LogError("PlayerPrefs: could not start a batch on " + s.path + " (" + ErrorText(s.db) +
                  "); its writes commit one by one");
}

PlayerPrefs::Batch::~Batch() {
  auto& s = State();
  if (_generation == 0 || _generation != s.generation) return;
  if (--s.batchDepth > 0 || !s.inTransaction) return;
  s.inTransaction = false;
  if (Run(s.statements.commit) == SQLITE_DONE) return;
  ++g_writeFailures;
  Debug::LogError("PlayerPrefs: could not commit a batch to " + s.path + ": " + ErrorText(s.db) +
                  "; its writes are lost");
  Run(s.statements.rollback);
}

}  // namespace engine
