/*
 * Turns a form request for a named operation into a Reply, from in-memory caches where they
 * suffice and from the Store otherwise. Handle wraps Dispatch, which checks the game and its
 * secret and then runs the operation; apart from /initialize, which registers its own player,
 * operations on a player pass CheckPlayer for token and rate before they write. When the caller
 * must not block, a step that would wait for the store throws NeedsStore, which Handle turns into
 * a reply asking to be run again. The caches of games, players, devices and quality reports have
 * their own mutexes, released during store calls.
 */
#include "server/ops/service.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "server/core/payloads.h"
#include "server/core/secret.h"

namespace hqserver {
namespace {

using nlohmann::json;

// Cap for the player map and, divided by the number of shards, for the device maps. A map over its
// cap is emptied whole instead of evicting single entries; what is lost comes back through the
// store on later requests.
constexpr size_t kMaxCacheEntries = 200000;

// The body must be an object, possibly empty, because the return code is added to it as a member.
// With the replace handler, text that is not valid UTF-8 is written as U+FFFD; the default handler
// would throw from dump.
Reply Ok(json body) {
  body["ServerReturnCode"] = 0;
  Reply r;
  r.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
  return r;
}

// What the reports' decimal arithmetic holds exactly: up to 12 digits, up to 6 decimals.
bool IsPrice(std::string_view text) {
  // Splits at the first dot, so 0.99 gives 0 and 99 and passes. The text .5 fails for its empty
  // whole part, 5. for its empty fraction, 1.2.3 because the fraction 2.3 holds a dot, and -1 or
  // 1e3 for a character that is no digit.
  size_t dot = text.find('.');
  std::string_view whole = text.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  auto digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.empty() || whole.size() > 12 || !digits(whole)) return false;
  if (dot != std::string_view::npos && (fraction.empty() || fraction.size() > 6 || !digits(fraction))) return false;
  return true;
}

Reply Invalid(const std::string& message) { return MakeError(ReturnCode::InvalidField, message, 400); }

constexpr size_t kMaxProgressKey = 64;

// The key only has to be unique per player; a plain alphabet keeps it out of trouble in logs
// and reports.
bool IsValidProgressKey(std::string_view key) {
  if (key.empty() || key.size() > kMaxProgressKey) return false;
  return std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// One-to-one scrambling of 64 bits: neighbouring inputs give unrelated outputs, so consecutive
// player ids spread over the groups in PickGroup. The arithmetic is unsigned, so overflow wraps as
// defined. Changing a constant would change the group picked for players whose group is not stored
// yet.
uint64_t Mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// The result points into `tests` and lives no longer than that vector; null when no test has the
// id.
const AbTest* FindTest(const std::vector<AbTest>& tests, int64_t id) {
  for (const auto& t : tests) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

bool HasGroup(const AbTest& t, int64_t group) {
  return std::any_of(t.groups.begin(), t.groups.end(), [&](const AbGroup& g) { return g.id == group; });
}

}  // namespace

// The numeric code goes into the body for the client and into `r.code` for the caller, so the
// caller need not parse the body.
Reply MakeError(ReturnCode code, std::string_view message, int httpStatus) {
  json body;
  body["ServerReturnCode"] = ToInt(code);
  body["error"] = std::string(message);
  Reply r;
  r.status = httpStatus;
  r.code = ToInt(code);
  r.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
  return r;
}

// A quota reaches its limiter as a rate per second plus the whole quota as the burst: 120 receipts
// a minute refill at 2 a second, up to 120. The limiters read options_, not the moved-from
// parameter, so options_ has to stay declared before them in the class.
Service::Service(Store& store, ServiceOptions options)
    : store_(store),
      options_(std::move(options)),
      deviceLimiter_(options_.deviceRatePerSecond, options_.deviceBurst, options_.clock),
      receipts_(options_.quotas.receiptsPerMinute / 60, options_.quotas.receiptsPerMinute, options_.clock),
      receiptBytes_(options_.quotas.receiptBytesPerDay / 86400, options_.quotas.receiptBytesPerDay, options_.clock),
      progressKeys_(options_.quotas.progressKeysPerDay / 86400, options_.quotas.progressKeysPerDay, options_.clock),
      progressRecords_(options_.quotas.progressRecordsPerDay / 86400, options_.quotas.progressRecordsPerDay,
                       options_.clock),
      sessionRecords_(options_.quotas.sessionRecordsPerDay / 86400, options_.quotas.sessionRecordsPerDay,
                      options_.clock),
      performanceReports_(options_.quotas.performanceReportsPerDay / 86400, options_.quotas.performanceReportsPerDay,
                          options_.clock) {
  if (!options_.validator) options_.validator = std::make_shared<AcceptingValidator>();
  // Reading the key early matters for requests that must not block: Dispatch turns them away until
  // tokenKeyReady_ is set.
  try {
    TokenKey();
  } catch (const StoreUnavailable&) {
    // read once the store is reachable; until then requests are answered "retry"
  }
}

// Read from the store once, then served without the lock. The release store of the flag comes
// after the key is written and pairs with the acquire load, so a thread that sees the flag also
// sees the whole key. If the store throws, the flag stays false and the next caller tries again.
const std::string& Service::TokenKey() const {
  if (tokenKeyReady_.load(std::memory_order_acquire)) return tokenKey_;
  std::lock_guard lock(tokenKeyMutex_);
  // Checked again under the lock, since another thread may have read the key while this one
  // waited; writing the string again would race with readers that already hold a reference to it.
  if (!tokenKeyReady_.load()) {
    tokenKey_ = store_.PlayerTokenKey();
    tokenKeyReady_.store(true, std::memory_order_release);
  }
  return tokenKey_;
}

// A token is the player id, a dot and the first 40 characters of a keyed hash over a fixed label
// and the id. It is computed from the id alone, so it can be recomputed for checking and need not
// be stored. A change to the label, the cut or the key would make the tokens clients hold fail.
std::string Service::TokenFor(int64_t playerId) const {
  std::string id = std::to_string(playerId);
  return id + '.' + HmacHex(TokenKey(), "player-token\n" + id).substr(0, 40);
}

// Recomputes the token for the id it claims and compares the whole text, not just the part after
// the dot, so another spelling of the same id, such as 07 for 7, is refused too. Nothing is
// returned for a missing dot, an id that is not a positive number or a wrong hash.
std::optional<int64_t> Service::TokenPlayer(std::string_view token) const {
  size_t dot = token.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  auto id = ParseInt(token.substr(0, dot));
  if (!id || *id <= 0 || !EqualInConstantTime(token, TokenFor(*id))) return std::nullopt;
  return id;
}

const std::vector<std::string_view>& Service::Operations() {
  static const std::vector<std::string_view> ops = {"/initialize",
                                                    "/updatePlayerProgress",
                                                    "/updateSession",
                                                    "/updateSessionData",
                                                    "/updateSessionDataSuccess",
                                                    "/payment",
                                                    "/updatePlayerAppsFlyerAttributes",
                                                    "/updatePlayerPushAttributes",
                                                    "/updatePlayerAbTestAttributes",
                                                    "/updatePlayerAdvertiserId",
                                                    "/performance"};
  return ops;
}

// Returns the view from the static list, not the argument, so the result stays valid after the
// request's own text is gone. An empty view means there is no such operation.
std::string_view Service::FindOperation(std::string_view op) {
  const auto& ops = Operations();
  auto it = std::find(ops.begin(), ops.end(), op);
  return it == ops.end() ? std::string_view() : *it;
}

namespace {
// Thrown, before anything has changed, by an operation asked not to block that needs the store.
struct NeedsStore {};
}  // namespace

// NeedsStore is caught apart from the rest because it is no failure: the reply only carries
// needsStore, and the caller repeats the request where blocking is allowed. Everything else goes
// to FailureReply.
Reply Service::Handle(std::string_view op, const Form& form, bool mayBlock, const LaterAnswer* later,
                      std::string_view client) {
  try {
    return Dispatch(op, form, mayBlock, later, client);
  } catch (const NeedsStore&) {
    Reply r;
    r.needsStore = true;
    return r;
  } catch (...) {
    return FailureReply(op, std::current_exception());
  }
}

// Rethrows the stored exception to sort it by type. It takes an exception_ptr because it serves
// two paths: Handle's catch, and the callback of a progress write that failed on one of the
// store's threads. Both answers carry the Transient code and differ in the HTTP status, 503 for
// the store and 500 for the rest.
Reply Service::FailureReply(std::string_view op, std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const StoreUnavailable& e) {
    ReportOutage(e.what());
    return MakeError(ReturnCode::Transient, "storage unavailable, retry later", 503);
  } catch (const std::exception& e) {
    // Answered as retryable so the client keeps its records rather than dropping them.
    std::fprintf(stderr, "internal error in %.*s: %s\n", static_cast<int>(op.size()), op.data(), e.what());
    return MakeError(ReturnCode::Transient, "internal error, retry later", 500);
  }
}

void Service::ReportOutage(const char* what) {
  // During an outage every request fails alike: one line a second with the count, not one each.
  int64_t now = SystemNowMs();
  // The lock covers the count and the time together. If a line was logged at 5000 ms and 40
  // requests fail before 6000, they are counted silently; one failing at 6000 logs 41 and sets the
  // count back to 0.
  std::lock_guard lock(outageMutex_);
  ++outageCount_;
  if (now - outageLoggedMs_ < 1000) return;
  std::fprintf(stderr, "store unavailable (%lld requests in the last %s): %s\n", static_cast<long long>(outageCount_),
               outageLoggedMs_ == 0 ? "moment" : "second", what);
  outageLoggedMs_ = now;
  outageCount_ = 0;
}

// Takes `cost` from the player's quota; an empty result means go on, a reply means refuse. Acquire
// gives 0 when the cost was taken, otherwise the seconds to wait, which go out as
// retryAfterSeconds. A caller that charges two quotas for one request must refund the first when
// the second refuses.
std::optional<Reply> Service::Charge(RateLimiter& quota, const std::string& key, double cost, const char* what) {
  if (!quota.Enabled() || cost <= 0) return std::nullopt;
  // Asked again it would never fit: refused outright, so the client does not retry for ever.
  if (!quota.Fits(cost)) return Invalid(std::string("more ") + what + " than a player may store in a day");
  int wait = quota.Acquire(key, cost);
  if (wait == 0) return std::nullopt;
  Reply r = MakeError(ReturnCode::Transient, std::string("too many ") + what + " stored, retry later", 429);
  r.retryAfterSeconds = wait;
  return r;
}

Reply Service::Dispatch(std::string_view op, const Form& form, bool mayBlock, const LaterAnswer* later,
                        std::string_view client) {
  // Without blocking, two operations can run: /initialize, which may be answered from the caches,
  // and /updatePlayerProgress when a callback lets the store write it later. Both may compute
  // player tokens, so the key must have been read already. Thrown before authentication, so
  // nothing has been counted yet.
  if (!mayBlock && (!tokenKeyReady_.load() || (op != "/initialize" && !(later && op == "/updatePlayerProgress")))) {
    throw NeedsStore{};
  }
  FieldReader f(form);
  std::shared_ptr<const Game> game;
  // Authentication comes before the operation is looked at, so an unknown operation gets its 404
  // only after the game and its secret were accepted.
  if (auto fail = Authenticate(f, game, mayBlock)) return *fail;
  if (op == "/initialize") return Initialize(*game, f, mayBlock);
  if (op == "/updatePlayerProgress") return UpdatePlayerProgress(*game, f, mayBlock, later);
  if (op == "/updateSession") return UpdateSession(*game, f);
  if (op == "/updateSessionData") return UpdateSessionData(*game, f);
  if (op == "/updateSessionDataSuccess") return UpdateSessionDataSuccess(*game, f);
  if (op == "/payment") return MakePayment(*game, f);
  if (op == "/updatePlayerAppsFlyerAttributes") return UpdateAttribution(*game, f);
  if (op == "/updatePlayerPushAttributes") return UpdatePushAttributes(*game, f);
  if (op == "/updatePlayerAbTestAttributes") return UpdateAbTestAttributes(*game, f);
  if (op == "/updatePlayerAdvertiserId") return UpdateAdvertiserId(*game, f);
  if (op == "/performance") return Performance(*game, f, client);
  return MakeError(ReturnCode::UnknownOperation, "unknown operation", 404);
}

// An empty result means accepted, with `game` filled in. Once a secret has passed VerifySecret it
// is kept with the cached game, and later requests are compared with it directly. A game loaded
// again is a new object without a proven secret, so a secret changed in the store is checked
// afresh from then on.
std::optional<Reply> Service::Authenticate(FieldReader& f, std::shared_ptr<const Game>& game, bool mayBlock) {
  f.Decimal("clientApiVersion", 0, 1e6);
  std::string secret = f.Text("secretKey", 256);
  int64_t gameId = f.Int("gameId", 1, INT64_MAX);
  if (!f.Ok()) return Invalid(f.Error());
  game = LoadGame(gameId, mayBlock);
  if (!game) return MakeError(ReturnCode::UnknownGame, "unknown game", 404);
  const std::string* proven = game->verifiedSecret.load(std::memory_order_acquire);
  if (proven && EqualInConstantTime(secret, *proven)) return std::nullopt;
  if (!VerifySecret(secret, game->row.secret)) return MakeError(ReturnCode::WrongSecret, "wrong secret key", 401);
  // Two threads may verify the same secret at once; the second finds the owner set and leaves it.
  // Replacing the string would free it while another thread compares against the raw pointer it
  // loaded without this lock. The string lives as long as the Game, which the caller's shared_ptr
  // holds.
  std::lock_guard lock(game->verifiedMutex);
  if (!game->verifiedSecretOwner) {
    game->verifiedSecretOwner = std::make_unique<std::string>(secret);
    game->verifiedSecret.store(game->verifiedSecretOwner.get(), std::memory_order_release);
  }
  return std::nullopt;
}

// Serves a cached game younger than gameCacheMs, else reads it again. An id the store does not
// know is cached as a null game, so repeated requests for it do not reach the store either. The
// shared_ptr keeps a game alive for requests still using it after its slot is replaced or cleared.
std::shared_ptr<const Service::Game> Service::LoadGame(int64_t gameId, bool mayBlock) {
  int64_t now = options_.clock();
  GameSlot known;
  {
    std::lock_guard lock(gamesMutex_);
    auto it = games_.find(gameId);
    if (it != games_.end() && now - it->second.loadedMs < options_.gameCacheMs) return it->second.game;
    // The expired slot is copied out so that it can stand in below if the store turns out to be
    // away.
    if (it != games_.end()) known = it->second;
  }
  if (!mayBlock) throw NeedsStore{};
  std::optional<GameRow> read;
  try {
    read = store_.GetGame(gameId);
  } catch (const StoreUnavailable&) {
    // The store is away: a game read before serves for the outage, up to a bound.
    if (known.game && now - known.loadedMs < options_.outageCacheMs) return known.game;
    throw;
  }
  std::shared_ptr<Game> game;
  if (auto row = read) {
    game = std::make_shared<Game>();
    game->row = *row;
    std::string error;
    auto remote = ParseJsonObject(row->remoteSettings, &error);
    json base = remote ? *remote : json::object();
    game->remoteSettings = base.dump();
    if (auto tests = ParseAbTests(row->abTests, &error)) game->tests = *tests;
    for (const auto& t : game->tests) {
      for (const auto& g : t.groups) {
        // A group's settings replace the game's by top-level member, with no deeper merge: the
        // base {"a":1,"b":{"x":1,"y":2}} with the group's {"b":{"x":5}} gives {"a":1,"b":{"x":5}}.
        // Parsing with exceptions off turns bad text into a value that is no object, and the group
        // then gets the base settings unchanged.
        json merged = base;
        auto over = json::parse(g.settingsJson, nullptr, false);
        if (over.is_object()) {
          for (auto it = over.begin(); it != over.end(); ++it) merged[it.key()] = it.value();
        }
        // Dumped twice because the answer carries the settings as a string holding JSON text:
        // {"a":1} goes out as "{\"a\":1}". The leading comma lets Initialize append the member
        // after the ones it has already written.
        game->groupSettingsMember[{t.id, g.id}] = ",\"settings\":" + json(merged.dump()).dump();
      }
    }
    game->gameSettingsMember = ",\"gameSettings\":" + json(row->gameSettings).dump();
    game->settingsMember = ",\"settings\":" + json(game->remoteSettings).dump();
  }
  std::lock_guard lock(gamesMutex_);
  if (games_.size() > 10000) games_.clear();  // ids nobody owns must not grow the map forever
  games_[gameId] = GameSlot{game, now};
  return game;
}

// Decides whether a request may act for `playerId`: the player exists and belongs to this game,
// the token rule holds, and the rate allows it; an empty result means go on. The token is read
// from the form here, so callers need not pass it. The rate comes last, so a request refused for
// its token uses up none of the player's limit.
std::optional<Reply> Service::CheckPlayer(const Game& game, int64_t playerId, FieldReader& f, bool mayBlock) {
  std::optional<std::string> token = f.OptionalText("playerToken", 128);
  if (!f.Ok()) return Invalid(f.Error());
  // An empty token counts as none, so it is not compared and refused as wrong.
  if (token && token->empty()) token.reset();
  std::optional<PlayerRef> ref;
  {
    std::lock_guard lock(playersMutex_);
    auto it = players_.find(playerId);
    if (it != players_.end()) ref = it->second;
  }
  // A request without a token asks the store whether the player has used one since: another
  // server may have seen it.
  if (!ref || (!token && !ref->tokenUsed)) {
    if (!mayBlock) throw NeedsStore{};
    ref = store_.FindPlayer(playerId);
    if (ref) {
      std::lock_guard lock(playersMutex_);
      if (players_.size() > kMaxCacheEntries) players_.clear();
      players_[playerId] = *ref;
    }
  }
  if (!ref || ref->gameId != game.row.id) return MakeError(ReturnCode::UnknownPlayer, "unknown player", 404);
  if (token) {
    // The first correct token marks the player for good: from then on requests without it are
    // refused. The store is written before the cache, so if that write throws, the cached flag
    // stays false and the next request tries again.
    if (!EqualInConstantTime(*token, TokenFor(playerId))) {
      return MakeError(ReturnCode::PlayerTokenRefused, "wrong player token", 403);
    }
    if (!ref->tokenUsed) {
      if (!mayBlock) throw NeedsStore{};
      store_.MarkTokenUsed(playerId);
      std::lock_guard lock(playersMutex_);
      players_[playerId].tokenUsed = true;
    }
  } else if (ref->tokenUsed) {
    return MakeError(ReturnCode::PlayerTokenRefused, "this player's requests must carry its player token", 403);
  }
  // Keyed apart, so requests without the token cannot use up the limit of those with it.
  std::string key(1, token ? 't' : 'p');
  key += std::to_string(playerId);
  if (int wait = deviceLimiter_.Enabled() ? deviceLimiter_.Acquire(key) : 0) {
    Reply r = MakeError(ReturnCode::Transient, "too many requests, retry later", 429);
    r.retryAfterSeconds = wait;
    return r;
  }
  return std::nullopt;
}

// Picks by weight, the same way on each call, so servers agree without asking one another. With
// weights 1, 1 and 2 the total is 4 and the point lies in 0..3: 0 gives the first group, 1 the
// second, 2 and 3 the third. For 3 the loop goes 3, 2, 1, and 1 is below 2. A total of zero gives
// the first group. The test must have at least one group.
int64_t Service::PickGroup(int64_t playerId, const AbTest& test) {
  int64_t total = 0;
  for (const auto& g : test.groups) total += g.weight;
  if (total <= 0) return test.groups.front().id;
  // The test id is mixed before it meets the player id, so a player's place in one test does not
  // decide the place in the next. The unsigned remainder keeps the point non-negative.
  auto point = static_cast<int64_t>(Mix(static_cast<uint64_t>(playerId) ^ Mix(static_cast<uint64_t>(test.id))) %
                                    static_cast<uint64_t>(total));
  for (const auto& g : test.groups) {
    if (point < g.weight) return g.id;
    point -= g.weight;
  }
  return test.groups.back().id;
}

// The key must be built exactly as in Initialize, or nothing is erased. With the entry gone, the
// device's next start registers it with the store again and picks up the override from there.
void Service::ForgetDevice(int64_t gameId, const std::string& deviceId) {
  std::string key = std::to_string(gameId) + '\n' + deviceId;
  DeviceShard& shard = ShardOf(key);
  std::lock_guard lock(shard.mutex);
  shard.devices.erase(key);
}

// Tries in turn the override, then the group already known for the first active test, and
// otherwise asks for a new assignment through `assign`. It touches neither caches nor store.
// `test` points into game.tests, so the choice must not outlive the game; a null `test` means the
// device is in no test.
Service::GroupChoice Service::ChooseGroup(const Game& game, const Device& device) {
  GroupChoice c;
  if (device.overrideTest && device.overrideGroup) {
    const AbTest* t = FindTest(game.tests, *device.overrideTest);
    // The override may name a test that is not active, but one whose test or group the game no
    // longer has is passed over and the ordinary choice follows.
    if (t && HasGroup(*t, *device.overrideGroup)) {
      c.test = t;
      c.group = *device.overrideGroup;
      return c;
    }
  }
  auto active = std::find_if(game.tests.begin(), game.tests.end(), [](const AbTest& t) { return t.active; });
  if (active == game.tests.end()) return c;
  c.test = &*active;
  auto known = device.groups.find(c.test->id);
  // A remembered group that has since been removed from the test does not count, and the player is
  // assigned again.
  if (known != device.groups.end() && HasGroup(*c.test, known->second)) {
    c.group = known->second;
  } else {
    c.assign = true;
  }
  return c;
}

// Starts a device: finds or registers its player and answers with token, settings, test group and
// quality hint. It works on a copy of the cached device taken under the shard's lock and puts it
// back at the end if something changed, so the lock is not held across store calls or while the
// answer is built.
Reply Service::Initialize(const Game& game, FieldReader& f, bool mayBlock) {
  DeviceInfo info;
  info.platform = f.Int("platform", 0, 1000);
  info.environment = f.Int("environment", 0, 1000);
  std::string deviceId = f.Text("deviceId", 128);
  info.userAge = f.Int("userAge", 0, 1'000'000);
  info.lang = f.Text("lang", 64, true);
  info.model = f.Text("deviceModel", 256, true);
  info.os = f.Text("deviceOs", 256, true);
  info.clientVersion = f.Decimal("clientVersion", 0, 1e9);
  info.advertiserId = f.OptionalText("advertiserId", 128);
  std::optional<std::string> token = f.OptionalText("playerToken", 128);
  if (!f.Ok()) return Invalid(f.Error());
  if (!IsValidDeviceId(deviceId)) return Invalid("invalid field 'deviceId': 1..128 printable characters");

  int64_t now = options_.clock();
  std::string key = std::to_string(game.row.id) + '\n' + deviceId;
  // Fingerprint of what the client says about itself, compared only with the one in the cached
  // device. The line breaks keep neighbouring fields from running together, and the \x01 tells a
  // missing advertiser id from an empty one.
  size_t description = std::hash<std::string>{}(
      std::to_string(info.platform) + '\n' + std::to_string(info.environment) + '\n' + std::to_string(info.userAge) +
      '\n' + info.lang + '\n' + info.model + '\n' + info.os + '\n' + std::to_string(info.clientVersion) + '\n' +
      info.advertiserId.value_or("\x01"));
  std::optional<Device> device;
  DeviceShard& shard = ShardOf(key);
  {
    std::lock_guard lock(shard.mutex);
    auto it = shard.devices.find(key);
    if (it != shard.devices.end()) device = it->second;
  }
  // A write is due when the device is not cached, when its description differs, or when its last
  // write is at least lastSeenIntervalMs old.
  bool needsWrite =
      !device || device->descriptionHash != description || now - device->writtenMs >= options_.lastSeenIntervalMs;
  // The group a known device runs in, worked out once: again only after a write changed the device.
  std::optional<GroupChoice> choice;
  if (!needsWrite) choice = ChooseGroup(game, *device);
  // Everything the answer needs must be cached: the device, its A/B group, the suggestion.
  if (!mayBlock && (needsWrite || choice->assign || !QualityCached(game.row.id, info.model, info.os))) {
    throw NeedsStore{};
  }
  // Only a token that proves its player keys the limit (a client that has its token is limited by
  // it, so others sending its device id cannot lock it out); anything else is limited by the
  // device id, so made-up tokens make no keys of their own.
  std::string limitKey = "d" + key;
  if (token && !token->empty()) {
    // Comparing with the token cached for the device first saves the hash that TokenPlayer has to
    // compute.
    if (device && !device->token.empty() && EqualInConstantTime(*token, device->token)) {
      limitKey = "k" + std::to_string(device->playerId);
    } else if (auto owner = TokenPlayer(*token)) {
      limitKey = "k" + std::to_string(*owner);
    }
  }
  if (int wait = deviceLimiter_.Enabled() ? deviceLimiter_.Acquire(limitKey) : 0) {
    Reply r = MakeError(ReturnCode::Transient, "too many requests, retry later", 429);
    r.retryAfterSeconds = wait;
    return r;
  }

  bool changed = false;
  // A known device with an unchanged description only needs its last-seen time refreshed now and
  // then; skipping that write keeps the common start-up request off the write path.
  std::optional<Registration> registered;
  if (needsWrite) {
    try {
      registered = store_.RegisterDevice(game.row.id, deviceId, info, now);
    } catch (const StoreUnavailable&) {
      // Only its last-seen time was due: a known device starts from what is cached for the
      // outage, up to a bound.
      bool known = device && device->descriptionHash == description && now - device->writtenMs < options_.outageCacheMs;
      if (!known) throw;
      // `choice` is still empty here, since it was left out when the write was due. A device that
      // needs a new group cannot be served during the outage, because the assignment has to be
      // stored. writtenMs keeps its old value, so the next start tries the write again.
      choice = ChooseGroup(game, *device);
      if (choice->assign) throw;
    }
  }
  if (registered) {
    const Registration& reg = *registered;
    Device d = device.value_or(Device{});
    // Remembered groups belong to the player, not to the device: if the store now answers with
    // another player, keeping them would put that player into the former one's groups.
    if (d.playerId != reg.playerId) d.groups.clear();
    d.playerId = reg.playerId;
    d.descriptionHash = description;
    d.writtenMs = now;
    d.overrideTest = reg.overrideTest;
    d.overrideGroup = reg.overrideGroup;
    device = d;
    changed = true;
    choice = ChooseGroup(game, *device);
    std::lock_guard lock(playersMutex_);
    if (players_.size() > kMaxCacheEntries) players_.clear();
    // The entry lets later requests find the player without a store read and tells
    // UpdateAbTestAttributes which device to forget. tokenUsed is left alone, because a
    // registration does not report it and a true learned earlier must not be lost.
    auto& cached = players_[reg.playerId];
    cached.gameId = game.row.id;
    cached.deviceId = deviceId;
  }

  const AbTest* test = choice->test;
  int64_t group = choice->group;
  if (choice->assign) {
    // Stored on first assignment, so a later change of weights does not move the player.
    group = store_.AssignAbGroup(device->playerId, test->id, PickGroup(device->playerId, *test));
    // If the returned group is not among the test's groups, the picked one is used for this answer
    // and cached, so that a group the game really has goes out.
    if (!HasGroup(*test, group)) group = PickGroup(device->playerId, *test);
    device->groups[test->id] = group;
    changed = true;
  }

  // Written by hand: this is the hottest answer, and its big parts are prepared per game.
  std::string body;
  body.reserve(128 + game.gameSettingsMember.size() + game.settingsMember.size());
  // Nothing appended below needs escaping: the values are numbers, a token of digits, a dot and
  // hex characters, and members that were dumped as JSON when the game was loaded. Anything else
  // added here would have to be escaped first.
  body += "{\"ServerReturnCode\":0,\"playerId\":";
  body += std::to_string(device->playerId);
  body += ",\"serverTime\":";
  body += std::to_string(now);
  if (device->token.empty()) {
    device->token = TokenFor(device->playerId);
    changed = true;
  }
  body += ",\"playerToken\":\"";
  body += device->token;
  body += '"';
  body += game.gameSettingsMember;
  const std::string* settings = &game.settingsMember;
  if (test) {
    body += ",\"abTestId\":" + std::to_string(test->id) + ",\"abTestGroup\":" + std::to_string(group);
    // The prepared text for the group already contains the game's own settings with the group's
    // laid over them, so it replaces settingsMember instead of following it.
    auto it = game.groupSettingsMember.find({test->id, group});
    if (it != game.groupSettingsMember.end()) settings = &it->second;
  }
  body += *settings;
  if (auto q = SuggestQuality(game.row.id, device->playerId, info.model, info.os, mayBlock)) {
    body += ",\"qualitySetting\":" + std::to_string(*q);
  }
  body += '}';

  if (changed) {
    std::lock_guard lock(shard.mutex);
    // The cap is shared out among the shards, which keeps the total over all of them near
    // kMaxCacheEntries while this request locks just one.
    if (shard.devices.size() > kMaxCacheEntries / kDeviceShards) shard.devices.clear();
    shard.devices[key] = *device;
  }
  Reply reply;
  reply.body = std::move(body);
  return reply;
}

// Tells Initialize beforehand whether SuggestQuality can do without the store. The key must be
// built the same way in both methods.
bool Service::QualityCached(int64_t gameId, const std::string& model, const std::string& os) {
  std::string key = std::to_string(gameId) + '\n' + model + '\n' + os;
  int64_t now = options_.clock();
  std::lock_guard lock(qualityMutex_);
  auto it = quality_.find(key);
  return it != quality_.end() && now - it->second.loadedMs < options_.qualityCacheMs;
}

// Suggests the median quality that others report for the same game, model and system. The cache
// holds the raw reports and not the result, because the result depends on the player asking: that
// player's own reports are left out. No suggestion is made below qualityMinReports.
std::optional<int64_t> Service::SuggestQuality(int64_t gameId, int64_t playerId, const std::string& model,
                                               const std::string& os, bool mayBlock) {
  std::string key = std::to_string(gameId) + '\n' + model + '\n' + os;
  int64_t now = options_.clock();
  std::shared_ptr<const std::vector<std::pair<int64_t, int64_t>>> cached;
  {
    std::lock_guard lock(qualityMutex_);
    auto it = quality_.find(key);
    // Without blocking, a suggestion that has just gone stale still serves (it was checked
    // fresh a moment ago).
    if (it != quality_.end() && (!mayBlock || now - it->second.loadedMs < options_.qualityCacheMs)) {
      cached = it->second.reports;
    }
  }
  if (!cached && !mayBlock) return std::nullopt;
  if (!cached) {
    std::vector<std::pair<int64_t, int64_t>> recent;
    try {
      recent = store_.RecentQualities(gameId, model, os, 1000);
    } catch (const StoreUnavailable&) {
      // A suggestion is only a hint: without the store, the one last computed or none.
      std::lock_guard lock(qualityMutex_);
      auto it = quality_.find(key);
      if (it == quality_.end()) return std::nullopt;
      // The old reports are put back into the cache below with the current time, so during an
      // outage the store is asked about this key once per qualityCacheMs and not on each start.
      // Without an older entry nothing is cached, and the next start asks again.
      recent = *it->second.reports;
    }
    cached = std::make_shared<const std::vector<std::pair<int64_t, int64_t>>>(std::move(recent));
    std::lock_guard lock(qualityMutex_);
    if (quality_.size() > 10000) quality_.clear();
    quality_[key] = Quality{now, cached};
  }
  // A cheap way out before the filtering, which can only make the list shorter; the filtered list
  // is measured again below.
  if (static_cast<int>(cached->size()) < options_.qualityMinReports) return std::nullopt;
  const auto& reports = *cached;
  // The newest report of each other player counts once; reports without a player each count.
  std::vector<int64_t> qualities;
  std::vector<int64_t> seen;
  // Keeping the first report met for a player gives the newest one because it counts on
  // RecentQualities returning the newest first.
  for (const auto& [player, quality] : reports) {
    if (player == playerId && player != 0) continue;
    if (player != 0) {
      if (std::find(seen.begin(), seen.end(), player) != seen.end()) continue;
      seen.push_back(player);
    }
    qualities.push_back(quality);
  }
  // The test for an empty list is needed apart from the minimum: with a minimum of 0 an empty list
  // would pass, and size() - 1 would wrap around in the index below.
  if (static_cast<int>(qualities.size()) < options_.qualityMinReports || qualities.empty()) return std::nullopt;
  std::sort(qualities.begin(), qualities.end());
  // The lower middle for an even count, so the result is a quality someone reported and not an
  // average: 2, 3, 5, 8 gives index (4 - 1) / 2 = 1, which is 3.
  return qualities[(qualities.size() - 1) / 2];
}

// Stores a batch of progress records, either before returning or, with `later`, through the
// store's own thread. The batch is parsed in full before CheckPlayer, so a malformed one costs no
// rate and no quota. With a callback the returned reply only says `later`; the real answer goes
// through the callback.
Reply Service::UpdatePlayerProgress(const Game& game, FieldReader& f, bool mayBlock, const LaterAnswer* later) {
  int64_t playerId = f.Int("playerId", 1, INT64_MAX);
  std::string progress = f.Text("progress", 256 * 1024);
  if (!f.Ok()) return Invalid(f.Error());
  std::string error;
  auto records = ParseProgress(progress, &error);
  if (!records) return Invalid("invalid field 'progress': " + error);
  std::optional<std::string> key = f.OptionalText("progressKey", kMaxProgressKey);
  if (!f.Ok()) return Invalid(f.Error());
  if (key && !IsValidProgressKey(*key)) {
    return Invalid("invalid field 'progressKey': 1.." + std::to_string(kMaxProgressKey) +
                   " letters, digits, '-' or '_'");
  }
  int64_t now = options_.clock();
  // Asked before the player's rate is counted, so a request asked again is counted once.
  if (!mayBlock && ProgressKeysDue(now)) throw NeedsStore{};
  if (auto fail = CheckPlayer(game, playerId, f, mayBlock)) return *fail;
  std::string player = std::to_string(playerId);
  if (auto slow = Charge(progressRecords_, player, static_cast<double>(records->size()), "progress records")) {
    return *slow;
  }
  if (key) {
    if (auto slow = Charge(progressKeys_, player, 1, "progress keys")) {
      // The batch is refused as a whole, so the records charged just above are given back;
      // otherwise a player out of keys would also lose record quota with each retry for records
      // that were not stored.
      if (progressRecords_.Enabled()) progressRecords_.Refund(player, static_cast<double>(records->size()));
      return *slow;
    }
  }
  PruneProgressKeys(now);
  // A repeat gets the first attempt's answer: its sender only needs to learn the batch arrived.
  Reply stored = Ok({{"stored", records->size()}});
  if (!later) {
    store_.AddProgress(game.row.id, playerId, *records, key, now);
    return stored;
  }
  store_.AddProgressLater(game.row.id, playerId, std::move(*records), std::move(key), now,
                          [this, stored = std::move(stored), answer = *later](std::exception_ptr e, bool) {
                            answer(e ? FailureReply("/updatePlayerProgress", e) : stored);
                          });
  Reply r;
  r.later = true;
  return r;
}

bool Service::ProgressKeysDue(int64_t nowMs) const {
  return nowMs - progressKeysPrunedMs_.load() >= options_.progressKeyPruneIntervalMs;
}

// With several requests arriving when the interval is over, the exchange succeeds for one, which
// does the delete; the others find the time already changed and go on. A request that must not
// block does not get as far as the delete: it passed ProgressKeysDue with the same `nowMs`, and
// the stored time only moves forward.
void Service::PruneProgressKeys(int64_t nowMs) {
  // One request per interval and server pays for the delete, so the table holds about one
  // window's keys without a job of its own.
  int64_t last = progressKeysPrunedMs_.load();
  if (nowMs - last < options_.progressKeyPruneIntervalMs) return;  // as ProgressKeysDue, on this `last`
  if (!progressKeysPrunedMs_.compare_exchange_strong(last, nowMs)) return;
  store_.PruneProgressKeys(nowMs - options_.progressKeyWindowMs);
}

Reply Service::UpdateSession(const Game& game, FieldReader& f) {
  int64_t playerId = f.Int("playerId", 1, INT64_MAX);
  LegacySession s;
  constexpr int64_t kMax = 1'000'000'000;
  s.duration = f.Int("duration", 0, kMax);
  s.rewarded = f.Int("rewardedWatched", 0, kMax);
  s.interstitial = f.Int("interstitialWatched", 0, kMax);
  s.banner = f.Int("bannerWatched", 0, kMax);
  s.estBanner = f.Int("estBannerRevenue", 0, kMax);
  s.estInterstitial = f.Int("estInterstitialRevenue", 0, kMax);
  s.estRewarded = f.Int("estRewardedRevenue", 0, kMax);
  if (!f.Ok()) return Invalid(f.Error());
  if (auto fail = CheckPlayer(game, playerId, f)) return *fail;
  // The division turns milliseconds into a whole day number: 1700000000000 / 86400000 gives 19675,
  // the same for all sessions reported within that day.
  store_.AddLegacySession(game.row.id, playerId, options_.clock() / 86400000, s);
  return Ok(json::object());
}

Reply Service::UpdateSessionData(const Game& game, FieldReader& f) {
  int64_t playerId = f.Int("playerId", 1, INT64_MAX);
  std::string data = f.Text("sessionData", 256 * 1024);
  if (!f.Ok()) return Invalid(f.Error());
  std::string error;
  auto records = ParseSessionData(data, &error);
  if (!records) return Invalid("invalid field 'sessionData': " + error);
  // A record keyed with another player's id would later make that player's own record a duplicate.
  std::string prefix = std::to_string(playerId) + '_';
  for (const auto& r : *records) {
    if (r.key.compare(0, prefix.size(), prefix) != 0) {
      return Invalid("invalid field 'sessionData': a record key does not begin with the player's id");
    }
  }
  if (auto fail = CheckPlayer(game, playerId, f)) return *fail;
  if (auto slow = Charge(sessionRecords_, std::to_string(playerId), static_cast<double>(records->size()),
                         "session records")) {
    return *slow;
  }
  int stored = store_.StoreSessionRecords(game.row.id, playerId, *records, options_.clock());
  // The store reports how many records were new, and the rest count as duplicates: 5 sent and 3
  // stored gives 2. A client that resends a batch therefore gets a success, not an error.
  return Ok({{"stored", stored}, {"duplicates", static_cast<int>(records->size()) - stored}});
}

Reply Service::UpdateSessionDataSuccess(const Game& game, FieldReader& f) {
  std::string keys = f.Text("keys", 256 * 1024);
  std::optional<int64_t> sender = f.OptionalInt("playerId", 1, INT64_MAX);
  std::optional<std::string> token = f.OptionalText("playerToken", 128);
  if (!f.Ok()) return Invalid(f.Error());
  std::string error;
  auto list = ParseKeyList(keys, &error);
  if (!list) return Invalid(error);
  // The confirmation names no player; the token (or a player id) says who sends it. Without
  // either, as older clients send it, the sender is the player its first key names, which holds
  // only for a player who has never used a token (CheckPlayer refuses it otherwise). Either way
  // only the sender's own records are confirmed.
  if (!sender && token && !token->empty()) {
    sender = TokenPlayer(*token);
    if (!sender) return MakeError(ReturnCode::PlayerTokenRefused, "wrong player token", 403);
  }
  // A first key of 42_1700 makes 42 the sender. front() relies on ParseKeyList refusing an empty
  // list.
  if (!sender) {
    const std::string& first = list->front();
    sender = ParseInt(std::string_view(first).substr(0, first.find('_')));
    if (!sender || *sender <= 0) return Invalid("invalid field 'keys': a key does not begin with a player id");
  }
  if (auto fail = CheckPlayer(game, *sender, f)) return *fail;
  std::string prefix = std::to_string(*sender) + '_';
  // Keys of other players are dropped without an error, unlike in UpdateSessionData, which refuses
  // the whole batch. If none is left, the store is not asked and the answer is 0 confirmed.
  std::erase_if(*list, [&](const std::string& k) { return k.compare(0, prefix.size(), prefix) != 0; });
  int confirmed = list->empty() ? 0 : store_.ConfirmSessionKeys(game.row.id, sender, *list);
  return Ok({{"confirmed", confirmed}});
}

// Goes from the cheap checks to the costly ones: fields, size, player, earlier use of the receipt,
// quotas, then the validator, and the payment is recorded last.
Reply Service::MakePayment(const Game& game, FieldReader& f) {
  int64_t playerId = f.Int("playerId", 1, INT64_MAX);
  Payment p;
  p.isSubscription = f.Flag("isSubscription");
  p.receipt = f.Text("receipt", 128 * 1024);
  if (auto price = f.OptionalText("price", 32)) {
    // Fail marks the reader, so a bad price is reported by the same Ok() check as the other
    // fields.
    if (!IsPrice(*price)) f.Fail("invalid field 'price': a decimal of at most 12 digits and 6 decimals");
    p.price = price;
  }
  p.currency = f.OptionalText("currency", 16);
  p.userInitiated = f.Flag("userInitiated");
  if (!f.Ok()) return Invalid(f.Error());
  // Checked ahead of the quota because waiting cannot help a receipt larger than the whole daily
  // allowance; the client gets a final refusal instead of a request to retry.
  if (!receiptBytes_.Fits(static_cast<double>(p.receipt.size()))) {
    return Invalid("invalid field 'receipt': larger than a player may store in a day");
  }
  if (auto fail = CheckPlayer(game, playerId, f)) return *fail;

  // The receipt is looked up by its hash before quotas and validator, so a known one reaches
  // neither: its owner gets a duplicate answer and another player a 409.
  std::string hash = Sha256Hex(p.receipt);
  if (auto owner = store_.FindReceiptOwner(game.row.id, hash)) {
    if (*owner != playerId) {
      return MakeError(ReturnCode::ReceiptOfOtherPlayer, "receipt already used by another player", 409);
    }
    return Ok({{"duplicate", true}, {"verified", false}});
  }
  // Counted once a receipt is new: a resend of a stored one costs nothing.
  std::string player = std::to_string(playerId);
  if (auto slow = Charge(receipts_, player, 1, "receipts")) return *slow;
  if (auto slow = Charge(receiptBytes_, player, static_cast<double>(p.receipt.size()), "receipt bytes")) {
    // No receipt is stored when its bytes do not fit, so the one counted above is given back.
    if (receipts_.Enabled()) receipts_.Refund(player, 1);
    return *slow;
  }
  ReceiptValidator::Verdict verdict = options_.validator->Check(game.row.id, playerId, p);
  if (!verdict.accepted) {
    return MakeError(ReturnCode::ReceiptRejected,
                     verdict.reason.empty() ? std::string("receipt rejected") : "receipt rejected: " + verdict.reason,
                     402);
  }
  PaymentOutcome out = store_.RecordPayment(game.row.id, playerId, p, verdict.verified, options_.clock());
  // Asked again although the owner was looked up above: two requests with the same receipt can
  // both find no owner there, and the outcome of the write then decides who has it.
  if (out.kind == PaymentOutcome::Kind::OtherPlayer) {
    return MakeError(ReturnCode::ReceiptOfOtherPlayer, "receipt already used by another player", 409);
  }
  return Ok({{"duplicate", out.kind == PaymentOutcome::Kind::Duplicate}, {"verified", out.verified}});
}

Reply Service::UpdateAttribution(const Game& game, FieldReader& f) {
  int64_t playerId = f.Int("playerId", 1, INT64_MAX);
  std::string data = f.Text("conversionData", 64 * 1024);
  if (!f.Ok()) return Invalid(f.Error());
  std::string error;
  auto a = ParseConversionData(data, &error);
  if (!a) return Invalid("invalid field 'conversionData': " + error);
  if (auto fail = CheckPlayer(game, playerId, f)) return *fail;
  // The raw text is stored beside the parsed fields. The answer returns just the fields that were
  // found, so a missing one is left out instead of being sent empty.
  store_.SetAttribution(game.row.id, playerId, data, *a, options_.clock());
  json answer = json::object();
  if (a->refSource) answer["refSource"] = *a->refSource;
  if (a->refCampaign) answer["refCampaign"] = *a->refCampaign;
  if (a->refAdGroup) answer["refAdGroup"] = *a->refAdGroup;
  if (a->refCreative) answer["refCreative"] = *a->refCreative;
  return Ok(std::move(answer));
}

Reply Service::UpdatePushAttributes(const Game& game, FieldReader& f) {
  int64_t playerId = f.Int("playerId", 1, INT64_MAX);
  std::string token = f.Text("pushToken", 4096);
  if (!f.Ok()) return Invalid(f.Error());
  if (auto fail = CheckPlayer(game, playerId, f)) return *fail;
  store_.SetPushToken(playerId, token);
  return Ok(json::object());
}

// Pins a player to a test group. The ids are not checked against the game's tests here;
// ChooseGroup passes over an override the game does not have.
Reply Service::UpdateAbTestAttributes(const Game& game, FieldReader& f) {
  int64_t playerId = f.Int("playerId", 1, INT64_MAX);
  int64_t testId = f.Int("abTestId", 0, INT32_MAX);
  int64_t group = f.Int("abTestGroup", 0, INT32_MAX);
  if (!f.Ok()) return Invalid(f.Error());
  if (auto fail = CheckPlayer(game, playerId, f)) return *fail;
  store_.SetAbOverride(playerId, testId, group);
  std::optional<PlayerRef> ref;
  {
    std::lock_guard lock(playersMutex_);
    auto it = players_.find(playerId);
    if (it != players_.end()) ref = it->second;
  }
  // Must come after the override is stored: a start in between would otherwise read the old
  // override from the store and cache it again.
  if (ref) ForgetDevice(ref->gameId, ref->deviceId);
  return Ok(json::object());
}

// The cached device is left as it is, since its fingerprint covers what the client sent at start;
// a start that sends a different id is written on its own account.
Reply Service::UpdateAdvertiserId(const Game& game, FieldReader& f) {
  int64_t playerId = f.Int("playerId", 1, INT64_MAX);
  std::string id = f.Text("advertiserId", 128);
  if (!f.Ok()) return Invalid(f.Error());
  if (auto fail = CheckPlayer(game, playerId, f)) return *fail;
  store_.SetAdvertiserId(playerId, id);
  return Ok(json::object());
}

Reply Service::Performance(const Game& game, FieldReader& f, std::string_view client) {
  std::string model = f.Text("deviceModel", 256, true);
  std::string os = f.Text("deviceOs", 256, true);
  int64_t quality = f.Int("qualitySetting", 1, 10);
  int64_t initialFps = f.Int("initialFps", -1, 10000);
  int64_t finalFps = f.Int("finalFps", -1, 10000);
  // The client does not send its id here; accept it when given so a player's own reports do
  // not count towards the suggestion made to that player.
  std::optional<int64_t> playerId = f.OptionalInt("playerId", 1, INT64_MAX);
  if (!f.Ok()) return Invalid(f.Error());
  if (playerId) {
    if (auto fail = CheckPlayer(game, *playerId, f)) return *fail;
  }
  // The first letter keeps the two kinds of sender apart, so a player id and a client string of
  // the same text do not share a quota. Reports without a player are counted by the client they
  // came from.
  std::string sender = playerId ? "p" + std::to_string(*playerId) : "a" + std::string(client);
  if (auto slow = Charge(performanceReports_, sender, 1, "performance reports")) return *slow;
  // Player 0 stands for a report without a player. SuggestQuality counts each of those on its own
  // instead of once per player.
  store_.AddPerformance(game.row.id, playerId.value_or(0), model, os, quality, initialFps, finalFps, options_.clock());
  return Ok(json::object());
}

}  // namespace hqserver
