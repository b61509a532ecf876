/*
 * Checks that hashing one secret twice gives different salts and hashes, and that each verifies
 * only with that secret.
 */
#include "server/core/secret.h"

#include <gtest/gtest.h>

namespace hqserver {
namespace {

TEST(SecretTest, SaltedHashVerifiesOnlyTheSecret) {
  SecretHash a = HashSecret("s3cret-key");
  SecretHash b = HashSecret("s3cret-key");
  EXPECT_NE(a.salt, b.salt);
  EXPECT_NE(a.hash, b.hash);
  EXPECT_EQ(a.hash.find("s3cret"), std::string::npos);
  EXPECT_TRUE(VerifySecret("s3cret-key", a));
  EXPECT_TRUE(VerifySecret("s3cret-key", b));
  EXPECT_FALSE(VerifySecret("s3cret-kez", a));
  EXPECT_FALSE(VerifySecret("", a));
  // A hash one digit short must fail on its length.
  EXPECT_FALSE(VerifySecret("s3cret-key", SecretHash{a.salt, a.hash.substr(1)}));
}

}  // namespace
}  // namespace hqserver
