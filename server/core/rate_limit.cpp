/*
 * Limits callers with token buckets that are refilled lazily: no timer runs, and Acquire works out
 * from the clock what a bucket gained since its last use. Buckets are spread over shards by key
 * hash, each with its own mutex, so callers in different shards do not wait for each other.
 */
#include "server/core/rate_limit.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace hqserver {

// A burst below 1 is raised to 1, or a request of cost 1 could never pass.
RateLimiter::RateLimiter(double perSecond, double burst, Clock clock)
    : perSecond_(perSecond), burst_(std::max(1.0, burst)), clock_(std::move(clock)) {}

int RateLimiter::Acquire(std::string_view key, double cost) {
  if (perSecond_ <= 0) return 0;
  int64_t now = clock_();
  Shard& shard = shards_[std::hash<std::string_view>{}(key) % kShards];
  std::lock_guard lock(shard.mutex);
  auto it = shard.buckets.find(std::string(key));
  if (it == shard.buckets.end()) {
    // Full buckets are indistinguishable from absent ones, so dropping them all bounds memory
    // without letting anyone past the limit for more than one burst.
    if (shard.buckets.size() >= kMaxKeysPerShard) {
      std::erase_if(shard.buckets, [&](const auto& kv) {
        return kv.second.tokens + (now - kv.second.lastMs) * perSecond_ / 1000.0 >= burst_;
      });
    }
    it = shard.buckets.emplace(std::string(key), Bucket{burst_, now}).first;
  }
  Bucket& b = it->second;
  // A clock that stands still or steps back adds nothing and leaves lastMs alone.
  if (now > b.lastMs) {
    b.tokens = std::min(burst_, b.tokens + (now - b.lastMs) * perSecond_ / 1000.0);
    b.lastMs = now;
  }
  if (b.tokens >= cost) {
    b.tokens -= cost;
    return 0;
  }
  // At 0.1 tokens per second, an empty bucket and a cost of 1 give 1 / 0.1 = 10 seconds.
  double wait = (std::min(cost, burst_) - b.tokens) / perSecond_;
  return std::max(1, static_cast<int>(std::min(std::ceil(wait), 1e9)));
}

void RateLimiter::Refund(std::string_view key, double cost) {
  if (perSecond_ <= 0) return;
  Shard& shard = shards_[std::hash<std::string_view>{}(key) % kShards];
  std::lock_guard lock(shard.mutex);
  auto it = shard.buckets.find(std::string(key));
  // A bucket already dropped counts as full, so there is nothing to give back.
  if (it != shard.buckets.end()) it->second.tokens = std::min(burst_, it->second.tokens + cost);
}

}  // namespace hqserver
