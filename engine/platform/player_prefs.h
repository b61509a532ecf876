#pragma once
// The key-value preference store: typed int, float, long, bool and string
// entries in one SQLite file in the user's data folder.
//
// Every write outside a Batch commits on its own; a Batch groups the writes of
// its scope into one transaction. The file runs in WAL mode with
// synchronous=NORMAL: a killed process loses nothing that was committed (a
// power cut may lose the last commits, never tear the file).
//
// Calls made before Open() open DefaultPath(). A file that is not a store of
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
  // Writes are committed as they happen; Save moves the journal into the
  // main file (a checkpoint), which is what a clean pause or quit wants.
  static void Save();

  static bool Open(const std::string& path);
  static void Close();
  static bool IsOpen();
  static const std::string& Path();
  // DH_PREFS, else $XDG_DATA_HOME/deephaul/prefs.sqlite, else
  // ~/.local/share/deephaul/prefs.sqlite; the folder is created.
  static std::string DefaultPath();

  // Groups the writes of its scope into one transaction. Nestable: only the
  // outermost scope commits.
  class Batch {
   public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    std::uint64_t _generation;
  };
};

}  // namespace engine
