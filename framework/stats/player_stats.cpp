#include "framework/stats/player_stats.h"

#include <fmt/format.h>

#include <clocale>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/obscured_prefs.h"
#include "engine/platform/player_prefs.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/vtx_context.h"
#include "framework/stats/bool_stat.h"
#include "framework/stats/date_stat.h"
#include "framework/stats/date_ticks.h"
#include "framework/stats/stat_errors.h"
#include "framework/stats/string_stat.h"

namespace vtx {

using engine::ObscuredPrefs;

namespace {

template <class S>
S& As(BaseStat& stat) {
  auto* typed = dynamic_cast<S*>(&stat);
  if (!typed) throw InvalidCastException();
  return *typed;
}

// Debug lines are filtered out unless the switch is on and the logger lets
// them through; the store skips building them otherwise, since it logs two
// per stat on every save.
bool DebugShown(const VtxLog& log) { return VtxLog::IsDebugModeOn && log.DebugLevel <= DebugLevels::Debug; }

std::string CultureName() {
  const char* name = std::setlocale(LC_TIME, nullptr);
  return name ? name : "";
}

// The date for a log line, or the warning that it has no such form.
std::string DateForLog(const VtxLog& log, const std::string& key, std::int64_t ticks) {
  if (auto text = DateTicks::ToInvariantString(ticks)) return *text;
  log.Warning(key + " can not be represented as string with current language info. Culture: " + CultureName());
  return std::to_string(ticks);
}

// The entry type a stat of `type` is stored as; nothing for a type the store
// does not know (the load refuses it with its own error).
std::optional<ObscuredPrefs::ValueType> StoredTypeFor(const StatType& type) {
  using V = ObscuredPrefs::ValueType;
  if (type == StatTypeOf<std::int32_t>()) return V::Int;
  if (type == StatTypeOf<float>()) return V::Float;
  if (type == StatTypeOf<std::string>() || type.IsCollection()) return V::String;
  if (type == StatTypeOf<bool>()) return V::Bool;
  if (type == StatTypeOf<std::int64_t>() || type == StatTypeOf<DateTime>()) return V::Long;
  return std::nullopt;
}

// A stored number outside the stat's declared bounds (an edited store, a
// bound tightened by an update) is loaded clamped, and said once: the game
// must never compute with a level below 1 or a negative income.
template <class V>
V ClampLoaded(const VtxLog& log, const std::string& key, V value, V fallback, V min, V max, bool& clamped) {
  V loaded = value;
  if constexpr (std::is_floating_point_v<V>) {
    if (std::isnan(value)) loaded = fallback;
  }
  if (loaded < min) loaded = min;
  if (loaded > max) loaded = max;
  clamped = !(loaded == value);
  if (clamped)
    log.Warning(fmt::format("Stored value {0} of {1} is outside its bounds [{2}, {3}]; loaded as {4}", value, key, min,
                            max, loaded),
                "PopulateFromPrefs");
  return loaded;
}

}  // namespace

PlayerStatsState& PlayerStats::State() { return Context::Current().Get<PlayerStatsState>(); }

VtxLog& PlayerStats::Log() { return State().log; }

void PlayerStats::Initialize(StatDictionary& stats) {
  State().stats = &stats;
  {
    // First runs write every default: one transaction instead of one each.
    engine::PlayerPrefs::Batch batch;
    std::vector<std::string> keys;
    keys.reserve(stats.Count());
    for (const auto& entry : stats) keys.push_back(entry.first);
    for (const auto& key : keys) {
      if (ObscuredPrefs::HasKey(key))
        PopulateFromPrefs(key);
      else
        SaveToPrefs(key, stats.At(key).GetStatType());
    }
  }
  // Started without a key: a second Initialize is refused as a duplicate of
  // the running save loop rather than starting another.
  CoroutineController::StartCoroutine(SavePlayerStatsCoroutine({}, SaveInterval), false, {});
}

bool PlayerStats::HasStat(std::string_view statKey) { return State().stats && State().stats->Contains(statKey); }

BaseStat& PlayerStats::Lookup(std::string_view statKey) {
  if (!State().stats) throw KeyNotFoundException(std::string(statKey));
  return State().stats->At(statKey);
}

void PlayerStats::LogMissing(std::string_view statKey) {
  Log().Error(std::string(statKey) + " does NOT exist in DefaultPlayerStats.");
}

void PlayerStats::PopulateFromPrefs(const std::string& statKey) {
  BaseStat& stat = State().stats->At(statKey);
  const StatType& type = stat.GetStatType();
  const bool debug = DebugShown(Log());
  if (debug) Log().Debug("Populating " + statKey);

  // A value stored as another type is not the player's value under another
  // name: it is said, and the default stays (a value that fails the tamper
  // check is said by the store and reads as the default too), never zero,
  // which would be outside the bounds of most stats.
  if (auto expected = StoredTypeFor(type)) {
    const auto stored = ObscuredPrefs::TypeOf(statKey);
    if (stored != *expected && stored != ObscuredPrefs::ValueType::Damaged &&
        stored != ObscuredPrefs::ValueType::Absent) {
      Log().Error(fmt::format("Value with Key {0} is stored as {1}, not as {2}; the default is kept", statKey,
                            ObscuredPrefs::TypeName(stored), ObscuredPrefs::TypeName(*expected)),
                "PopulateFromPrefs");
      return;
    }
  }

  std::string shown;
  bool lowerCaseKey = false;
  // A clamped value is written back at once, so the warning comes once.
  bool clamped = false;
  if (type == StatTypeOf<std::int32_t>()) {
    auto& old = As<IntStat>(stat);
    std::int32_t value = ClampLoaded(Log(), statKey, ObscuredPrefs::GetInt(statKey, old.Current()), old.Current(),
                                     old.Min(), old.Max(), clamped);
    State().stats->Replace(statKey, std::make_unique<IntStat>(old.Min(), old.Max(), value));
    if (debug) shown = fmt::format("{}", value);
  } else if (type == StatTypeOf<float>()) {
    auto& old = As<FloatStat>(stat);
    float value = ClampLoaded(Log(), statKey, ObscuredPrefs::GetFloat(statKey, old.Current()), old.Current(), old.Min(),
                              old.Max(), clamped);
    State().stats->Replace(statKey, std::make_unique<FloatStat>(old.Min(), old.Max(), value));
    if (debug) shown = fmt::format("{}", value);
  } else if (type == StatTypeOf<std::string>()) {
    auto& old = As<StringStat>(stat);
    std::string value = ObscuredPrefs::GetString(statKey, old.Current());
    State().stats->Replace(statKey, std::make_unique<StringStat>(value));
    if (debug) shown = value;
  } else if (type.IsCollection()) {
    auto& collection = As<StringStat>(stat);
    std::string text = ObscuredPrefs::GetString(statKey, collection.Current());
    try {
      collection.Reconstruct(text);
    } catch (const nlohmann::json::exception& e) {
      // Unreadable stored text must not stop the game from starting: the
      // default stays in memory and the stored text stays untouched until
      // the stat is next changed.
      Log().Error(fmt::format("Value with Key {0} can not be read ({1}); the default is kept", statKey, e.what()),
                "PopulateFromPrefs");
      return;
    }
    if (debug) shown = text;
  } else if (type == StatTypeOf<bool>()) {
    auto& old = As<BoolStat>(stat);
    bool value = ObscuredPrefs::GetBool(statKey, old.Current());
    State().stats->Replace(statKey, std::make_unique<BoolStat>(value));
    if (debug) shown = fmt::format("{}", value);
  } else if (type == StatTypeOf<std::int64_t>()) {
    auto& old = As<LongStat>(stat);
    std::int64_t value = ClampLoaded(Log(), statKey, ObscuredPrefs::GetLong(statKey, old.Current()), old.Current(),
                                     old.Min(), old.Max(), clamped);
    State().stats->Replace(statKey, std::make_unique<LongStat>(old.Min(), old.Max(), value));
    if (debug) shown = fmt::format("{}", value);
    lowerCaseKey = true;
  } else if (type == StatTypeOf<DateTime>()) {
    auto& old = As<DateStat>(stat);
    std::int64_t stored = ObscuredPrefs::GetLong(statKey, old.Current());
    std::int64_t ticks = stored;
    if (!DateTicks::IsValid(stored)) {
      if (debug) Log().Debug("Incoming value was saved as Binary", "PopulateFromPrefs");
      try {
        ticks = DateTicks::FromBinary(stored);
      } catch (const std::invalid_argument&) {
        // As for unreadable text: keep the default, keep the stored value,
        // let the rest of the table load.
        Log().Error(fmt::format("Value {0} with key {1} is not a date; the default is kept", stored, statKey),
                  "PopulateFromPrefs");
        return;
      }
    }
    State().stats->Replace(statKey, std::make_unique<DateStat>(ticks));
    if (debug) shown = DateForLog(Log(), statKey, ticks);
    lowerCaseKey = true;
  } else {
    throw InvalidCastException(fmt::format("Wrong Type {0} in default player data dictionary ", type.name));
  }

  if (debug) {
    Log().Debug(lowerCaseKey ? fmt::format("Value {0} with key {1} Loaded", shown, statKey)
                           : fmt::format("Value {0} with Key {1} Loaded", shown, statKey),
              "PopulateFromPrefs");
  }
  if (clamped) SaveToPrefs(statKey, type);
}

void PlayerStats::SaveToPrefs(const std::string& statKey, const StatType& type) {
  BaseStat& stat = State().stats->At(statKey);
  const bool debug = DebugShown(Log());
  std::string shown;
  if (type == StatTypeOf<std::int32_t>()) {
    auto value = stat.Get<std::int32_t>();
    ObscuredPrefs::SetInt(statKey, value);
    if (debug) shown = fmt::format("{}", value);
  } else if (type == StatTypeOf<float>()) {
    auto value = stat.Get<float>();
    ObscuredPrefs::SetFloat(statKey, value);
    if (debug) shown = fmt::format("{}", value);
  } else if (type == StatTypeOf<std::string>()) {
    auto value = stat.Get<std::string>();
    ObscuredPrefs::SetString(statKey, value);
    if (debug) shown = value;
  } else if (type == StatTypeOf<bool>()) {
    auto value = stat.Get<bool>();
    ObscuredPrefs::SetBool(statKey, value);
    if (debug) shown = fmt::format("{}", value);
  } else if (type == StatTypeOf<std::int64_t>()) {
    auto value = stat.Get<std::int64_t>();
    ObscuredPrefs::SetLong(statKey, value);
    if (debug) shown = fmt::format("{}", value);
  } else if (type.IsCollection()) {
    if (auto* text = dynamic_cast<StringStat*>(&stat)) ObscuredPrefs::SetString(statKey, text->Current());
    return;
  } else if (stat.GetStatType() == StatTypeOf<DateTime>()) {
    // The stat's own ticks: the DateTime it hands out keeps milliseconds only.
    auto* date = dynamic_cast<DateStat*>(&stat);
    std::int64_t ticks = date ? date->Current() : DateTicks::FromDate(stat.Get<DateTime>());
    ObscuredPrefs::SetLong(statKey, ticks);
    if (debug)
      Log().Debug(fmt::format("Value {0} with Key {1} Saved", DateForLog(Log(), statKey, ticks), statKey), "SaveToPrefs");
    return;
  } else {
    throw InvalidCastException();
  }
  if (debug) Log().Debug(fmt::format("Value {0} with Key {1} Saved", shown, statKey), "SaveToPrefs");
}

void PlayerStats::SaveDirtyStats(engine::PlayerPrefs::Lock lock) {
  if (!State().stats) return;
  std::size_t dirty = 0;
  for (const auto& entry : *State().stats) dirty += entry.second->IsDirty() ? 1 : 0;
  if (dirty == 0) return;
  const auto failuresBefore = engine::PlayerPrefs::WriteFailures();
  std::vector<BaseStat*> saved;
  {
    engine::PlayerPrefs::Batch batch(lock);
    if (!batch.Started()) {
      Log().Error(fmt::format("{0} stats could not be saved; they are kept for the next save.", dirty),
                "SaveDirtyStats");
      return;
    }
    const bool debug = DebugShown(Log());
    for (const auto& [key, stat] : *State().stats) {
      if (!stat->IsDirty()) continue;
      SaveToPrefs(key, stat->GetStatType());
      stat->SetIsDirty(false);
      saved.push_back(&*stat);
      if (debug) Log().Debug(fmt::format(" {0} stat saved as {1}", key, stat->GetStatType().name), "SaveTimerCoroutine");
    }
  }
  if (engine::PlayerPrefs::WriteFailures() != failuresBefore) {
    // The store did not keep the writes (a full disk, a batch that failed to
    // commit): the stats stay dirty for the next save instead of being lost
    // as if saved.
    for (BaseStat* stat : saved) stat->RestoreDirty();
    Log().Error(fmt::format("{0} stats could not be saved; they are kept for the next save.", saved.size()),
              "SaveDirtyStats");
  }
}

void PlayerStats::SaveDirtyStatsAndCheckpoint() {
  SaveDirtyStats();
  engine::PlayerPrefs::CheckpointInBackground();
}

engine::Routine PlayerStats::SavePlayerStatsCoroutine(engine::RoutineOf<PlayerStats>, float waitTime) {
  for (;;) {
    SaveDirtyStats();
    co_yield engine::WaitForSecondsRealtime{waitTime};
  }
}

void PlayerStats::OnAppQuit() { SaveDirtyStats(); }

void PlayerStats::OnPauseStateChanged(bool isPaused) {
  if (isPaused) SaveDirtyStats();
}

}  // namespace vtx
