/*
 * Turns a game's stored figures into JSON texts and keeps them in a cache keyed by kind, game and
 * slice. A request checks the game against the cached games list and then goes through Cached,
 * which computes a text on the caller's thread the first time and afterwards returns the kept one,
 * even when it is old. Old texts are queued for one background thread that recomputes them.
 * Compute picks the query function from two tables at the end. The cache, the queue and the stop
 * flag are shared under mutex_, which is released while a query runs.
 */
#include "server/dashboard/readouts.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <set>

#include "server/core/payloads.h"

namespace hqserver {
namespace {

using nlohmann::json;

// Ten years of 366 days. The limit is checked only when both ends of a range are given; an open
// range is not measured.
constexpr int64_t kMaxRangeDays = 3660;
constexpr size_t kMaxDeviceRows = 500;
constexpr size_t kMaxEntries = 4000;  // read-outs kept, of every game and slice

// Days since 1970-01-01 in the Gregorian calendar. The year is made to start in March, so a leap
// day falls at its end and month lengths follow one formula. For 2000-03-01 the era is 5 and the
// day of the era 0, giving 5 * 146097 - 719468 = 11017.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The scale is a power of ten: Round(61.27, 10) goes through 613 and gives 61.3.
double Round(double v, double scale) { return std::round(v * scale) / scale; }

// The cached text covers all the game's days, so a date range costs a parse here instead of a
// query and a cache entry of its own. The kept days are moved out of the parsed copy, and the
// cached text is untouched.
json FilterDays(const std::string& text, const DayRange& range) {
  json all = json::parse(text);
  json out = json::array();
  for (auto& d : all) {
    if (range.Contains(d["day"].get<std::string>())) out.push_back(std::move(d));
  }
  return out;
}

}  // namespace

// Accepts exactly YYYY-MM-DD and gives the day number, or nullopt for a wrong shape, a year
// outside 2000 to 2100 or a day the month does not have. The digit check has to come before num,
// which subtracts '0' without looking.
std::optional<int64_t> ParseDay(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
  }
  auto num = [&](size_t at, size_t n) {
    int64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = v * 10 + (t[at + i] - '0');
    return v;
  };
  int64_t y = num(0, 4), m = num(5, 2), d = num(8, 2);
  if (y < 2000 || y > 2100 || m < 1 || m > 12 || d < 1) return std::nullopt;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The century rule matters at the edges of the accepted years: 2000-02-29 is a day, 2100-02-29
  // is refused.
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0)) return std::nullopt;
  return DaysFromCivil(y, m, d);
}

// An empty end leaves the range open on that side. The error text is written only when nullopt is
// returned, and the result keeps the dates as text, not as the day numbers used for the checks.
std::optional<DayRange> ParseDayRange(std::string_view from, std::string_view to, std::string* error) {
  std::optional<int64_t> f, t;
  if (!from.empty() && !(f = ParseDay(from))) {
    *error = "\"from\" must be a date YYYY-MM-DD between 2000 and 2100";
    return std::nullopt;
  }
  if (!to.empty() && !(t = ParseDay(to))) {
    *error = "\"to\" must be a date YYYY-MM-DD between 2000 and 2100";
    return std::nullopt;
  }
  // Equal ends pass and mean a single day.
  if (f && t && *f > *t) {
    *error = "the date range is reversed";
    return std::nullopt;
  }
  if (f && t && *t - *f >= kMaxRangeDays) {
    *error = "the date range is longer than ten years";
    return std::nullopt;
  }
  return DayRange{std::string(from), std::string(to)};
}

// Part of the cache key, so a new filter in Slice must be added here or different slices would
// share one text. The bars keep absent fields in place: from 2026-01-01 with platform 2 and
// version 1.2 gives "2026-01-01||2|1.200000", and no filter at all gives "|||".
std::string Slice::Key() const {
  std::string k = days.from + "|" + days.to + "|";
  if (platform) k += std::to_string(*platform);
  k += "|";
  if (version) k += std::to_string(*version);
  return k;
}

// Builds a slice from request text, where an empty field means no filter. It stops at the first
// bad field with the reason in error. ParamsOf relies on the dates having been checked here.
std::optional<Slice> ParseSlice(std::string_view from, std::string_view to, std::string_view platform,
                                std::string_view version, std::string* error) {
  auto days = ParseDayRange(from, to, error);
  if (!days) return std::nullopt;
  Slice s{*days, std::nullopt, std::nullopt};
  if (!platform.empty()) {
    // At most three digits, so the stoll below can neither overflow nor meet a sign.
    if (platform.size() > 3 || platform.find_first_not_of("0123456789") != std::string_view::npos) {
      *error = "\"platform\" must be a platform number";
      return std::nullopt;
    }
    s.platform = std::stoll(std::string(platform));
  }
  // The emptiness test also guards front() and back() below, which need at least one character.
  if (!version.empty()) {
    // A version as the client reports it, e.g. "1.2": digits with at most one dot.
    bool ok = version.size() <= 12 && version.find_first_not_of("0123456789.") == std::string_view::npos &&
              std::count(version.begin(), version.end(), '.') <= 1 && version.front() != '.' && version.back() != '.';
    if (!ok) {
      *error = "\"version\" must be a client version such as 1.2";
      return std::nullopt;
    }
    // The version is compared as a number, so "1.1" and "1.10" ask for the same slice.
    s.version = std::stod(std::string(version));
  }
  return s;
}

// The thread starts in the body, when the members it uses are already constructed.
Readouts::Readouts(Store& store, Clock clock, int64_t maxAgeMs)
    : store_(store), clock_(std::move(clock)), maxAgeMs_(maxAgeMs) {
  refresher_ = std::thread([this] { Refresher(); });
}

// The flag is set under the mutex so that the refresher cannot miss it between testing its
// condition and going to sleep. The join waits for a query in progress, since that thread still
// uses the members; refreshes left in the queue are dropped.
Readouts::~Readouts() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  refresher_.join();
}

// Returns the text for a key in one of three ways: a ready entry at once, whatever its age; an
// entry being computed for the first time after waiting for it; otherwise by computing it here.
// The computing flag marks a key as taken, whether by a request or by the queue, and keeps a
// second query for it from starting.
std::string Readouts::Cached(const std::string& kind, int64_t gameId, const Slice& slice) {
  Key key{kind, gameId, slice.Key()};
  std::unique_lock lock(mutex_);
  if (entries_.size() >= kMaxEntries && !entries_.count(key)) {
    // Every slice asked for is kept: past the bound, the one computed longest ago makes room.
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      // Entries being computed are passed over: erasing one would lose its flag and let a second
      // query start. If all of them are computing, nothing is erased and the map grows past the
      // bound for a while.
      if (!it->second.computing && (oldest == entries_.end() || it->second.computedMs < oldest->second.computedMs)) {
        oldest = it;
      }
    }
    if (oldest != entries_.end()) entries_.erase(oldest);
  }
  for (;;) {
    // Looked up anew on each turn, because the wait below releases the lock and the entry may have
    // been evicted meanwhile.
    Entry& e = entries_[key];
    if (e.ready) {
      // The caller gets the old text without waiting. Setting the flag before queueing keeps later
      // requests from queueing the same key again.
      if (clock_() - e.computedMs >= maxAgeMs_ && !e.computing) {
        e.computing = true;
        stale_.push_back({key, slice});
        changed_.notify_all();
      }
      return e.text;
    }
    // Also reached by a waiter after another thread's first computation failed, so the waiter then
    // tries for itself.
    if (!e.computing) break;
    changed_.wait(lock);  // someone computes it for the first time: one query, not one per request
  }
  entries_[key].computing = true;
  // Without releasing the lock, requests for texts that are ready would wait for this query too.
  lock.unlock();
  std::string text;
  try {
    text = Compute(kind, gameId, slice);
  } catch (...) {
    // The flag must be cleared and the waiters woken before the exception goes on, or requests for
    // this key would wait for a result that is not coming.
    lock.lock();
    entries_[key].computing = false;
    changed_.notify_all();
    throw;
  }
  lock.lock();
  Entry& e = entries_[key];
  e.text = text;
  e.computedMs = clock_();
  e.ready = true;
  e.computing = false;
  changed_.notify_all();
  return text;
}

// Body of the background thread: takes queued keys one at a time, computes them without the lock
// and puts the text in place. Until then Cached serves the previous text.
void Readouts::Refresher() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // changed_ also signals finished computations, so a wake-up alone does not mean there is work;
    // the condition is tested again each time.
    changed_.wait(lock, [&] { return stopping_ || !stale_.empty(); });
    if (stopping_) return;
    // Key and slice are copied out, because pop_front destroys the queue's own and they are needed
    // after the lock is released.
    auto [key, slice] = stale_.front();
    stale_.pop_front();
    lock.unlock();
    std::optional<std::string> text;
    try {
      text = Compute(std::get<0>(key), std::get<1>(key), slice);
    } catch (const std::exception&) {
      // the old figures stay; the next request after the time-out asks again
    }
    lock.lock();
    Entry& e = entries_[key];
    if (text) {
      e.text = std::move(*text);
      e.ready = true;
    }
    // Set after a failure too, so a failing query for a ready entry is retried once per maximum
    // age and not on each request. An entry that was never ready stays so, and a request waiting
    // for it computes it itself.
    e.computedMs = clock_();
    e.computing = false;
    changed_.notify_all();
  }
}

// Queues the unsliced read-outs of the known games for the refresher and returns without waiting
// for them. The games list is fetched first, on the caller's thread and before the lock is taken,
// because Cached locks the same mutex.
void Readouts::WarmUp() {
  std::vector<int64_t> games;
  for (const auto& g : json::parse(Cached("games", 0))) games.push_back(g["id"].get<int64_t>());
  std::lock_guard lock(mutex_);
  for (int64_t id : games) {
    for (const char* kind : {"sessions", "revenue", "installs", "ab", "devices", "sliced-funnel",
                             "sliced-days", "sliced-retention", "sliced-campaigns", "sliced-ab"}) {
      Key key{kind, id, Slice{}.Key()};
      Entry& e = entries_[key];
      if (e.ready || e.computing) continue;
      // A request that arrives before the refresher gets to this entry sees the flag and waits for
      // it instead of running its own query.
      e.computing = true;
      stale_.push_back({key, Slice{}});
    }
  }
  changed_.notify_all();
}

// Blocks until the queue is empty and no entry is being computed. Both tests are needed: a key
// taken off the queue is still in work until its flag is cleared.
void Readouts::WaitIdle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] {
    if (!stale_.empty()) return false;
    for (const auto& [k, e] : entries_) {
      if (e.computing) return false;
    }
    return true;
  });
}

// Answers from the cached list, so a game created after that list was computed is unknown until
// the list is refreshed.
bool Readouts::GameExists(int64_t gameId) {
  for (const auto& g : json::parse(Cached("games", 0))) {
    if (g["id"].get<int64_t>() == gameId) return true;
  }
  return false;
}

std::string Readouts::Games() { return Cached("games", 0); }

// The prefix leads to the names in kSlicedReadouts; a kind not listed there ends in the exception
// from Compute. The game is checked first, so unknown ids give nullopt and take no cache entry.
std::optional<std::string> Readouts::Sliced(const std::string& kind, int64_t gameId, const Slice& slice) {
  if (!GameExists(gameId)) return std::nullopt;
  return Cached("sliced-" + kind, gameId, slice);
}

std::optional<std::string> Readouts::Sessions(int64_t gameId, const DayRange& range) {
  if (!GameExists(gameId)) return std::nullopt;
  return FilterDays(Cached("sessions", gameId), range).dump();
}

std::optional<std::string> Readouts::Revenue(int64_t gameId, const DayRange& range) {
  if (!GameExists(gameId)) return std::nullopt;
  return FilterDays(Cached("revenue", gameId), range).dump();
}

std::optional<std::string> Readouts::Installs(int64_t gameId) {
  if (!GameExists(gameId)) return std::nullopt;
  return Cached("installs", gameId);
}

std::optional<std::string> Readouts::AbTests(int64_t gameId) {
  if (!GameExists(gameId)) return std::nullopt;
  return Cached("ab", gameId);
}

std::optional<std::string> Readouts::Devices(int64_t gameId) {
  if (!GameExists(gameId)) return std::nullopt;
  return Cached("devices", gameId);
}

namespace {

// Each read-out: a game's figures (every game's for "games") as a JSON array.
json GamesReadout(Store& store, int64_t) {
  json out = json::array();
  std::map<int64_t, int64_t> players;
  store.Db().Run([&](Tx& tx) {
    for (const Row& r : tx.Query("SELECT game_id, COUNT(*) FROM players GROUP BY game_id")) {
      players[r[0].Int()] = r[1].Int();
    }
  });
  // The secret's salt and hash stay in the store.
  for (const GameRow& g : store.ListGames()) {
    // The grouped query returns no row for a game without players; the map's operator[] then
    // supplies 0.
    out.push_back({{"id", g.id}, {"name", g.name}, {"players", players[g.id]}});
  }
  return out;
}

json SessionsReadout(Store& store, int64_t gameId) {
  json out = json::array();
  // From the daily roll-up (the session records and the older daily reports, as they land).
  store.Db().Run([&](Tx& tx) {
    for (const Row& r : tx.Query("SELECT day, SUM(sessions), SUM(seconds) FROM session_days WHERE game_id = $1 "
                                 "GROUP BY day ORDER BY day",
                                 {gameId})) {
      int64_t sessions = r[1].Int(), seconds = r[2].Int();
      // Keeps the division below from meeting zero, at the price of leaving such days out of the
      // list. With 3 sessions and 200 seconds the average is 66.7.
      if (sessions <= 0) continue;
      double average = static_cast<double>(seconds) / static_cast<double>(sessions);
      out.push_back({{"day", DayText(r[0].Int())},
                     {"sessions", sessions},
                     {"averageSeconds", Round(average, 10)},
                     {"playSeconds", seconds}});
    }
  });
  return out;
}

json RevenueReadout(Store& store, int64_t gameId) {
  json out = json::array();
  // Per day and ad format, from the daily roll-up of the session records' impressions and the
  // older daily reports' estimates (one column per format).
  std::map<int64_t, std::map<std::string, double>> days;
  // Formats seen on any day of the game. Going through this set gives the days the same columns,
  // with 0 where a format earned nothing.
  std::set<std::string> formats;
  store.Db().Run([&](Tx& tx) {
    for (const Row& r : tx.Query("SELECT day, format, SUM(revenue) FROM revenue_days WHERE game_id = $1 "
                                 "GROUP BY day, format",
                                 {gameId})) {
      days[r[0].Int()][r[1].Text()] += r[2].Real();
      formats.insert(r[1].Text());
    }
  });
  for (auto& [day, byFormat] : days) {
    json f = json::object();
    double total = 0;
    for (const auto& name : formats) {
      double v = byFormat.count(name) ? byFormat[name] : 0.0;
      f[name] = Round(v, 1e6);
      // Adds the unrounded value, so the total can differ in its last digit from the sum of the
      // rounded columns.
      total += v;
    }
    out.push_back({{"day", DayText(day)}, {"total", Round(total, 1e6)}, {"formats", f}});
  }
  return out;
}

json InstallsReadout(Store& store, int64_t gameId) {
  json out = json::array();
  for (const InstallSource& s : store.Installs(gameId)) {
    out.push_back({{"source", s.source}, {"installs", s.installs}});
  }
  return out;
}

json AbReadout(Store& store, int64_t gameId) {
  json out = json::array();
  auto game = store.GetGame(gameId);
  std::string error;
  // A missing game or a definition that does not parse leaves tests empty; the groups known from
  // the records are then still listed, without weights.
  auto tests = game ? ParseAbTests(game->abTests, &error) : std::nullopt;
  std::map<std::pair<int64_t, int64_t>, std::pair<int64_t, int64_t>> groups;  // players, reached L10
  // From the roll-up kept as players are assigned and reach level 10.
  store.Db().Run([&](Tx& tx) {
    for (const Row& r : tx.Query("SELECT test_id, group_id, SUM(players), SUM(reached) FROM ab_groups "
                                 "WHERE game_id = $1 GROUP BY test_id, group_id",
                                 {gameId})) {
      if (r[2].Int() == 0) continue;  // reached level 10 before the store knew of the player
      groups[{r[0].Int(), r[1].Int()}] = {r[2].Int(), r[3].Int()};
    }
  });
  // Groups defined now first (with their weights), then groups that only the records know.
  std::set<std::pair<int64_t, int64_t>> shown;
  // Appends one row and remembers the pair in shown, so the second loop skips it. A defined group
  // without records gets 0 players and a rate of 0; 37 of 120 players at level 10 gives 0.3083.
  auto add = [&](int64_t test, int64_t group, std::optional<int64_t> weight, std::optional<bool> active) {
    auto [players, reached] = groups.count({test, group}) ? groups[{test, group}] : std::pair<int64_t, int64_t>{};
    json row = {{"test", test},
                {"group", group},
                {"players", players},
                {"reachedLevel10", reached},
                {"level10Rate", players ? Round(static_cast<double>(reached) / players, 1e4) : 0.0}};
    row["weight"] = weight ? json(*weight) : json(nullptr);
    row["active"] = active ? json(*active) : json(nullptr);
    out.push_back(row);
    shown.insert({test, group});
  };
  if (tests) {
    for (const AbTest& t : *tests) {
      for (const AbGroup& g : t.groups) add(t.id, g.id, g.weight, t.active);
    }
  }
  // Groups that have players but no current definition get null for weight and active.
  for (const auto& [k, v] : groups) {
    if (!shown.count(k)) add(k.first, k.second, std::nullopt, std::nullopt);
  }
  return out;
}

json DevicesReadout(Store& store, int64_t gameId) {
  json out = json::array();
  std::vector<json> rows;
  store.Db().Run([&](Tx& tx) {
    // From the roll-up kept as the reports land: sums, so the averages are taken here.
    for (const Row& r : tx.Query("SELECT device_model, device_os, SUM(reports), SUM(quality), SUM(initial_fps), "
                                 "SUM(final_fps), SUM(players) FROM device_stats "
                                 "WHERE game_id = $1 GROUP BY device_model, device_os",
                                 {gameId})) {
      // At least 1, so a row whose report count is zero does not divide by zero.
      auto reports = static_cast<double>(std::max<int64_t>(r[2].Int(), 1));
      rows.push_back({{"model", r[0].Text()},
                      {"os", r[1].Text()},
                      {"reports", r[2].Int()},
                      {"averageQuality", Round(static_cast<double>(r[3].Int()) / reports, 100)},
                      {"averageInitialFps", Round(static_cast<double>(r[4].Int()) / reports, 10)},
                      {"averageFinalFps", Round(static_cast<double>(r[5].Int()) / reports, 10)},
                      {"players", r[6].Int()}});
    }
  });
  // Most reports first, then by model and system. The fixed order for ties also makes the cut to
  // kMaxDeviceRows below come out the same each time.
  std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) {
    if (a["reports"] != b["reports"]) return a["reports"].get<int64_t>() > b["reports"].get<int64_t>();
    return std::tie(a["model"], a["os"]) < std::tie(b["model"], b["os"]);
  });
  if (rows.size() > kMaxDeviceRows) rows.resize(kMaxDeviceRows);
  for (auto& r : rows) out.push_back(std::move(r));
  return out;
}

// The bounds of a slice as bound parameters: never spliced into the text.
struct SliceParams {
  int64_t from, to;
  Param platform, version;
};

// Open ends become day 0 and a day far beyond real data, so the queries need no special case for
// them. The dates are dereferenced unchecked and must already have passed ParseDay. An absent
// platform or version is bound as NULL, which the conditions read as no filter.
SliceParams ParamsOf(const Slice& s) {
  return SliceParams{s.days.from.empty() ? int64_t{0} : *ParseDay(s.days.from),
                     s.days.to.empty() ? int64_t{1} << 40 : *ParseDay(s.days.to), Param(s.platform),
                     Param(s.version)};
}

// "GameStart" is level 0, "L001" (and "L1") level 1; other step names are not levels.
std::optional<int64_t> LevelOf(const std::string& name) {
  if (name == "GameStart") return 0;
  // The length limit leaves at most ten digits after the L, which stoll can hold. A bare "L" is
  // not a level.
  if (name.size() > 1 && name.size() < 12 && name[0] == 'L' &&
      name.find_first_not_of("0123456789", 1) == std::string::npos) {
    return std::stoll(name.substr(1));
  }
  return std::nullopt;
}

// Appended after an existing WHERE. Queries that use it must bind platform as $4 and version as
// $5, hence game, from and to as the first three. The casts give a NULL parameter a type.
constexpr const char* kSliceWhere =
    " AND (CAST($4 AS BIGINT) IS NULL OR platform = CAST($4 AS BIGINT))"
    " AND (CAST($5 AS DOUBLE PRECISION) IS NULL OR client_version = CAST($5 AS DOUBLE PRECISION))";

// Sums the funnel by level over the chosen days, then adds the distribution of time per attempt
// for the medians. The map's order by level number is what lets a level be compared with the next
// one.
json SlicedFunnel(Store& store, int64_t gameId, const Slice& slice, int64_t) {
  SliceParams p = ParamsOf(slice);
  struct Level {
    std::string name;
    int64_t players = 0, finishers = 0, attempts = 0, wins = 0;
    std::map<int64_t, int64_t> speeds;  // tenths of a second per attempt -> players
  };
  std::map<int64_t, Level> levels;
  store.Db().Run([&](Tx& tx) {
    for (const Row& r : tx.Query(std::string("SELECT step_name, SUM(players), SUM(finishers), SUM(attempts), "
                                             "SUM(wins) FROM funnel_days WHERE game_id = $1 AND day >= $2 AND "
                                             "day <= $3") + kSliceWhere + " GROUP BY step_name",
                                 {gameId, p.from, p.to, p.platform, p.version})) {
      auto level = LevelOf(r[0].Text());
      if (!level) continue;
      Level& l = levels[*level];
      // Step names such as "L1" and "L001" add up in one level. The name LevelStepName gives wins
      // in whatever order the rows come; otherwise the first one seen is kept.
      if (l.name.empty() || r[0].Text() == LevelStepName(static_cast<int>(*level))) l.name = r[0].Text();
      l.players += r[1].Int();
      l.finishers += r[2].Int();
      l.attempts += r[3].Int();
      l.wins += r[4].Int();
    }
    // The medians are of every day: a player's time per attempt is one figure over all of them.
    for (const Row& r : tx.Query("SELECT step_name, tenths, SUM(players) FROM funnel_speeds WHERE game_id = $1"
                                 " AND (CAST($2 AS BIGINT) IS NULL OR platform = CAST($2 AS BIGINT))"
                                 " AND (CAST($3 AS DOUBLE PRECISION) IS NULL OR client_version = "
                                 "CAST($3 AS DOUBLE PRECISION)) GROUP BY step_name, tenths",
                                 {gameId, p.platform, p.version})) {
      auto level = LevelOf(r[0].Text());
      // Speeds are not limited by day, so levels without funnel rows in the chosen days are
      // dropped here.
      if (!level || !levels.count(*level) || r[2].Int() <= 0) continue;
      levels[*level].speeds[r[1].Int()] += r[2].Int();
    }
  });
  json out = json::array();
  for (auto it = levels.begin(); it != levels.end(); ++it) {
    const Level& l = it->second;
    if (l.players <= 0) continue;
    auto next = std::next(it);
    int64_t total = 0;
    for (const auto& [t, n] : l.speeds) total += n;
    double median = 0;
    if (total > 0) {
      // The middle player (the mean of the two middle ones for an even count).
      int64_t lo = (total - 1) / 2, hi = total / 2, seen = 0;
      std::optional<int64_t> a, b;
      // Walks the counts upwards until they pass the middle positions. With 2 players at 50 tenths
      // and 2 at 70, lo is 1 and hi is 2, so a = 50 and b = 70. Dividing their sum by 20 takes the
      // mean and turns tenths into seconds: 6.0.
      for (const auto& [t, n] : l.speeds) {
        if (!a && seen + n > lo) a = t;
        if (!b && seen + n > hi) b = t;
        seen += n;
      }
      median = (static_cast<double>(*a) + static_cast<double>(*b)) / 20.0;
    }
    // The next level is the next one that has rows, even if a number is skipped. 200 players
    // followed by 150 give a drop-off of 0.25; the last level has none to compare with and gets
    // null.
    int64_t nextPlayers = next != levels.end() ? next->second.players : 0;
    out.push_back({{"level", it->first},
                   {"step", l.name},
                   {"players", l.players},
                   {"finishers", l.finishers},
                   {"attempts", l.attempts},
                   {"wins", l.wins},
                   {"winRate", l.attempts ? Round(static_cast<double>(l.wins) / l.attempts, 1e4) : 0.0},
                   {"dropOff", next != levels.end() ? json(Round(1.0 - static_cast<double>(nextPlayers) / l.players, 1e4))
                                                    : json(nullptr)},
                   {"medianSeconds", Round(median, 10)}});
  }
  return out;
}

// Joins two roll-ups by day: active players from one, sessions, play time and revenue from the
// other. A day found in just one of them stays in the list with zeros for the rest.
json SlicedDays(Store& store, int64_t gameId, const Slice& slice, int64_t) {
  SliceParams p = ParamsOf(slice);
  struct Day {
    int64_t players = 0, sessions = 0, seconds = 0;
    double revenue = 0;
  };
  std::map<int64_t, Day> days;
  store.Db().Run([&](Tx& tx) {
    for (const Row& r : tx.Query(std::string("SELECT day, SUM(players) FROM activity_days WHERE game_id = $1 AND "
                                             "day >= $2 AND day <= $3") + kSliceWhere + " GROUP BY day",
                                 {gameId, p.from, p.to, p.platform, p.version})) {
      days[r[0].Int()].players = r[1].Int();
    }
    for (const Row& r : tx.Query(std::string("SELECT day, SUM(sessions), SUM(seconds), SUM(revenue) FROM session_days "
                                             "WHERE game_id = $1 AND day >= $2 AND day <= $3") + kSliceWhere +
                                     " GROUP BY day",
                                 {gameId, p.from, p.to, p.platform, p.version})) {
      Day& d = days[r[0].Int()];
      d.sessions = r[1].Int();
      d.seconds = r[2].Int();
      d.revenue = r[3].Real();
    }
  });
  json out = json::array();
  for (const auto& [day, d] : days) {
    // A day without active players gets 0 for the per-player figures. With 4 players and 10
    // sessions, sessionsPerPlayer is 2.5.
    double per = d.players ? 1.0 / d.players : 0.0;
    out.push_back({{"day", DayText(day)},
                   {"activePlayers", d.players},
                   {"sessions", d.sessions},
                   {"playSeconds", d.seconds},
                   {"sessionsPerPlayer", Round(d.sessions * per, 100)},
                   {"playSecondsPerPlayer", Round(d.seconds * per, 10)},
                   {"revenue", Round(d.revenue, 1e6)},
                   {"arpdau", Round(d.revenue * per, 1e6)}});
  }
  return out;
}

// Must match the ages in the IN list of the query below; an age added only here would read as zero
// players back.
constexpr int kRetentionDays[] = {1, 7, 30};

json SlicedRetention(Store& store, int64_t gameId, const Slice& slice, int64_t today) {
  SliceParams p = ParamsOf(slice);
  std::map<int64_t, int64_t> installs;
  std::map<std::pair<int64_t, int64_t>, int64_t> back;  // (cohort, age) -> players
  store.Db().Run([&](Tx& tx) {
    // Integer division turns milliseconds into the day number, and the exclusive upper bound at
    // the following midnight takes in the whole last day. The end is capped at 2^30 because an
    // open end of 2^40 days would overflow 64 bits once multiplied by 86400000.
    for (const Row& r : tx.Query(std::string("SELECT created_ms / 86400000, COUNT(*) FROM players WHERE game_id = $1 "
                                             "AND created_ms >= CAST($2 AS BIGINT) * 86400000 AND created_ms < (CAST($3 AS BIGINT) + 1) * 86400000") +
                                     kSliceWhere + " GROUP BY created_ms / 86400000",
                                 {gameId, p.from, std::min<int64_t>(p.to, int64_t{1} << 30), p.platform, p.version})) {
      installs[r[0].Int()] = r[1].Int();
    }
    for (const Row& r : tx.Query(std::string("SELECT cohort_day, day - cohort_day, SUM(players) FROM activity_days "
                                             "WHERE game_id = $1 AND cohort_day >= $2 AND cohort_day <= $3 AND "
                                             "day - cohort_day IN (1, 7, 30)") + kSliceWhere +
                                     " GROUP BY cohort_day, day - cohort_day",
                                 {gameId, p.from, p.to, p.platform, p.version})) {
      back[{r[0].Int(), r[1].Int()}] = r[2].Int();
    }
  });
  json out = json::array();
  // The installs decide which cohorts appear, so activity of a cohort without registrations in the
  // slice is left out.
  for (const auto& [cohort, n] : installs) {
    json row = {{"cohort", DayText(cohort)}, {"installs", n}};
    for (int age : kRetentionDays) {
      std::string k = "d" + std::to_string(age);
      // With cohort 20800 and today 20806, d1 has a figure while d7, due on 20807, is null. A day
      // that equals today is already counted, though it is not over.
      if (cohort + age > today) {  // that day has not come yet: no figure rather than a zero
        row[k] = nullptr;
        row[k + "Rate"] = nullptr;
        continue;
      }
      int64_t b = back.count({cohort, age}) ? back[{cohort, age}] : 0;
      row[k] = b;
      row[k + "Rate"] = n ? Round(static_cast<double>(b) / n, 1e4) : 0.0;
    }
    out.push_back(row);
  }
  return out;
}

// Counts registrations by source and campaign. The LEFT JOIN keeps players without an attribution,
// who then count as 'Organic' with an empty campaign.
json SlicedCampaigns(Store& store, int64_t gameId, const Slice& slice, int64_t) {
  SliceParams p = ParamsOf(slice);
  std::vector<std::tuple<int64_t, std::string, std::string>> rows;
  store.Db().Run([&](Tx& tx) {
    for (const Row& r : tx.Query(
             std::string("SELECT COALESCE(a.ref_source, 'Organic'), COALESCE(a.ref_campaign, ''), COUNT(*) FROM "
                         "players pl LEFT JOIN attributions a ON a.player_id = pl.id WHERE pl.game_id = $1 AND "
                         "pl.created_ms >= CAST($2 AS BIGINT) * 86400000 AND pl.created_ms < (CAST($3 AS BIGINT) + 1) * 86400000"
                         " AND (CAST($4 AS BIGINT) IS NULL OR pl.platform = CAST($4 AS BIGINT))"
                         " AND (CAST($5 AS DOUBLE PRECISION) IS NULL OR pl.client_version = "
                         "CAST($5 AS DOUBLE PRECISION)) GROUP BY COALESCE(a.ref_source, 'Organic'), "
                         "COALESCE(a.ref_campaign, '')"),
             {gameId, p.from, std::min<int64_t>(p.to, int64_t{1} << 30), p.platform, p.version})) {
      rows.emplace_back(r[2].Int(), r[0].Text(), r[1].Text());
    }
  });
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    if (std::get<0>(a) != std::get<0>(b)) return std::get<0>(a) > std::get<0>(b);
    return std::tie(std::get<1>(a), std::get<2>(a)) < std::tie(std::get<1>(b), std::get<2>(b));
  });
  json out = json::array();
  for (const auto& [n, source, campaign] : rows) out.push_back({{"source", source}, {"campaign", campaign}, {"installs", n}});
  return out;
}

// Takes the group sizes and the bases for the rates from the assignments, then adds the players
// who came back and the revenue from ab_days. The first query has to run first, because the second
// only fills groups it has found.
json SlicedAb(Store& store, int64_t gameId, const Slice& slice, int64_t today) {
  SliceParams p = ParamsOf(slice);
  struct Group {
    int64_t players = 0, d1Base = 0, d1 = 0, d7Base = 0, d7 = 0;
    double revenue = 0;
  };
  std::map<std::pair<int64_t, int64_t>, Group> groups;
  std::string where =
      " WHERE pl.game_id = $1 AND pl.created_ms >= CAST($2 AS BIGINT) * 86400000 AND pl.created_ms < (CAST($3 AS BIGINT) + 1) * 86400000"
      " AND (CAST($4 AS BIGINT) IS NULL OR pl.platform = CAST($4 AS BIGINT))"
      " AND (CAST($5 AS DOUBLE PRECISION) IS NULL OR pl.client_version = CAST($5 AS DOUBLE PRECISION))";
  int64_t to = std::min<int64_t>(p.to, int64_t{1} << 30);
  store.Db().Run([&](Tx& tx) {
    // A player counts towards day N once day N has come (the cohort's day + N up to today).
    for (const Row& r : tx.Query(
             "SELECT a.test_id, a.group_id, COUNT(*), "
             "SUM(CASE WHEN pl.created_ms / 86400000 + 1 <= $6 THEN 1 ELSE 0 END), "
             "SUM(CASE WHEN pl.created_ms / 86400000 + 7 <= $6 THEN 1 ELSE 0 END) "
             "FROM ab_assignments a JOIN players pl ON pl.id = a.player_id" + where + " GROUP BY a.test_id, a.group_id",
             {gameId, p.from, to, p.platform, p.version, today})) {
      // The bases hold players old enough to be measured: one registered on day 20800 is in the
      // day 1 base on day 20805, but not yet in the day 7 base.
      Group& g = groups[{r[0].Int(), r[1].Int()}];
      g.players = r[2].Int();
      g.d1Base = r[3].Int();
      g.d7Base = r[4].Int();
    }
    for (const Row& r : tx.Query(std::string("SELECT test_id, group_id, age, SUM(players), SUM(revenue) FROM ab_days "
                                             "WHERE game_id = $1 AND cohort_day >= $2 AND cohort_day <= $3") +
                                     kSliceWhere + " GROUP BY test_id, group_id, age",
                                 {gameId, p.from, p.to, p.platform, p.version})) {
      auto it = groups.find({r[0].Int(), r[1].Int()});
      if (it == groups.end()) continue;  // the assignment is gone (or of players outside the slice)
      if (r[2].Int() == 1) it->second.d1 = r[3].Int();
      if (r[2].Int() == 7) it->second.d7 = r[3].Int();
      // Revenue adds up over all ages, whereas d1 and d7 each come from the row of one age.
      it->second.revenue += r[4].Real();
    }
  });
  json out = json::array();
  // Null when no player is old enough yet, which keeps "not known" apart from a rate of 0.
  auto rate = [](int64_t n, int64_t base) { return base ? json(Round(static_cast<double>(n) / base, 1e4)) : json(nullptr); };
  for (const auto& [k, g] : groups) {
    out.push_back({{"test", k.first},
                   {"group", k.second},
                   {"players", g.players},
                   {"d1Rate", rate(g.d1, g.d1Base)},
                   {"d7Rate", rate(g.d7, g.d7Base)},
                   {"revenue", Round(g.revenue, 1e6)},
                   {"revenuePerPlayer", g.players ? Round(g.revenue / g.players, 1e6) : 0.0}});
  }
  return out;
}

using SlicedReadout = json (*)(Store& store, int64_t gameId, const Slice& slice, int64_t today);
// The names carry the prefix that Sliced puts before its kind. WarmUp has its own list, so a
// read-out added here is not computed ahead unless it is named there as well.
const std::pair<std::string_view, SlicedReadout> kSlicedReadouts[] = {
    {"sliced-funnel", SlicedFunnel},       {"sliced-days", SlicedDays}, {"sliced-retention", SlicedRetention},
    {"sliced-campaigns", SlicedCampaigns}, {"sliced-ab", SlicedAb},
};

using Readout = json (*)(Store& store, int64_t gameId);
const std::pair<std::string_view, Readout> kReadouts[] = {
    {"games", GamesReadout}, {"sessions", SessionsReadout},
    {"revenue", RevenueReadout}, {"installs", InstallsReadout}, {"ab", AbReadout},
    {"devices", DevicesReadout},
};

}  // namespace

// Runs the query for a kind and returns its text without touching the cache. Callers must not hold
// mutex_; request threads and the refresher may be in here at the same time. The unsliced kinds
// are looked up first and ignore the slice.
std::string Readouts::Compute(const std::string& kind, int64_t gameId, const Slice& slice) {
  for (const auto& [name, readout] : kReadouts) {
    if (name == kind) return readout(store_, gameId).dump();
  }
  // The UTC day number at the time of computing; a cached text keeps the day it was made with
  // until it is refreshed.
  int64_t today = clock_() / 86400000;
  for (const auto& [name, readout] : kSlicedReadouts) {
    if (name == kind) return readout(store_, gameId, slice, today).dump();
  }
  throw std::invalid_argument("unknown read-out " + kind);
}

}  // namespace hqserver
