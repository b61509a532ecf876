#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/core/clock.h"

namespace hqserver {

// Token buckets keyed by caller (address or device). A rate of 0 switches the limit off.
class RateLimiter {
 public:
  RateLimiter(double perSecond, double burst, Clock clock);

  // 0 when allowed; otherwise the whole seconds after which a retry would be allowed (>= 1).
  int Acquire(std::string_view key);
  bool Enabled() const { return perSecond_ > 0; }

 private:
  struct Bucket {
    double tokens;
    int64_t lastMs;
  };
  static constexpr size_t kShards = 16;
  static constexpr size_t kMaxKeysPerShard = 50000;
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
  };

  double perSecond_;
  double burst_;
  Clock clock_;
  Shard shards_[kShards];
};

}  // namespace hqserver
