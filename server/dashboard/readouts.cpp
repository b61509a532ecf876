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

constexpr int64_t kMaxRangeDays = 3660;
constexpr size_t kMaxDeviceRows = 500;

int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

double Round(double v, double scale) { return std::round(v * scale) / scale; }

json FilterDays(const std::string& text, const DayRange& range) {
  json all = json::parse(text);
  json out = json::array();
  for (auto& d : all) {
    if (range.Contains(d["day"].get<std::string>())) out.push_back(std::move(d));
  }
  return out;
}

}  // namespace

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
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0)) return std::nullopt;
  return DaysFromCivil(y, m, d);
}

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

Readouts::Readouts(Store& store, Clock clock, int64_t maxAgeMs)
    : store_(store), clock_(std::move(clock)), maxAgeMs_(maxAgeMs) {
  refresher_ = std::thread([this] { Refresher(); });
}

Readouts::~Readouts() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  refresher_.join();
}

std::string Readouts::Cached(const std::string& kind, int64_t gameId) {
  Key key{kind, gameId};
  std::unique_lock lock(mutex_);
  for (;;) {
    Entry& e = entries_[key];
    if (e.ready) {
      if (clock_() - e.computedMs >= maxAgeMs_ && !e.computing) {
        e.computing = true;
        stale_.push_back(key);
        changed_.notify_all();
      }
      return e.text;
    }
    if (!e.computing) break;
    changed_.wait(lock);  // someone computes it for the first time: one query, not one per request
  }
  entries_[key].computing = true;
  lock.unlock();
  std::string text;
  try {
    text = Compute(kind, gameId);
  } catch (...) {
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

void Readouts::Refresher() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !stale_.empty(); });
    if (stopping_) return;
    Key key = stale_.front();
    stale_.pop_front();
    lock.unlock();
    std::optional<std::string> text;
    try {
      text = Compute(key.first, key.second);
    } catch (const std::exception&) {
      // the old figures stay; the next request after the time-out asks again
    }
    lock.lock();
    Entry& e = entries_[key];
    if (text) {
      e.text = std::move(*text);
      e.ready = true;
    }
    e.computedMs = clock_();
    e.computing = false;
    changed_.notify_all();
  }
}

void Readouts::WarmUp() {
  std::vector<int64_t> games;
  for (const auto& g : json::parse(Cached("games", 0))) games.push_back(g["id"].get<int64_t>());
  std::lock_guard lock(mutex_);
  for (int64_t id : games) {
    for (const char* kind : {"funnel", "sessions", "revenue", "installs", "ab", "devices"}) {
      Entry& e = entries_[{kind, id}];
      if (e.ready || e.computing) continue;
      e.computing = true;
      stale_.push_back({kind, id});
    }
  }
  changed_.notify_all();
}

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

bool Readouts::GameExists(int64_t gameId) {
  for (const auto& g : json::parse(Cached("games", 0))) {
    if (g["id"].get<int64_t>() == gameId) return true;
  }
  return false;
}

std::string Readouts::Games() { return Cached("games", 0); }

std::optional<std::string> Readouts::Funnel(int64_t gameId) {
  if (!GameExists(gameId)) return std::nullopt;
  return Cached("funnel", gameId);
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
    out.push_back({{"id", g.id}, {"name", g.name}, {"players", players[g.id]}});
  }
  return out;
}

json FunnelReadout(Store& store, int64_t gameId) {
  json out = json::array();
  for (const FunnelRow& r : store.Funnel(gameId)) {
    out.push_back({{"level", r.level},
                   {"step", r.stepName},
                   {"players", r.players},
                   {"finishers", r.finishers},
                   {"attempts", r.attempts},
                   {"wins", r.wins},
                   {"medianSeconds", Round(r.medianSeconds, 10)}});
  }
  return out;
}

json SessionsReadout(Store& store, int64_t gameId) {
  json out = json::array();
  for (const SessionDay& d : store.Sessions(gameId)) {
    out.push_back({{"day", d.day},
                   {"sessions", d.sessions},
                   {"averageSeconds", Round(d.averageSeconds, 10)},
                   {"playSeconds", static_cast<int64_t>(std::llround(d.averageSeconds * d.sessions))}});
  }
  return out;
}

json RevenueReadout(Store& store, int64_t gameId) {
  json out = json::array();
  // Per day and ad format: the impressions of the session records, and the estimates of the
  // older daily reports (one column per format).
  std::map<int64_t, std::map<std::string, double>> days;
  std::set<std::string> formats;
  store.Db().Run([&](Tx& tx) {
    for (const Row& r : tx.Query("SELECT s.day, i.format, SUM(i.revenue) FROM impressions i "
                                 "JOIN session_records s ON s.game_id = i.game_id AND s.record_key = i.record_key "
                                 "WHERE i.game_id = $1 GROUP BY s.day, i.format",
                                 {gameId})) {
      days[r[0].Int()][r[1].Text()] += r[2].Real();
      formats.insert(r[1].Text());
    }
    for (const Row& r : tx.Query("SELECT day, SUM(est_banner), SUM(est_interstitial), SUM(est_rewarded) "
                                 "FROM legacy_sessions WHERE game_id = $1 GROUP BY day",
                                 {gameId})) {
      auto& d = days[r[0].Int()];
      const char* names[] = {"banner", "interstitial", "rewarded"};
      for (int i = 0; i < 3; ++i) {
        if (r[1 + i].Real() != 0) {
          d[names[i]] += r[1 + i].Real();
          formats.insert(names[i]);
        }
      }
    }
  });
  for (auto& [day, byFormat] : days) {
    json f = json::object();
    double total = 0;
    for (const auto& name : formats) {
      double v = byFormat.count(name) ? byFormat[name] : 0.0;
      f[name] = Round(v, 1e6);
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
  auto tests = game ? ParseAbTests(game->abTests, &error) : std::nullopt;
  std::map<std::pair<int64_t, int64_t>, std::pair<int64_t, int64_t>> groups;  // players, reached L10
  store.Db().Run([&](Tx& tx) {
    for (const Row& r : tx.Query("SELECT a.test_id, a.group_id, COUNT(*), "
                                 "SUM(CASE WHEN EXISTS (SELECT 1 FROM progress g WHERE g.player_id = a.player_id "
                                 "AND g.step_name = $2) THEN 1 ELSE 0 END) "
                                 "FROM ab_assignments a JOIN players p ON p.id = a.player_id "
                                 "WHERE p.game_id = $1 GROUP BY a.test_id, a.group_id",
                                 {gameId, LevelStepName(10)})) {
      groups[{r[0].Int(), r[1].Int()}] = {r[2].Int(), r[3].Int()};
    }
  });
  // Groups defined now first (with their weights), then groups that only the records know.
  std::set<std::pair<int64_t, int64_t>> shown;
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
  for (const auto& [k, v] : groups) {
    if (!shown.count(k)) add(k.first, k.second, std::nullopt, std::nullopt);
  }
  return out;
}

json DevicesReadout(Store& store, int64_t gameId) {
  json out = json::array();
  std::vector<json> rows;
  store.Db().Run([&](Tx& tx) {
    for (const Row& r : tx.Query("SELECT device_model, device_os, COUNT(*), AVG(quality), AVG(initial_fps), "
                                 "AVG(final_fps), COUNT(DISTINCT player_id) FROM performance_reports "
                                 "WHERE game_id = $1 GROUP BY device_model, device_os",
                                 {gameId})) {
      rows.push_back({{"model", r[0].Text()},
                      {"os", r[1].Text()},
                      {"reports", r[2].Int()},
                      {"averageQuality", Round(r[3].Real(), 100)},
                      {"averageInitialFps", Round(r[4].Real(), 10)},
                      {"averageFinalFps", Round(r[5].Real(), 10)},
                      {"players", r[6].Int()}});
    }
  });
  std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) {
    if (a["reports"] != b["reports"]) return a["reports"].get<int64_t>() > b["reports"].get<int64_t>();
    return std::tie(a["model"], a["os"]) < std::tie(b["model"], b["os"]);
  });
  if (rows.size() > kMaxDeviceRows) rows.resize(kMaxDeviceRows);
  for (auto& r : rows) out.push_back(std::move(r));
  return out;
}

using Readout = json (*)(Store& store, int64_t gameId);
const std::pair<std::string_view, Readout> kReadouts[] = {
    {"games", GamesReadout},     {"funnel", FunnelReadout}, {"sessions", SessionsReadout},
    {"revenue", RevenueReadout}, {"installs", InstallsReadout}, {"ab", AbReadout},
    {"devices", DevicesReadout},
};

}  // namespace

std::string Readouts::Compute(const std::string& kind, int64_t gameId) {
  for (const auto& [name, readout] : kReadouts) {
    if (name == kind) return readout(store_, gameId).dump();
  }
  throw std::invalid_argument("unknown read-out " + kind);
}

}  // namespace hqserver
