#pragma once
// PlayerStats: the persisted stat store. The table of default stats is handed
// in once (Initialize); from then on reads and writes touch only the stat
// objects in memory, every real change marks its stat dirty, and dirty stats
// are written to the obscured preference store every 15 seconds of real time
// and whenever the game flow sees the application pause or quit
// (SaveDirtyStats).
//
// A key that is not in the table, or a value read or written as the wrong
// type, is logged and raised to the caller.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/platform/player_prefs.h"
#include "engine/routine/routine.h"
#include "framework/runtime/vtx_log.h"
#include "framework/stats/base_stat.h"
#include "framework/stats/custom_stat_exception.h"
#include "framework/stats/stat_bounds.h"
#include "framework/stats/stat_dictionary.h"

namespace vtx {

struct PlayerStatsState;

// Its state (the table, the logger) is the current context's.
class PlayerStats {
 public:
  static VtxLog& Log();
  // Seconds of real time between two saves of the dirty stats.
  static constexpr float SaveInterval = 15.0f;

  // Loads every stat the preference store holds, writes the default of every
  // other one, and starts the periodic save. The table stays owned by its
  // creator and must outlive the store's use of it.
  static void Initialize(StatDictionary& stats);

  // True for a key of the default table, whatever the preference store holds.
  static bool HasStat(std::string_view statKey);

  template <class T>
  static StatResult<T> Get(std::string_view statKey) {
    try {
      return Lookup(statKey).template Get<T>();
    } catch (...) {
      LogMissing(statKey);
      throw;
    }
  }

  template <class T>
  static void Set(std::string_view statKey, const T& value) {
    try {
      Lookup(statKey).Set(value);
    } catch (...) {
      LogMissing(statKey);
      throw;
    }
  }

  // Bounds of an IntStat (int), FloatStat (float) or LongStat (std::int64_t);
  // any other T raises CustomStatException.
  template <class T>
  static T GetMin(std::string_view statKey) {
    if constexpr (detail::kHasBounds<T>) {
      return detail::AsBounded<T>(Lookup(statKey)).Min();
    } else {
      throw CustomStatException::For<T>();
    }
  }
  template <class T>
  static T GetMax(std::string_view statKey) {
    if constexpr (detail::kHasBounds<T>) {
      return detail::AsBounded<T>(Lookup(statKey)).Max();
    } else {
      throw CustomStatException::For<T>();
    }
  }

  // Writes every dirty stat to the preference store (in one transaction) and
  // marks it clean. It runs on the main thread, so a store that another
  // connection is writing is not waited for: the stats stay dirty (without a
  // second Changed) for the next save, as they do when the store does not
  // keep the writes.
  static void SaveDirtyStats() { SaveDirtyStats(engine::PlayerPrefs::Lock::Try); }
  // The same, choosing whether to wait for a busy store: a process about to
  // end has no next save.
  static void SaveDirtyStats(engine::PlayerPrefs::Lock lock);
  // The save at the end of a level: the dirty stats, then a passive
  // checkpoint of the store on a thread of its own, so that the main file
  // holds the player's progress and the write-ahead log stays small (without
  // it, losing the log would lose everything since the install).
  static void SaveDirtyStatsAndCheckpoint();

 private:
  static BaseStat& Lookup(std::string_view statKey);
  static void LogMissing(std::string_view statKey);

  static void PopulateFromPrefs(const std::string& statKey);
  static void SaveToPrefs(const std::string& statKey, const StatType& type);
  static engine::Routine SavePlayerStatsCoroutine(engine::RoutineOf<PlayerStats>, float waitTime);
  static void OnAppQuit();
  static void OnPauseStateChanged(bool isPaused);

  static PlayerStatsState& State();
};

struct PlayerStatsState {
  StatDictionary* stats = nullptr;
  VtxLog log{"PlayerStats", DebugLevels::Info};
};

}  // namespace vtx
