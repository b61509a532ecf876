#include "engine/platform/obscured_prefs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "engine/core/debug.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/settings.h"
#include "engine/platform/sip_hash.h"

namespace engine {

Event<> ObscuredPrefs::TamperingDetected;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Tags the payload with its type, so a value read as another type is told
// apart from a tampered one.
enum class Tag : std::uint8_t { Int = 1, Float = 2, Long = 3, Bool = 4, String = 5 };

constexpr std::size_t kNonceSize = 8;
constexpr std::size_t kMacSize = 8;

struct Keys {
  SipKey name, stream, mac;
};

SipKey Derive(std::string_view label, const std::string& secret) {
  const SipKey zero{};
  std::string input = std::string(label) + '\0' + secret;
  std::uint64_t k0 = SipHash24(zero, input + "/0");
  std::uint64_t k1 = SipHash24(zero, input + "/1");
  return SipKey{k0, k1};
}

Keys CurrentKeys() {
  std::string secret = Settings::GetString("obscure_key");
  static bool warned = false;
  if (secret.empty() && !warned) {
    warned = true;
    Debug::LogError("ObscuredPrefs: the setting \"obscure_key\" is missing; stored values are barely obscured");
  }
  return Keys{Derive("dh.obscure.name", secret), Derive("dh.obscure.stream", secret),
              Derive("dh.obscure.mac", secret)};
}

void AppendLe64(Bytes& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint64_t ReadLe(const std::uint8_t* p, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = n; i-- > 0;) v = (v << 8) | p[i];
  return v;
}

std::string Hex(const Bytes& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0xf];
  }
  return out;
}

std::optional<Bytes> Unhex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  Bytes out(text.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    int hi = nibble(text[2 * i]), lo = nibble(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return out;
}

// XORs `data` with the keystream of this nonce, in place.
void ApplyStream(const SipKey& key, std::uint64_t nonce, std::uint8_t* data, std::size_t size) {
  for (std::size_t block = 0; block * 8 < size; ++block) {
    std::uint64_t counter[2] = {nonce, block};
    std::uint64_t pad = SipHash24(key, counter, sizeof(counter));
    for (std::size_t i = 0; i < 8 && block * 8 + i < size; ++i)
      data[block * 8 + i] ^= static_cast<std::uint8_t>(pad >> (8 * i));
  }
}

// Binds the value to the name it is stored under, so values cannot be
// swapped between keys.
std::uint64_t Mac(const SipKey& key, std::string_view name, const std::uint8_t* sealed, std::size_t size) {
  Bytes input;
  input.reserve(8 + name.size() + size);
  AppendLe64(input, name.size());
  input.insert(input.end(), name.begin(), name.end());
  input.insert(input.end(), sealed, sealed + size);
  return SipHash24(key, input.data(), input.size());
}

std::uint64_t NextNonce() {
  // A fresh nonce per write keeps equal values from looking equal in the
  // file; it need not be unpredictable.
  static std::uint64_t counter = [] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }();
  return ++counter;
}

std::string StoredKeyWith(const Keys& keys, std::string_view key) {
  Bytes digest;
  AppendLe64(digest, SipHash24(keys.name, key));
  return "ob." + Hex(digest);
}

void Store(std::string_view key, Tag tag, const void* value, std::size_t size) {
  Keys keys = CurrentKeys();
  std::uint64_t nonce = NextNonce();
  Bytes sealed;
  sealed.reserve(kNonceSize + 1 + size + kMacSize);
  AppendLe64(sealed, nonce);
  sealed.push_back(static_cast<std::uint8_t>(tag));
  const auto* bytes = static_cast<const std::uint8_t*>(value);
  sealed.insert(sealed.end(), bytes, bytes + size);
  ApplyStream(keys.stream, nonce, sealed.data() + kNonceSize, sealed.size() - kNonceSize);
  AppendLe64(sealed, Mac(keys.mac, key, sealed.data(), sealed.size()));
  PlayerPrefs::SetString(StoredKeyWith(keys, key), Hex(sealed));
}

void ReportTampering(std::string_view key) {
  Debug::LogError("ObscuredPrefs: the stored value of \"" + std::string(key) +
                  "\" failed its integrity check; using the default");
  ObscuredPrefs::TamperingDetected.Raise();
}

// The payload stored under `key` when it holds a sound value of `tag`.
std::optional<Bytes> Load(std::string_view key, Tag tag) {
  Keys keys = CurrentKeys();
  std::string stored = StoredKeyWith(keys, key);
  auto text = PlayerPrefs::TryGetString(stored);
  if (!text) {
    // An entry of another type under our key was put there by hand.
    if (PlayerPrefs::HasKey(stored)) ReportTampering(key);
    return std::nullopt;
  }
  auto sealed = Unhex(*text);
  if (!sealed || sealed->size() < kNonceSize + 1 + kMacSize) {
    ReportTampering(key);
    return std::nullopt;
  }
  std::size_t bodyEnd = sealed->size() - kMacSize;
  if (Mac(keys.mac, key, sealed->data(), bodyEnd) != ReadLe(sealed->data() + bodyEnd, kMacSize)) {
    ReportTampering(key);
    return std::nullopt;
  }
  std::uint64_t nonce = ReadLe(sealed->data(), kNonceSize);
  ApplyStream(keys.stream, nonce, sealed->data() + kNonceSize, bodyEnd - kNonceSize);
  // A sound value of another type reads as absent, as in the plain store.
  if ((*sealed)[kNonceSize] != static_cast<std::uint8_t>(tag)) return std::nullopt;
  return Bytes(sealed->begin() + kNonceSize + 1, sealed->begin() + static_cast<std::ptrdiff_t>(bodyEnd));
}

template <class T>
void StoreScalar(std::string_view key, Tag tag, T value) {
  std::uint8_t bytes[sizeof(T)];
  auto raw = std::bit_cast<std::array<std::uint8_t, sizeof(T)>>(value);
  // Little-endian on every device, so a store copied between machines reads.
  if constexpr (std::endian::native == std::endian::big) std::reverse(raw.begin(), raw.end());
  std::memcpy(bytes, raw.data(), sizeof(T));
  Store(key, tag, bytes, sizeof(T));
}

template <class T>
T LoadScalar(std::string_view key, Tag tag, T defaultValue) {
  auto payload = Load(key, tag);
  if (!payload) return defaultValue;
  if (payload->size() != sizeof(T)) {
    ReportTampering(key);
    return defaultValue;
  }
  std::array<std::uint8_t, sizeof(T)> raw{};
  std::memcpy(raw.data(), payload->data(), sizeof(T));
  if constexpr (std::endian::native == std::endian::big) std::reverse(raw.begin(), raw.end());
  return std::bit_cast<T>(raw);
}

}  // namespace

void ObscuredPrefs::SetInt(std::string_view key, std::int32_t value) { StoreScalar(key, Tag::Int, value); }
std::int32_t ObscuredPrefs::GetInt(std::string_view key, std::int32_t defaultValue) {
  return LoadScalar(key, Tag::Int, defaultValue);
}

void ObscuredPrefs::SetFloat(std::string_view key, float value) { StoreScalar(key, Tag::Float, value); }
float ObscuredPrefs::GetFloat(std::string_view key, float defaultValue) {
  return LoadScalar(key, Tag::Float, defaultValue);
}

void ObscuredPrefs::SetLong(std::string_view key, std::int64_t value) { StoreScalar(key, Tag::Long, value); }
std::int64_t ObscuredPrefs::GetLong(std::string_view key, std::int64_t defaultValue) {
  return LoadScalar(key, Tag::Long, defaultValue);
}

void ObscuredPrefs::SetBool(std::string_view key, bool value) {
  StoreScalar<std::uint8_t>(key, Tag::Bool, value ? 1 : 0);
}
bool ObscuredPrefs::GetBool(std::string_view key, bool defaultValue) {
  std::uint8_t none = 0xff;
  std::uint8_t v = LoadScalar<std::uint8_t>(key, Tag::Bool, none);
  if (v == none) return defaultValue;
  if (v > 1) {
    ReportTampering(key);
    return defaultValue;
  }
  return v == 1;
}

void ObscuredPrefs::SetString(std::string_view key, std::string_view value) {
  Store(key, Tag::String, value.data(), value.size());
}
std::string ObscuredPrefs::GetString(std::string_view key, std::string_view defaultValue) {
  auto payload = Load(key, Tag::String);
  if (!payload) return std::string(defaultValue);
  return std::string(payload->begin(), payload->end());
}

bool ObscuredPrefs::HasKey(std::string_view key) { return PlayerPrefs::HasKey(StoredKey(key)); }
void ObscuredPrefs::DeleteKey(std::string_view key) { PlayerPrefs::DeleteKey(StoredKey(key)); }
void ObscuredPrefs::DeleteAll() { PlayerPrefs::DeleteAll(); }
void ObscuredPrefs::Save() { PlayerPrefs::Save(); }

std::string ObscuredPrefs::StoredKey(std::string_view key) { return StoredKeyWith(CurrentKeys(), key); }

}  // namespace engine
