#pragma once
// VtxHqPlayerProgress: times each step of the game (first launch to first
// level, every level attempt), merges the attempts per step and result, and
// reports them to HQ. Records not yet delivered are kept in the preference
// store and delivered after a restart.
//
// Each request carries a delivery key ("progressKey"). A batch keeps its key
// and its records until HQ has answered for it, so a resend after a lost
// answer is the same batch under the same key and HQ can count it once.
// Records that end meanwhile go into the next batch.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/http_client.h"
#include "engine/routine/routine.h"
#include "framework/runtime/vtx_log.h"
#include "services/hq/player_progress.h"

namespace vtx {

class VtxHqPlayerProgress {
 public:
  static constexpr const char* PlayerProgressKey = "hqPlayerProgress";
  static constexpr const char* NonFinalizedPlayerProgressKey = "hqNonFinalizedPlayerProgress";
  static constexpr const char* RetryCoroutineKey = "hqRetrySendProgress";
  static constexpr const char* SendCoroutineKey = "hqSendProgress";
  static constexpr const char* GameStartKey = "hqProgressGameStart";
  static constexpr const char* ProgressLevel = "hqProgressLevel";
  // The batch in delivery: {"key": ..., "progress": [records]}.
  static constexpr const char* SendingProgressKey = "hqPlayerProgressSending";
  static constexpr float RetryInterval = 10.0f;
  // Records per request; more wait for the next one.
  static constexpr size_t MaxRecordsPerRequest = 500;
  // Real time the quit gives the last records to reach HQ.
  static constexpr double QuitDeliverySeconds = 1.0;

  explicit VtxHqPlayerProgress(bool isPersistent);
  ~VtxHqPlayerProgress();
  VtxHqPlayerProgress(const VtxHqPlayerProgress&) = delete;
  VtxHqPlayerProgress& operator=(const VtxHqPlayerProgress&) = delete;

  void StartProgress();
  void PauseProgress();
  void ResumeProgress();
  void StopProgress(int status);
  void StartProgress(int level);
  void PauseProgress(int level);
  void ResumeProgress(int level);
  void StopProgress(int level, int status);

  void PauseAll();
  void ResumeAll();

  // One attempt, bounded by `seconds` of real time, to deliver what is
  // pending before the game ends, so a session's last level is not a launch
  // late. What does not get through stays stored for the next launch.
  void DeliverBeforeQuit(double seconds = QuitDeliverySeconds);

  // For tests and the debug tools.
  using Records = std::vector<std::pair<std::string, PlayerProgress>>;
  const Records& NonFinalized() const { return _nonFinalized; }
  const Records& Finalized() const { return _finalized; }
  bool HasBatchInDelivery() const { return _sending.has_value(); }
  static int StoredProgressLevel();

  VtxLog Log{"VtxHqPlayerProgress", DebugLevels::Info};

 private:
  struct Batch {
    std::string key;
    nlohmann::ordered_json progress;  // the records as sent
  };

  void StartProgress(const std::string& name);
  void StopProgress(const std::string& name, int status);
  PlayerProgress* GetNonFinalizedProgress(const std::string& name);
  void HandToSender(PlayerProgress record);
  void Merge(PlayerProgress record);
  void Send();
  void TakeNextBatch();
  engine::HttpForm BatchForm() const;
  // HQ's word on the batch in delivery: true when it is settled.
  static bool IsFinal(const engine::HttpResponse& response);
  void BatchSettled();
  static engine::Routine SendRoutine(VtxHqPlayerProgress* self, engine::RoutineOf<VtxHqPlayerProgress> = {});
  void StoreFinalized();
  void StoreNonFinalized();
  void StoreSending();
  void DeleteStoredKeys();
  void ClearAll();
  void OnPauseStateChanged(bool paused);
  void OnFocusStateChanged(bool focused);
  void OnApplicationQuit();

  static Records ReadRecords(const std::string& text);
  static std::string WriteRecords(const Records& records);
  static std::string NewDeliveryKey();

  Records _nonFinalized;
  Records _finalized;
  std::vector<PlayerProgress> _waitingToBeSentProgressList;
  std::optional<Batch> _sending;
  bool _isTrackProgressActive = false;
  bool _isPersistent = false;
  bool _sendAfterInitialized = false;
  // Cleared on destruction so routines and timers that outlive us do nothing.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace vtx
