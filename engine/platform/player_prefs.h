#pragma once
// The key-value preference store: typed int, float, long, bool and string
// entries in one SQLite file in the user's data folder.
//
// Every write outside a Batch commits on its own; a Batch groups the writes of
// its scope into one transaction. The file runs in WAL mode with
// synchronous=NORMAL: a killed process loses nothing that was committed (a
// power cut may lose the last commits, never tear the file).
//
// Calls made before the first Open() open DefaultPath(); after Close() the
// store stays closed (reads give defaults, writes fail) until Open() again. A file that is not a store of
// ours is moved aside to <file>.corrupt-<n> and a fresh store is started; the
// player's old file is never deleted.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class PlayerPrefs {
 public:
  static void SetInt(std::string_view key, std::int32_t value);
  static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
  static void SetFloat(std::string_view key, float value);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static void SetLong(std::string_view key, std::int64_t value);
  static std::int64_t GetLong(std::string_view key, std::int64_t defaultValue = 0);
  static void SetBool(std::string_view key, bool value);
  static bool GetBool(std::string_view key, bool defaultValue = false);
  static void SetString(std::string_view key, std::string_view value);
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});
  // The string entry under `key`; nothing when the key is absent or holds
  // another type.
  static std::optional<std::string> TryGetString(std::string_view key);

  // How many writes the store has failed to keep since the process started
  // (a write refused, a batch that did not commit, no store open). Callers
  // that mark data as saved compare it before and after.
  static std::uint64_t WriteFailures();

  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  // Empties the store now and once more when it closes, so that what the
  // quit still saves (stats, session times) does not bring anything back:
  // "delete everything and quit".
  static void DeleteAllOnClose();
  // Writes are committed as they happen; Save moves the journal into the
  // main file (a checkpoint), which is what a clean pause or quit wants.
  static void Save();
  // The same checkpoint, passive (it never waits for a writer and never
  // holds one up), on a thread of its own with its own connection, so that
  // the frame that asks for it does not wait for the disk. A request made
  // while one runs is done once more after it. What it could not do is
  // logged by the next request, Close or WaitForCheckpoint.
  static void CheckpointInBackground();
  // Waits for a background checkpoint to end (tests; Close waits as well).
  static void WaitForCheckpoint();

  static bool Open(const std::string& path);
  // Ends the use of the store: later calls neither read nor keep anything
  // until the next Open().
  static void Close();
  // Closes the store and lets the next call open DefaultPath() again, as in a
  // fresh process (tests).
  static void ResetForTests();
  static bool IsOpen();
  static const std::string& Path();
  // DH_PREFS, else prefs.sqlite in the platform's folder for the user's data
  // (SDL_GetPrefPath: $XDG_DATA_HOME/deephaul or ~/.local/share/deephaul on
  // the desktop, the app's internal storage on Android); the folder is
  // created. A store found where an earlier version kept it, with none at the
  // new place, is moved there first (or used where it is when it cannot be).
  static std::string DefaultPath();
  // Moves the store at `oldPath` (with its write-ahead log) to `newPath` when
  // only the old one exists; the path to open: `newPath`, or `oldPath` when
  // the move failed (a player's progress is never left behind).
  static std::string AdoptOldStore(const std::string& oldPath, const std::string& newPath);

  // How a batch meets a store that another connection is writing: Wait gives
  // the other writer a moment (up to the busy time-out), Try gives up at once,
  // for callers on the main thread that can keep their writes for later.
  enum class Lock { Wait, Try };

  // Groups the writes of its scope into one transaction. Nestable: only the
  // outermost scope commits.
  class Batch {
   public:
    explicit Batch(Lock lock = Lock::Wait);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Whether the scope's writes go into one transaction. False when the
    // store is closed or the transaction could not start (with Lock::Try: the
    // store is busy); the caller should then not write at all.
    bool Started() const { return _started; }

   private:
    std::uint64_t _generation;
    bool _started = false;
  };
};

}  // namespace engine
