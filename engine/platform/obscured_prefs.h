#pragma once
// The obscured preference store: the typed API of PlayerPrefs, with every
// value sealed (libsodium's authenticated encryption, bound to the value's
// name) before it reaches the file, so that editing the file by hand (more
// money, a higher level) is noticed instead of obeyed. Values written in the
// earlier checksummed form still read; each is sealed at its next write.
//
// This is tamper evidence, not secrecy: the obscuring key comes from the
// build's settings ("obscure_key") and ships with the game, and anyone who
// reads it out of the package can forge values. It stops casual editing of
// the store and copying values between keys, nothing more. An older value
// written back under its own key is not detected either.
//
// Each value is stored as a string entry under a key derived from its name.
// A value whose checksum fails reads as the default, is logged as an error
// and raises TamperingDetected. Changing "obscure_key" makes every stored
// value unreadable (they read as absent), so it is fixed for a game's life.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/event.h"

namespace engine {

class ObscuredPrefs {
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

  // What is stored under `key`: nothing, a sound value of one of the types,
  // or a value that fails its check (not reported here; reading it reports).
  enum class ValueType { Absent, Int, Float, Long, Bool, String, Damaged };
  static ValueType TypeOf(std::string_view key);
  static const char* TypeName(ValueType type);

  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  // Clears the whole preference store, plain entries included: the stored
  // keys are derived, so the obscured ones cannot be told apart by name.
  static void DeleteAll();
  static void Save();

  // The key of the underlying PlayerPrefs entry that holds `key`'s value.
  static std::string StoredKey(std::string_view key);

  static inline StaticEvent<ObscuredPrefs> TamperingDetected;

 private:
  static void ReportTampering(std::string_view key);
  template <class T>
  static T GetScalar(std::string_view key, int tag, T defaultValue);
};

}  // namespace engine
