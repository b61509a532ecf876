/*
 * Wraps OpenSSL's random source, SHA-256 and HMAC, and hands results out as lowercase hex, except
 * for RandomU64. HashSecret and VerifySecret both go through Mac, so a stored hash can be
 * recomputed from its salt. A failing OpenSSL call throws runtime_error, so no caller goes on with
 * an unfilled buffer.
 */
#include "server/core/secret.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace hqserver {
namespace {

std::string ToHex(const unsigned char* data, size_t len) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (size_t i = 0; i < len; ++i) {
    // High half first: the byte 0xa3 becomes "a3".
    out.push_back(digits[data[i] >> 4]);
    out.push_back(digits[data[i] & 15]);
  }
  return out;
}

// The salt is the HMAC key and the secret is the message; the result is 64 hex digits.
std::string Mac(std::string_view salt, std::string_view secret) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (HMAC(EVP_sha256(), salt.data(), static_cast<int>(salt.size()),
           reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), out, &len) == nullptr) {
    throw std::runtime_error("HMAC failed");
  }
  return ToHex(out, len);
}

}  // namespace

std::string RandomHex(size_t bytes) {
  std::vector<unsigned char> buf(bytes);
  if (RAND_bytes(buf.data(), static_cast<int>(buf.size())) != 1) throw std::runtime_error("RAND_bytes failed");
  return ToHex(buf.data(), buf.size());
}

uint64_t RandomU64() {
  uint64_t v = 0;
  if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1) throw std::runtime_error("RAND_bytes failed");
  return v;
}

SecretHash HashSecret(std::string_view secret) {
  SecretHash h;
  // 16 random bytes make 32 hex digits. That text itself, not the bytes behind it, keys the MAC,
  // so the stored salt must be passed on unchanged.
  h.salt = RandomHex(16);
  h.hash = Mac(h.salt, secret);
  return h;
}

bool VerifySecret(std::string_view secret, const SecretHash& stored) {
  std::string candidate = Mac(stored.salt, secret);
  // CRYPTO_memcmp reads the same length from both sides, so unequal lengths must be ruled out
  // first.
  if (candidate.size() != stored.hash.size()) return false;
  return CRYPTO_memcmp(candidate.data(), stored.hash.data(), candidate.size()) == 0;
}

std::string HmacHex(std::string_view key, std::string_view data) { return Mac(key, data); }

bool EqualInConstantTime(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string Sha256Hex(std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), out, &len, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("digest failed");
  }
  return ToHex(out, len);
}

}  // namespace hqserver
