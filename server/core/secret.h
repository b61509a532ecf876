#pragma once

#include <string>
#include <string_view>

namespace hqserver {

// A game's secret key is kept only as salt + HMAC-SHA-256(salt, secret), both hex.
struct SecretHash {
  std::string salt;
  std::string hash;
};

SecretHash HashSecret(std::string_view secret);
// Constant-time in the length of the stored hash.
bool VerifySecret(std::string_view secret, const SecretHash& stored);

std::string RandomHex(size_t bytes);
uint64_t RandomU64();
std::string Sha256Hex(std::string_view data);
// HMAC-SHA-256 of `data` under `key`, hex.
std::string HmacHex(std::string_view key, std::string_view data);
// Equal texts, compared in time that depends on their lengths only.
bool EqualInConstantTime(std::string_view a, std::string_view b);

}  // namespace hqserver
