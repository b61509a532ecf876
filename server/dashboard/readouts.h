#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

#include "server/core/clock.h"
#include "server/store/store.h"

namespace hqserver {

// A span of whole UTC days, both ends included, as "YYYY-MM-DD".
struct DayRange {
  std::string from, to;  // empty: open on that side
  bool Contains(const std::string& day) const {
    return (from.empty() || day >= from) && (to.empty() || day <= to);
  }
};

// The players a read-out counts: of a span of days, a platform and a client version (each
// unset: all). Days count by the day a record arrived (the install day for retention).
struct Slice {
  DayRange days;
  std::optional<int64_t> platform;
  std::optional<double> version;
  std::string Key() const;
};

// The slice of the query fields `from`, `to`, `platform` and `version`; an error text when one is
// malformed.
std::optional<Slice> ParseSlice(std::string_view from, std::string_view to, std::string_view platform,
                                std::string_view version, std::string* error);

// Days since 1970-01-01 of a "YYYY-MM-DD" date between 2000 and 2100, else nothing.
std::optional<int64_t> ParseDay(std::string_view text);
// The range of the query fields `from` and `to`; an error text when one is not a date, the range
// is reversed or longer than ten years.
std::optional<DayRange> ParseDayRange(std::string_view from, std::string_view to, std::string* error);

// The dashboard's figures as JSON texts, computed from a store that it only reads. Each read-out
// is kept for `maxAgeMs`; an older one is answered at once while a thread of the read-outs
// computes it anew, so only the very first request of a read-out waits for the store.
class Readouts {
 public:
  Readouts(Store& store, Clock clock, int64_t maxAgeMs);
  ~Readouts();

  std::string Games();
  // Nothing when the game does not exist.
  std::optional<std::string> Sessions(int64_t gameId, const DayRange& range);
  std::optional<std::string> Revenue(int64_t gameId, const DayRange& range);
  std::optional<std::string> Installs(int64_t gameId);
  std::optional<std::string> AbTests(int64_t gameId);
  std::optional<std::string> Devices(int64_t gameId);
  // Read-outs of the daily roll-ups, of one slice: "funnel" (with win rate and drop-off), "days"
  // (active players, sessions, play time, revenue), "retention" (by install cohort), "campaigns"
  // (installs by source and campaign), "ab" (groups on retention and revenue).
  std::optional<std::string> Sliced(const std::string& kind, int64_t gameId, const Slice& slice);
  bool GameExists(int64_t gameId);

  // Computes every read-out of every game behind the scenes, so the first visitor does not wait.
  void WarmUp();
  // Returns once no read-out is being computed anew (tests).
  void WaitIdle();

  // The read-outs as computed now, past the cache (for measurements).
  std::string Compute(const std::string& kind, int64_t gameId, const Slice& slice = {});

 private:
  struct Entry {
    std::string text;
    int64_t computedMs = 0;
    bool ready = false;
    bool computing = false;
  };
  using Key = std::tuple<std::string, int64_t, std::string>;

  std::string Cached(const std::string& kind, int64_t gameId, const Slice& slice = {});
  void Refresher();

  Store& store_;
  Clock clock_;
  int64_t maxAgeMs_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<Key, Entry> entries_;
  std::deque<std::pair<Key, Slice>> stale_;
  bool stopping_ = false;
  std::thread refresher_;
};

}  // namespace hqserver
