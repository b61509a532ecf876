#include "engine/platform/obscured_prefs.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/debug.h"
#include "engine/platform/keyed_hash.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/settings.h"

namespace engine {


namespace {

using Bytes = std::vector<std::uint8_t>;

// Tags the payload with its type, so a value read as another type is told
// apart from a tampered one.
enum class Tag : std::uint8_t { Int = 1, Float = 2, Long = 3, Bool = 4, String = 5 };

// A sealed value: "s1." and the hex of nonce | ciphertext of (tag, payload)
// with its authentication tag. The value's name is the associated data, so a
// value copied to another key does not open.
constexpr std::string_view kSealedPrefix = "s1.";
constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kAuthSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
using SealKey = std::array<std::uint8_t, crypto_aead_xchacha20poly1305_ietf_KEYBYTES>;

struct Keys {
  KeyedHash::ShortKey name;
  SealKey seal;
};

// A short-hash key derived from the secret: the key that names stored
// entries (and read the values of the earlier form).
KeyedHash::ShortKey DeriveShort(std::string_view label, const std::string& secret) {
  const KeyedHash::ShortKey zero{};
  std::string input = std::string(label) + '\0' + secret;
  return KeyedHash::ShortKeyOf(KeyedHash::Short(zero, input + "/0"), KeyedHash::Short(zero, input + "/1"));
}

SealKey DeriveSeal(const std::string& secret) {
  KeyedHash::Ready();
  const std::string input = std::string("dh.obscure.seal") + '\0' + secret;
  SealKey key{};
  crypto_generichash(key.data(), key.size(), reinterpret_cast<const unsigned char*>(input.data()), input.size(),
                     nullptr, 0);
  return key;
}

std::string Secret() {
  std::string secret = Settings::GetString("obscure_key");
  static bool warned = false;
  if (secret.empty() && !warned) {
    warned = true;
    Debug::LogError("ObscuredPrefs: the setting \"obscure_key\" is missing; stored values are barely obscured");
  }
  return secret;
}

Keys CurrentKeys() {
  const std::string secret = Secret();
  return Keys{DeriveShort("dh.obscure.name", secret), DeriveSeal(secret)};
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

// The associated data of a sealed value: its name, length first.
Bytes NameData(std::string_view name) {
  Bytes data;
  data.reserve(8 + name.size());
  AppendLe64(data, name.size());
  data.insert(data.end(), name.begin(), name.end());
  return data;
}

std::string StoredKeyWith(const Keys& keys, std::string_view key) {
  Bytes digest;
  AppendLe64(digest, KeyedHash::Short(keys.name, key));
  return "ob." + Hex(digest);
}

void Store(std::string_view key, Tag tag, const void* value, std::size_t size) {
  Keys keys = CurrentKeys();
  Bytes plain;
  plain.reserve(1 + size);
  plain.push_back(static_cast<std::uint8_t>(tag));
  const auto* bytes = static_cast<const std::uint8_t*>(value);
  plain.insert(plain.end(), bytes, bytes + size);

  // A random nonce per write also keeps equal values from looking equal in
  // the file.
  Bytes sealed(kNonceSize + plain.size() + kAuthSize);
  randombytes_buf(sealed.data(), kNonceSize);
  const Bytes ad = NameData(key);
  unsigned long long sealedSize = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data() + kNonceSize, &sealedSize, plain.data(), plain.size(),
                                             ad.data(), ad.size(), nullptr, sealed.data(), keys.seal.data());
  sealed.resize(kNonceSize + static_cast<std::size_t>(sealedSize));
  PlayerPrefs::SetString(StoredKeyWith(keys, key), std::string(kSealedPrefix) + Hex(sealed));
}

// Values written by earlier builds: the tag and payload XORed with a
// short-hash keystream, then a short-hash checksum of name and body. Only
// read, so that a player's store keeps its values; the next write of a value
// seals it in the present form.
std::optional<Bytes> OpenEarlierForm(std::string_view name, const Bytes& stored) {
  constexpr std::size_t kOldNonceSize = 8, kOldMacSize = 8;
  if (stored.size() < kOldNonceSize + 1 + kOldMacSize) return std::nullopt;
  const std::string secret = Secret();
  const KeyedHash::ShortKey stream = DeriveShort("dh.obscure.stream", secret);
  const KeyedHash::ShortKey mac = DeriveShort("dh.obscure.mac", secret);
  const std::size_t bodyEnd = stored.size() - kOldMacSize;
  Bytes checked = NameData(name);
  checked.insert(checked.end(), stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(bodyEnd));
  Bytes expected;
  AppendLe64(expected, KeyedHash::Short(mac, checked.data(), checked.size()));
  if (sodium_memcmp(expected.data(), stored.data() + bodyEnd, kOldMacSize) != 0) return std::nullopt;
  const std::uint64_t nonce = ReadLe(stored.data(), kOldNonceSize);
  Bytes plain(stored.begin() + kOldNonceSize, stored.begin() + static_cast<std::ptrdiff_t>(bodyEnd));
  for (std::size_t block = 0; block * 8 < plain.size(); ++block) {
    const std::uint64_t counter[2] = {nonce, block};
    const std::uint64_t pad = KeyedHash::Short(stream, counter, sizeof(counter));
    for (std::size_t i = 0; i < 8 && block * 8 + i < plain.size(); ++i)
      plain[block * 8 + i] ^= static_cast<std::uint8_t>(pad >> (8 * i));
  }
  return plain;
}

std::optional<Bytes> OpenSealed(const Keys& keys, std::string_view name, const Bytes& sealed) {
  if (sealed.size() < kNonceSize + kAuthSize + 1) return std::nullopt;
  Bytes plain(sealed.size() - kNonceSize - kAuthSize);
  const Bytes ad = NameData(name);
  unsigned long long plainSize = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &plainSize, nullptr, sealed.data() + kNonceSize,
                                                 sealed.size() - kNonceSize, ad.data(), ad.size(), sealed.data(),
                                                 keys.seal.data()) != 0)
    return std::nullopt;
  plain.resize(static_cast<std::size_t>(plainSize));
  return plain;
}

// The opened value stored under `key` (its tag first). Nothing when there is
// none; `damaged` tells a value that fails its check from an absent one.
std::optional<Bytes> OpenStored(std::string_view key, bool& damaged) {
  damaged = false;
  Keys keys = CurrentKeys();
  std::string stored = StoredKeyWith(keys, key);
  auto text = PlayerPrefs::TryGetString(stored);
  if (!text) {
    // An entry of another type under our key was put there by hand.
    damaged = PlayerPrefs::HasKey(stored);
    return std::nullopt;
  }
  std::optional<Bytes> plain;
  const bool sealedForm = std::string_view(*text).starts_with(kSealedPrefix);
  if (auto bytes = Unhex(sealedForm ? std::string_view(*text).substr(kSealedPrefix.size()) : std::string_view(*text)))
    plain = sealedForm ? OpenSealed(keys, key, *bytes) : OpenEarlierForm(key, *bytes);
  if (!plain || plain->empty()) {
    damaged = true;
    return std::nullopt;
  }
  return plain;
}

// The payload stored under `key` when it holds a sound value of `tag`;
// `damaged` says whether what is there failed its check.
std::optional<Bytes> Load(std::string_view key, Tag tag, bool& damaged) {
  std::optional<Bytes> plain = OpenStored(key, damaged);
  if (!plain) return std::nullopt;
  // A sound value of another type reads as absent, as in the plain store.
  if ((*plain)[0] != static_cast<std::uint8_t>(tag)) return std::nullopt;
  return Bytes(plain->begin() + 1, plain->end());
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
T LoadScalar(std::string_view key, Tag tag, T defaultValue, bool& damaged) {
  auto payload = Load(key, tag, damaged);
  if (!payload) return defaultValue;
  if (payload->size() != sizeof(T)) {
    damaged = true;
    return defaultValue;
  }
  std::array<std::uint8_t, sizeof(T)> raw{};
  std::memcpy(raw.data(), payload->data(), sizeof(T));
  if constexpr (std::endian::native == std::endian::big) std::reverse(raw.begin(), raw.end());
  return std::bit_cast<T>(raw);
}

}  // namespace

void ObscuredPrefs::ReportTampering(std::string_view key) {
  Debug::LogError("ObscuredPrefs: the stored value of \"" + std::string(key) +
                  "\" failed its integrity check; using the default");
  TamperingDetected.Raise();
}

template <class T>
T ObscuredPrefs::GetScalar(std::string_view key, int tag, T defaultValue) {
  bool damaged = false;
  T value = LoadScalar(key, static_cast<Tag>(tag), defaultValue, damaged);
  if (damaged) ReportTampering(key);
  return value;
}

void ObscuredPrefs::SetInt(std::string_view key, std::int32_t value) { StoreScalar(key, Tag::Int, value); }
std::int32_t ObscuredPrefs::GetInt(std::string_view key, std::int32_t defaultValue) {
  return GetScalar<std::int32_t>(key, static_cast<int>(Tag::Int), defaultValue);
}

void ObscuredPrefs::SetFloat(std::string_view key, float value) { StoreScalar(key, Tag::Float, value); }
float ObscuredPrefs::GetFloat(std::string_view key, float defaultValue) {
  return GetScalar<float>(key, static_cast<int>(Tag::Float), defaultValue);
}

void ObscuredPrefs::SetLong(std::string_view key, std::int64_t value) { StoreScalar(key, Tag::Long, value); }
std::int64_t ObscuredPrefs::GetLong(std::string_view key, std::int64_t defaultValue) {
  return GetScalar<std::int64_t>(key, static_cast<int>(Tag::Long), defaultValue);
}

void ObscuredPrefs::SetBool(std::string_view key, bool value) {
  StoreScalar<std::uint8_t>(key, Tag::Bool, value ? 1 : 0);
}
bool ObscuredPrefs::GetBool(std::string_view key, bool defaultValue) {
  std::uint8_t none = 0xff;
  std::uint8_t v = GetScalar<std::uint8_t>(key, static_cast<int>(Tag::Bool), none);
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
  bool damaged = false;
  auto payload = Load(key, Tag::String, damaged);
  if (damaged) ReportTampering(key);
  if (!payload) return std::string(defaultValue);
  return std::string(payload->begin(), payload->end());
}

ObscuredPrefs::ValueType ObscuredPrefs::TypeOf(std::string_view key) {
  bool damaged = false;
  std::optional<Bytes> plain = OpenStored(key, damaged);
  if (damaged) return ValueType::Damaged;
  if (!plain) return ValueType::Absent;
  switch (static_cast<Tag>((*plain)[0])) {
    case Tag::Int: return ValueType::Int;
    case Tag::Float: return ValueType::Float;
    case Tag::Long: return ValueType::Long;
    case Tag::Bool: return ValueType::Bool;
    case Tag::String: return ValueType::String;
  }
  return ValueType::Damaged;
}

const char* ObscuredPrefs::TypeName(ValueType type) {
  switch (type) {
    case ValueType::Absent: return "nothing";
    case ValueType::Int: return "int";
    case ValueType::Float: return "float";
    case ValueType::Long: return "long";
    case ValueType::Bool: return "bool";
    case ValueType::String: return "string";
    case ValueType::Damaged: return "a damaged value";
  }
  return "?";
}

bool ObscuredPrefs::HasKey(std::string_view key) { return PlayerPrefs::HasKey(StoredKey(key)); }
void ObscuredPrefs::DeleteKey(std::string_view key) { PlayerPrefs::DeleteKey(StoredKey(key)); }
void ObscuredPrefs::DeleteAll() { PlayerPrefs::DeleteAll(); }
void ObscuredPrefs::Save() { PlayerPrefs::Save(); }

std::string ObscuredPrefs::StoredKey(std::string_view key) { return StoredKeyWith(CurrentKeys(), key); }

}  // namespace engine
