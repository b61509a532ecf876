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
  // `cost`: what the request uses up (1 for a request; bytes or records for a quota). A cost
  // beyond the burst is never allowed (Fits tells beforehand).
  int Acquire(std::string_view key, double cost = 1.0);
  // Gives back what an Acquire took for a request that then went no further.
  void Refund(std::string_view key, double cost);
  bool Enabled() const { return perSecond_ > 0; }
  bool Fits(double cost) const { return !Enabled() || cost <= burst_; }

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
