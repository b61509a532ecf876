#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/core/payloads.h"
#include "server/core/secret.h"
#include "server/store/db.h"

namespace hqserver {

struct GameRow {
  int64_t id = 0;
  std::string name;
  SecretHash secret;
  std::string gameSettings = "{}";
  std::string remoteSettings = "{}";
  std::string abTests = "[]";
};

struct DeviceInfo {
  int64_t platform = 0;
  int64_t environment = 0;
  int64_t userAge = 0;
  std::string lang, model, os;
  double clientVersion = 0;
  std::optional<std::string> advertiserId;
};

struct Registration {
  int64_t playerId = 0;
  std::optional<int64_t> overrideTest, overrideGroup;
};

struct PlayerRef {
  int64_t gameId = 0;
  std::string deviceId;
  bool tokenUsed = false;  // a request has carried the player's token
};

struct LegacySession {
  int64_t duration = 0, rewarded = 0, interstitial = 0, banner = 0;
  int64_t estBanner = 0, estInterstitial = 0, estRewarded = 0;
};

struct Payment {
  bool isSubscription = false;
  bool userInitiated = false;
  std::string receipt;
  std::optional<std::string> price;  // the decimal text as sent, so no rounding creeps in
  std::optional<std::string> currency;
};

struct PaymentOutcome {
  enum class Kind { Stored, Duplicate, OtherPlayer } kind = Kind::Stored;
  bool verified = false;
};

struct FunnelRow {
  int64_t level = 0;
  std::string stepName;
  int64_t attempts = 0;
  int64_t wins = 0;
  double medianSeconds = 0;
  int64_t players = 0;    // players with any record of the level (reached it)
  int64_t finishers = 0;  // players with a finished record of it
};

struct SessionDay {
  std::string day;  // YYYY-MM-DD (UTC)
  int64_t sessions = 0;
  double averageSeconds = 0;
  double adRevenue = 0;
};

struct InstallSource {
  std::string source;
  int64_t installs = 0;
};

std::string DayText(int64_t daysSinceEpoch);

// The domain operations on the store. Every method is one transaction.
class Store {
 public:
  explicit Store(std::unique_ptr<Database> db) : db_(std::move(db)) {}

  Database& Db() { return *db_; }

  // The daily roll-ups' counter rows are split by player (16 rows each); a slot gives this store's
  // writes rows of their own beside those of the other servers on one database, so their commits
  // never wait for each other's on a counter row (a read-out sums every row). 0 to kMaxRollupSlot.
  static constexpr int kMaxRollupSlot = 63;
  void SetRollupSlot(int slot);

  bool CreateGame(const GameRow& game, int64_t nowMs);
  bool SetSecret(int64_t gameId, const SecretHash& secret, int64_t nowMs);
  bool SetGameSettings(int64_t gameId, const std::string& json, int64_t nowMs);
  bool SetRemoteSettings(int64_t gameId, const std::string& json, int64_t nowMs);
  bool SetAbTests(int64_t gameId, const std::string& json, int64_t nowMs);
  std::optional<GameRow> GetGame(int64_t gameId);
  std::vector<GameRow> ListGames();

  // One player per (game, device): the first call creates it with a fresh random id, later calls
  // refresh the description and last-seen time and return the same id.
  Registration RegisterDevice(int64_t gameId, const std::string& deviceId, const DeviceInfo& info, int64_t nowMs);
  std::optional<PlayerRef> FindPlayer(int64_t playerId);
  void MarkTokenUsed(int64_t playerId);
  // The key the players' tokens are derived from: made once per store, shared by every server on it.
  std::string PlayerTokenKey();
  // The dashboard's last sign-out (ms): a session begun before it is over on every server.
  void SetDashboardSignOut(int64_t ms);
  int64_t DashboardSignOut();

  // The stored group, or the given one stored when the player has none yet for the test.
  int64_t AssignAbGroup(int64_t playerId, int64_t testId, int64_t group);
  std::optional<int64_t> FindAbGroup(int64_t playerId, int64_t testId);
  void SetAbOverride(int64_t playerId, int64_t testId, int64_t group);
  void SetPushToken(int64_t playerId, const std::string& token);
  void SetAdvertiserId(int64_t playerId, const std::string& id);

  // Adds the records to the player's totals. A batch with a delivery key is counted once per
  // player and key: the key is stored in the same transaction as the totals, so a resend after a
  // lost answer, even one racing the first attempt on another server, changes nothing and
  // returns false.
  bool AddProgress(int64_t gameId, int64_t playerId, const std::vector<ProgressRecord>& records,
                   const std::optional<std::string>& key = std::nullopt, int64_t nowMs = 0);
  // The same without waiting: `done` is called on a thread of the store with the error AddProgress
  // would have thrown (null once the records are stored durably) and what it would have returned.
  // Throws StoreUnavailable, having queued nothing, when the store is overloaded.
  void AddProgressLater(int64_t gameId, int64_t playerId, std::vector<ProgressRecord> records,
                        std::optional<std::string> key, int64_t nowMs,
                        std::function<void(std::exception_ptr error, bool added)> done);
  // Forgets the delivery keys received before `beforeMs`; returns how many.
  int64_t PruneProgressKeys(int64_t beforeMs);
  void AddLegacySession(int64_t gameId, int64_t playerId, int64_t day, const LegacySession& s);
  // Records whose key is already stored are skipped. Returns how many were new.
  int StoreSessionRecords(int64_t gameId, int64_t playerId, const std::vector<SessionRecord>& records,
                          int64_t nowMs);
  // Marks the records confirmed (only `playerId`'s when given); returns how many were not before.
  int ConfirmSessionKeys(int64_t gameId, std::optional<int64_t> playerId, const std::vector<std::string>& keys);
  std::optional<int64_t> FindReceiptOwner(int64_t gameId, const std::string& receiptHash);
  PaymentOutcome RecordPayment(int64_t gameId, int64_t playerId, const Payment& p, bool verified, int64_t nowMs);
  void SetAttribution(int64_t gameId, int64_t playerId, const std::string& conversionData, const Attribution& a,
                      int64_t nowMs);
  void AddPerformance(int64_t gameId, int64_t playerId, const std::string& model, const std::string& os,
                      int64_t quality, int64_t initialFps, int64_t finalFps, int64_t nowMs);
  // The latest reports for a device model and OS: (player id, quality), newest first.
  std::vector<std::pair<int64_t, int64_t>> RecentQualities(int64_t gameId, const std::string& model,
                                                           const std::string& os, int limit);

  std::vector<FunnelRow> Funnel(int64_t gameId);
  std::vector<SessionDay> Sessions(int64_t gameId);
  std::vector<InstallSource> Installs(int64_t gameId);

 private:
  int64_t Shard(int64_t playerId) const;

  std::unique_ptr<Database> db_;
  int64_t shardBase_ = 0;
};

}  // namespace hqserver
