#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/core/clock.h"
#include "server/core/codes.h"
#include "server/core/form.h"
#include "server/core/rate_limit.h"
#include "server/store/store.h"

namespace hqserver {

struct Reply {
  int status = 200;  // HTTP status
  int code = 0;      // "ServerReturnCode"
  std::string body;  // JSON text
  int retryAfterSeconds = 0;
  bool needsStore = false;  // asked not to block, the operation needs the store: ask again
  bool later = false;       // the answer comes through the LaterAnswer once the store has the write
};

// Takes an answer that waited for the store. Called once, on a thread of the store's: it
// should only hand the reply on.
using LaterAnswer = std::function<void(Reply)>;

Reply MakeError(ReturnCode code, std::string_view message, int httpStatus);

// Store validation of purchase receipts. The default accepts everything and says it did not verify.
class ReceiptValidator {
 public:
  struct Verdict {
    bool accepted = true;
    bool verified = false;
    std::string reason;
  };
  virtual ~ReceiptValidator() = default;
  virtual Verdict Check(int64_t gameId, int64_t playerId, const Payment& payment) = 0;
};

class AcceptingValidator final : public ReceiptValidator {
 public:
  Verdict Check(int64_t, int64_t, const Payment&) override { return {true, false, {}}; }
};

struct ServiceOptions {
  Clock clock = SystemNowMs;
  int64_t gameCacheMs = 2000;          // how soon admin changes reach running servers
  int64_t lastSeenIntervalMs = 60000;  // last-seen is refreshed at most this often per device
  int qualityMinReports = 5;           // reports of other players before a quality is suggested
  int64_t qualityCacheMs = 30000;
  double deviceRatePerSecond = 2;      // 0 switches the per-device limit off
  double deviceBurst = 30;
  // How long a "progressKey" is remembered: a resend within it is not counted again. Longer
  // than a phone is likely to stay offline with a batch whose answer was lost.
  int64_t progressKeyWindowMs = 7 * 24 * 3600 * 1000LL;
  int64_t progressKeyPruneIntervalMs = 60000;  // how often a server forgets expired keys
  // While the store is away, a game and a known device are answered from what was last read of
  // them, up to this long after it was read; then "retry" like the rest.
  int64_t outageCacheMs = 15 * 60 * 1000;
  std::shared_ptr<ReceiptValidator> validator;
  // What one player may have stored, counted per server (0 switches a bound off); beyond it a
  // request is answered "slow down" (429, code -1, Retry-After) and stores nothing. Each is
  // refilled evenly over its period, so a day's bound is also the most a day adds.
  struct Quotas {
    double receiptsPerMinute = 5;
    double receiptBytesPerDay = 1 << 20;
    double progressKeysPerDay = 2000;      // each key is kept for the key window
    double progressRecordsPerDay = 20000;  // records of the player's batches
    double sessionRecordsPerDay = 5000;
    // Reports with a player id count against the player, the others against their address.
    double performanceReportsPerDay = 200;
  } quotas;
};

// The operations, independent of HTTP: a form in, a JSON answer out.
class Service {
 public:
  Service(Store& store, ServiceOptions options);

  // "/initialize", "/updatePlayerProgress", ...
  static bool IsOperation(std::string_view op) { return !FindOperation(op).empty(); }
  // The operation's name in static storage (a view that outlives any request), or "".
  static std::string_view FindOperation(std::string_view op);
  // Every operation's name, in the order of the wire documentation.
  static const std::vector<std::string_view>& Operations();
  // With `mayBlock` false the answer comes only from what is cached (a start-up of a known
  // device, the common case); anything else answers `needsStore`, having changed nothing.
  // Given `later` as well, a progress report of a known player is handed to the store without
  // waiting for it: the reply says `later`, and `later` gets the answer once the write is durable.
  // `client`: the sender's address, for what is bounded per address.
  Reply Handle(std::string_view op, const Form& form, bool mayBlock = true, const LaterAnswer* later = nullptr,
               std::string_view client = {});

  // The credential `/initialize` gives a player ("playerToken"), sent back with every later
  // request: "<player id>.<keyed hash of the id>", so any server on the same store can check it.
  std::string TokenFor(int64_t playerId) const;

  // Exposed for the tests of the weighted assignment.
  static int64_t PickGroup(int64_t playerId, const AbTest& test);

 private:
  struct Game {
    GameRow row;
    std::vector<AbTest> tests;
    std::string remoteSettings;                          // base remote settings, dumped
    // The constant parts of the start-up answer, already JSON-escaped: ',"gameSettings":"..."'
    // and ',"settings":"..."' (base, and per A/B group).
    std::string gameSettingsMember;
    std::string settingsMember;
    std::map<std::pair<int64_t, int64_t>, std::string> groupSettingsMember;
    // The secret once one request has proved it, so later ones compare texts instead of
    // computing a keyed hash; set once per loaded game.
    mutable std::mutex verifiedMutex;
    mutable std::unique_ptr<std::string> verifiedSecretOwner;
    mutable std::atomic<const std::string*> verifiedSecret{nullptr};
  };
  struct GameSlot {
    std::shared_ptr<const Game> game;  // null: no such game
    int64_t loadedMs = 0;
  };
  struct Device {
    int64_t playerId = 0;
    size_t descriptionHash = 0;
    int64_t writtenMs = 0;
    std::optional<int64_t> overrideTest, overrideGroup;
    std::map<int64_t, int64_t> groups;  // test -> group
    std::string token;                   // the player's token, computed once
  };
  struct Quality {
    int64_t loadedMs = 0;
    std::shared_ptr<const std::vector<std::pair<int64_t, int64_t>>> reports;
  };
  static constexpr size_t kDeviceShards = 32;
  struct DeviceShard {
    std::mutex mutex;
    std::unordered_map<std::string, Device> devices;
  };
  DeviceShard& ShardOf(const std::string& key) {
    return deviceShards_[std::hash<std::string>{}(key) % kDeviceShards];
  }

  Reply Dispatch(std::string_view op, const Form& form, bool mayBlock, const LaterAnswer* later,
                 std::string_view client);
  // Takes `cost` from `quota` for `key`: the "slow down" answer when it is used up.
  std::optional<Reply> Charge(RateLimiter& quota, const std::string& key, double cost, const char* what);
  // The answer to a failure of the store or of our own code (what `error` holds), as the
  // clients' retry rule needs it.
  Reply FailureReply(std::string_view op, std::exception_ptr error);
  void ReportOutage(const char* what);
  // Checks the common fields; on failure returns the answer to send.
  std::optional<Reply> Authenticate(FieldReader& fields, std::shared_ptr<const Game>& game, bool mayBlock);
  // The player exists in the game, the credential rules hold, and the player is within its rate.
  std::optional<Reply> CheckPlayer(const Game& game, int64_t playerId, FieldReader& f, bool mayBlock = true);
  std::optional<int64_t> TokenPlayer(std::string_view token) const;
  std::shared_ptr<const Game> LoadGame(int64_t gameId, bool mayBlock);
  std::optional<int64_t> SuggestQuality(int64_t gameId, int64_t playerId, const std::string& model,
                                        const std::string& os, bool mayBlock);
  bool QualityCached(int64_t gameId, const std::string& model, const std::string& os);
  void ForgetDevice(int64_t gameId, const std::string& deviceId);
  bool ProgressKeysDue(int64_t nowMs) const;
  void PruneProgressKeys(int64_t nowMs);

  // The A/B test a device runs and its group; `assign`: the group is still to be chosen and stored.
  struct GroupChoice {
    const AbTest* test = nullptr;
    int64_t group = 0;
    bool assign = false;
  };
  static GroupChoice ChooseGroup(const Game& game, const Device& device);

  Reply Initialize(const Game& game, FieldReader& f, bool mayBlock);
  Reply UpdatePlayerProgress(const Game& game, FieldReader& f, bool mayBlock, const LaterAnswer* later);
  Reply UpdateSession(const Game& game, FieldReader& f);
  Reply UpdateSessionData(const Game& game, FieldReader& f);
  Reply UpdateSessionDataSuccess(const Game& game, FieldReader& f);
  Reply MakePayment(const Game& game, FieldReader& f);
  Reply UpdateAttribution(const Game& game, FieldReader& f);
  Reply UpdatePushAttributes(const Game& game, FieldReader& f);
  Reply UpdateAbTestAttributes(const Game& game, FieldReader& f);
  Reply UpdateAdvertiserId(const Game& game, FieldReader& f);
  Reply Performance(const Game& game, FieldReader& f, std::string_view client);

  Store& store_;
  ServiceOptions options_;
  RateLimiter deviceLimiter_;
  RateLimiter receipts_, receiptBytes_, progressKeys_, progressRecords_, sessionRecords_, performanceReports_;
  // The token key, read from the store when it is first needed (the store may be away at start).
  const std::string& TokenKey() const;
  mutable std::mutex tokenKeyMutex_;
  mutable std::string tokenKey_;
  mutable std::atomic<bool> tokenKeyReady_{false};

  std::mutex gamesMutex_;
  std::unordered_map<int64_t, GameSlot> games_;
  DeviceShard deviceShards_[kDeviceShards];
  std::mutex playersMutex_;
  std::unordered_map<int64_t, PlayerRef> players_;
  std::mutex outageMutex_;
  int64_t outageLoggedMs_ = 0;
  int64_t outageCount_ = 0;
  std::mutex qualityMutex_;
  std::unordered_map<std::string, Quality> quality_;
  std::atomic<int64_t> progressKeysPrunedMs_{0};
};

}  // namespace hqserver
