/*
 * Tracks how often and how long named steps run and delivers the totals to HQ in batches. A
 * running record sits in _nonFinalized; once stopped it joins _finalized, or the waiting list
 * while a send is running. TakeNextBatch moves finished records into _sending, the one batch in
 * delivery, which keeps its content and key until HQ settles it. Finished records and that batch
 * are mirrored in PlayerPrefs, and the constructor picks them up at the next launch; running ones
 * are stored only by a persistent object.
 */
#include "services/hq/vtx_hq_player_progress.h"

#include <chrono>
#include <thread>

#include "engine/platform/player_prefs.h"
#include "engine/replay/run_anchors.h"
#include "framework/runtime/coroutine_controller.h"
#include "services/hq/vtx_hq.h"
#include "services/hq/vtx_hq_controller_base.h"
#include "services/hq/vtx_hq_helper.h"
#include "services/hq/vtx_hq_request.h"

namespace vtx {

namespace {
const char* kBadLevel = "Level can NOT be lower than 1!";
}

VtxHqPlayerProgress::VtxHqPlayerProgress(bool isPersistent) : _isPersistent(isPersistent) {
  std::weak_ptr<bool> alive = _alive;
  // The tracking switch comes from HQ's settings, so it can be read only after initialization. The
  // weak token covers an object destroyed before then.
  VtxHq::DoAfterInitialized([this, alive] {
    if (alive.lock()) _isTrackProgressActive = VtxHq::GameSettings().TrackProgress();
  });
  VtxHqControllerBase::PauseStateChanged.Add(this, &VtxHqPlayerProgress::OnPauseStateChanged);
  VtxHqControllerBase::FocusStateChanged.Add(this, &VtxHqPlayerProgress::OnFocusStateChanged);
  VtxHqControllerBase::ApplicationQuit.Add(this, &VtxHqPlayerProgress::OnApplicationQuit);
  if (engine::PlayerPrefs::GetInt(GameStartKey, 0) != 1) StartProgress(std::string("GameStart"));
  if (auto sending = engine::PlayerPrefs::TryGetString(SendingProgressKey)) {
    // Parsing without exceptions turns broken text into a discarded value, which fails the
    // is_object check. The ordered type keeps the members in their stored order, so a resent batch
    // reads as it did before.
    auto json = nlohmann::ordered_json::parse(*sending, nullptr, false);
    if (json.is_object() && json.contains("key") && json["key"].is_string() && json.contains("progress") &&
        json["progress"].is_array())
      _sending = Batch{json["key"].get<std::string>(), json["progress"]};
    else
      Log.Error("Stored progress in delivery is unreadable; dropped: " + *sending);
  }
  if (auto stored = engine::PlayerPrefs::TryGetString(PlayerProgressKey)) _finalized = ReadRecords(*stored);
  // Leftovers of the last launch go out at once. This may come before HQ is initialized;
  // SendRoutine then arranges a later attempt.
  if (_sending || !_finalized.empty()) Send();
  if (_isPersistent) {
    if (auto stored = engine::PlayerPrefs::TryGetString(NonFinalizedPlayerProgressKey))
      _nonFinalized = ReadRecords(*stored);
  }
}

VtxHqPlayerProgress::~VtxHqPlayerProgress() {
  *_alive = false;
  VtxHqControllerBase::PauseStateChanged.Remove(this, &VtxHqPlayerProgress::OnPauseStateChanged);
  VtxHqControllerBase::FocusStateChanged.Remove(this, &VtxHqPlayerProgress::OnFocusStateChanged);
  VtxHqControllerBase::ApplicationQuit.Remove(this, &VtxHqPlayerProgress::OnApplicationQuit);
}

int VtxHqPlayerProgress::StoredProgressLevel() { return engine::PlayerPrefs::GetInt(ProgressLevel, 1); }

void VtxHqPlayerProgress::StartProgress() { StartProgress(StoredProgressLevel()); }
void VtxHqPlayerProgress::PauseProgress() { PauseProgress(StoredProgressLevel()); }
void VtxHqPlayerProgress::ResumeProgress() { ResumeProgress(StoredProgressLevel()); }
void VtxHqPlayerProgress::StopProgress(int status) { StopProgress(StoredProgressLevel(), status); }

void VtxHqPlayerProgress::StartProgress(int level) {
  if (level <= 0) {
    Log.Error(kBadLevel);
    return;
  }
  // The first level start ends the GameStart step. The key is written so that this happens once
  // and later launches don't start that step again.
  if (engine::PlayerPrefs::GetInt(GameStartKey, 0) != 1) {
    engine::PlayerPrefs::SetInt(GameStartKey, 1);
    StopProgress(std::string("GameStart"), 1);
  }
  StartProgress(PlayerProgress::LevelStepName(level));
}

void VtxHqPlayerProgress::StopProgress(int level, int status) {
  // Status 2 is a failure that still raises the level, so it is accepted here and split up in the
  // overload that takes a name.
  if (status < 0 || status > 2) {
    Log.Error(
        "Stop progress could not be initiated. Please send one of the following options as status parameter:\n- 0: "
        "Player failed the level.\n- 1: Player succeeded the level.\n- 2: Player failed the level, but still increase "
        "the player's level in HQ.");
    return;
  }
  if (level <= 0) {
    Log.Error(kBadLevel);
    return;
  }
  StopProgress(PlayerProgress::LevelStepName(level), status);
}

void VtxHqPlayerProgress::PauseProgress(int level) {
  if (level <= 0) {
    Log.Error(kBadLevel);
    return;
  }
  std::string name = PlayerProgress::LevelStepName(level);
  if (auto* record = GetNonFinalizedProgress(name))
    record->Pause();
  else
    Log.Error("Player progress with key " + name + " does NOT exist!", "PauseProgress");
}

void VtxHqPlayerProgress::ResumeProgress(int level) {
  if (level <= 0) {
    Log.Error(kBadLevel);
    return;
  }
  std::string name = PlayerProgress::LevelStepName(level);
  if (auto* record = GetNonFinalizedProgress(name))
    record->Resume();
  else
    Log.Error("Player progress with key " + name + " does NOT exist!", "ResumeProgress");
}

// The pointer leads into the _nonFinalized vector and is invalid after the next insertion or
// removal there.
PlayerProgress* VtxHqPlayerProgress::GetNonFinalizedProgress(const std::string& name) {
  for (auto& [key, record] : _nonFinalized)
    if (key == name) return &record;
  Log.Error("Player progress with key " + name + " does NOT exist!", "GetNonFinalizedProgress");
  return nullptr;
}

void VtxHqPlayerProgress::StartProgress(const std::string& name) {
  PlayerProgress record(name);
  Log.Info("Progress Started: " + name);
  for (auto& [key, existing] : _nonFinalized) {
    if (key != name) continue;
    // A persistent record can come back from an earlier launch, so starting it again means
    // carrying on with its totals. Otherwise a second start is an error and the running record
    // goes on unchanged. The fresh record is dropped in both cases.
    if (_isPersistent)
      existing.Resume();
    else
      Log.Error("Same progress with key: " + name + "is ALREADY being tracked!");
    return;
  }
  _nonFinalized.emplace_back(name, std::move(record));
}

void VtxHqPlayerProgress::StopProgress(const std::string& name, int status) {
  PlayerProgress* found = GetNonFinalizedProgress(name);
  if (!found) {
    Log.Error("Player progress with key " + name + " does NOT exist!", "StopProgress");
    return;
  }
  Log.Info("Progress Stopped.Name:" + name + " Status:" + std::to_string(status));
  // Copied because the erase below destroys the element `found` points to.
  PlayerProgress record = *found;
  // Status 2 is recorded as 0, like a plain failure; it differs only in the level increase at the
  // end.
  record.Finalize(status == 1 ? 1 : 0);
  std::erase_if(_nonFinalized, [&](const auto& entry) { return entry.first == name; });
  // Lives to the end of the function, so the running list, the finished record and the new level
  // are all written within it.
  engine::PlayerPrefs::Batch batch;
  if (_isPersistent) StoreNonFinalized();
  HandToSender(std::move(record));
  // "GameStart" has no capital L, so ending that step with status 1 leaves the stored level alone.
  if ((status == 1 || status == 2) && name.find('L') != std::string::npos)
    engine::PlayerPrefs::SetInt(ProgressLevel, StoredProgressLevel() + 1);
}

void VtxHqPlayerProgress::HandToSender(PlayerProgress record) {
  // SendRoutine takes in the waiting list when its request has ended, so a record finished
  // meanwhile must wait there.
  if (CoroutineController::IsCoroutineRunning(SendCoroutineKey)) {
    _waitingToBeSentProgressList.push_back(std::move(record));
    // Kept with the others, so a quit before the send ends loses nothing.
    Records all = _finalized;
    // Merged into a copy for storage only. SendRoutine later merges the same waiting records into
    // _finalized, so adding them there now would count them twice.
    for (const auto& waiting : _waitingToBeSentProgressList) {
      bool merged = false;
      for (auto& [key, stored] : all) {
        if (key != waiting.Key()) continue;
        stored.stepCount += waiting.stepCount;
        stored.stepDuration += waiting.stepDuration;
        merged = true;
      }
      if (!merged) all.emplace_back(waiting.Key(), waiting);
    }
    engine::PlayerPrefs::SetString(PlayerProgressKey, WriteRecords(all));
    return;
  }
  Merge(std::move(record));
  // Stored before sending, so the record survives if the app ends during the request.
  StoreFinalized();
  Send();
}

// Keeps one entry per key: a record with count 1 and 20 seconds joining one with count 2 and 50
// seconds leaves count 3 and 70 seconds.
void VtxHqPlayerProgress::Merge(PlayerProgress record) {
  std::string key = record.Key();
  for (auto& [k, stored] : _finalized) {
    if (k != key) continue;
    stored.stepCount += record.stepCount;
    stored.stepDuration += record.stepDuration;
    return;
  }
  _finalized.emplace_back(key, std::move(record));
}

void VtxHqPlayerProgress::Send() {
  if (!_sending && _finalized.empty()) {
    Log.Error("PlayerProgressCollection is EMPTY", "SendProgress");
    return;
  }
  // The coroutine key works as a lock: while a send runs, further calls do nothing, and the
  // routine looks for remaining records itself when it ends.
  if (CoroutineController::IsCoroutineRunning(SendCoroutineKey)) return;
  CoroutineController::StartCoroutine(SendRoutine(this), std::string(SendCoroutineKey));
}

engine::Routine VtxHqPlayerProgress::SendRoutine(VtxHqPlayerProgress* self, engine::RoutineOf<VtxHqPlayerProgress>) {
  std::weak_ptr<bool> alive = self->_alive;
  if (!VtxHq::IsInitialized()) {
    self->Log.Error("VtxHq is NOT Initialized yet!");
    // Several sends may be tried before initialization. The flag lets only one of them leave a
    // handler behind; the handler clears it again.
    if (!self->_sendAfterInitialized) {
      self->_sendAfterInitialized = true;
      VtxHq::DoAfterInitialized([self, alive] {
        if (!alive.lock()) return;
        self->_sendAfterInitialized = false;
        // After this handler the routine key is free again.
        CoroutineController::DoAfterFixedUpdate([self, alive] {
          if (alive.lock()) self->Send();
        });
      });
    }
    self->StoreFinalized();
    co_return;
  }
  if (!self->_isTrackProgressActive) {
    self->Log.Error("Player Progress is disabled in HQ. Please enable it.");
    // With tracking off nothing will be delivered, so running, finished and waiting records are
    // dropped together with their stored copies.
    self->ClearAll();
    co_return;
  }
  // A batch left by a failed attempt or an earlier launch goes again as it is. Only when there is
  // none are new records taken and given a new key.
  if (!self->_sending) self->TakeNextBatch();
  self->Log.Info("Sending UpdatePlayerProgress request");
  auto response = std::make_shared<engine::HttpResponse>();
  co_yield VtxHqRequest::Send(VtxHq::VtxHqTrackerUrl() + "/updatePlayerProgress", self->BatchForm(), 30, response);
  // The object may have been destroyed during the request, so `self` must not be touched before
  // this check.
  if (!alive.lock()) co_return;

  nlohmann::json answer;
  VtxHqHelper::GetServerResult(response->body, answer);  // logs what HQ said
  bool retry = !IsFinal(*response);
  std::string rejected = "UpdatePlayerProgress REJECTED! responseCode: " + std::to_string(response->status) +
                         " errorCode: " + (response->error.empty() ? response->body.substr(0, 300) : response->error);
  bool delivered = false;
  if (retry) {
    self->Log.Error(rejected);
    float delay = VtxHqRequest::RetryDelay(*response, RetryInterval);
    VtxHqRequest::AfterRetryDelay(
        delay,
        [self, alive] {
          if (alive.lock()) self->Send();
        },
        std::string(RetryCoroutineKey), true);
  } else {
    // A code other than 0 here is a refusal that counts as final. It is logged, and the batch is
    // then dropped just like a delivered one.
    if (VtxHqHelper::ReturnCode(answer) != 0) self->Log.Error(rejected);
    self->BatchSettled();
    delivered = true;
  }
  // Done after a retry as well as after a settled batch. The records go to _finalized and not into
  // _sending, because HQ counts a key once and would miss anything added to a batch it already
  // has.
  for (auto& waiting : self->_waitingToBeSentProgressList) {
    self->Log.Info("Adding Waiting Progress: " + waiting.Key() + " to Finalized Dictionary");
    self->Merge(std::move(waiting));
  }
  self->_waitingToBeSentProgressList.clear();
  self->StoreFinalized();
  // More may have piled up than one request holds. The next send is put off because this routine
  // still holds the coroutine key; after a failure the scheduled retry takes over instead.
  if (delivered && !self->_finalized.empty()) {
    CoroutineController::DoAfterFixedUpdate([self, alive] {
      if (alive.lock()) self->Send();
    });
  }
}

// Must be called only when no batch is in delivery, since _sending is overwritten. Takes the
// oldest entries first, up to MaxRecordsPerRequest, and leaves the rest for the next batch.
void VtxHqPlayerProgress::TakeNextBatch() {
  Batch batch{NewDeliveryKey(), nlohmann::ordered_json::array()};
  size_t taken = 0;
  for (; taken < _finalized.size() && taken < MaxRecordsPerRequest; ++taken)
    batch.progress.push_back(_finalized[taken].second.ToJson());
  _finalized.erase(_finalized.begin(), _finalized.begin() + static_cast<long>(taken));
  _sending = std::move(batch);
  // Both stores fall within one write batch. With only the first one written, the same records
  // would stand under both keys and be sent twice after a restart.
  engine::PlayerPrefs::Batch write;
  StoreSending();
  StoreFinalized();
}

// Needs a batch in _sending, which both callers make sure of. The key goes along on each attempt
// so that HQ can recognise a repeat.
engine::HttpForm VtxHqPlayerProgress::BatchForm() const {
  engine::HttpForm form = VtxHq::CreateRequest();
  form.AddField("playerId", std::to_string(VtxHq::PlayerId()));
  form.AddField("progress", _sending->progress.dump());
  form.AddField("progressKey", _sending->key);
  return form;
}

bool VtxHqPlayerProgress::IsFinal(const engine::HttpResponse& response) {
  // Only HQ's own word ends a batch: a 200 answer carrying a code other than
  // -1 (success, or a refusal that a resend would not change). Anything else
  // (no answer, an error status, a proxy's page, an answer without a code)
  // says nothing about whether it was stored, and the same batch goes again
  // under its key, which HQ counts once.
  if (response.status != 200) return false;
  auto code = VtxHqHelper::ReturnCode(VtxHqHelper::Parse(response.body));
  // A body that is no JSON object has no code and so isn't final either: {"ServerReturnCode":3}
  // ends the batch, while -1 or an HTML page leads to another attempt.
  return code && *code != -1;
}

// Memory and storage are cleared together; a stored batch left behind would be sent again at the
// next launch.
void VtxHqPlayerProgress::BatchSettled() {
  _sending.reset();
  engine::PlayerPrefs::DeleteKey(SendingProgressKey);
}

void VtxHqPlayerProgress::OnApplicationQuit() { DeliverBeforeQuit(); }

// Blocks the caller for about `seconds` at most while it sends what is left. Waiting records are
// merged and stored first, so they are kept even if it returns early or runs out of time.
void VtxHqPlayerProgress::DeliverBeforeQuit(double seconds) {
  for (auto& waiting : _waitingToBeSentProgressList) Merge(std::move(waiting));
  _waitingToBeSentProgressList.clear();
  StoreFinalized();
  if (!VtxHq::IsInitialized() || !_isTrackProgressActive || (!_sending && _finalized.empty())) return;
  // No frame follows to resume the routines: the delivery in flight and the
  // retry give way to this one. A batch in flight goes again under its key,
  // which HQ counts once.
  CoroutineController::StopCoroutine(SendCoroutineKey);
  CoroutineController::StopCoroutine(RetryCoroutineKey);
  // Real time, whatever the clocks of the game and the network say.
  using Clock = std::chrono::steady_clock;
  // One deadline covers all batches. If the first of a 2 second limit takes 0.5 seconds, the next
  // request gets the remaining 1.5 as its timeout.
  auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::string url = VtxHq::VtxHqTrackerUrl() + "/updatePlayerProgress";
  while ((_sending || !_finalized.empty()) && Clock::now() < deadline) {
    if (!_sending) TakeNextBatch();
    Log.Info("Sending UpdatePlayerProgress request before quitting");
    auto left = std::chrono::duration<float>(deadline - Clock::now()).count();
    auto request = engine::HttpClient::Post(url, BatchForm(), left);
    // The request is polled by hand because no frame will do it; the 1 ms sleep keeps the wait
    // from taking up a whole core.
    while (!request->IsDone() && Clock::now() < deadline) {
      engine::HttpClient::PollNow();
      if (!request->IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The batch stays in _sending and in storage under its key, so the next launch resends it
    // without it being counted twice.
    if (!request->IsDone() || !IsFinal(request->Response())) {
      Log.Warning("Progress not delivered before quitting; kept for the next launch");
      return;
    }
    BatchSettled();
  }
  StoreFinalized();
}

void VtxHqPlayerProgress::StoreFinalized() {
  if (_finalized.empty())
    engine::PlayerPrefs::DeleteKey(PlayerProgressKey);
  else
    engine::PlayerPrefs::SetString(PlayerProgressKey, WriteRecords(_finalized));
}

void VtxHqPlayerProgress::StoreNonFinalized() {
  // Written even when the list is empty, so a record that was just stopped doesn't come back as
  // running at the next launch.
  engine::PlayerPrefs::SetString(NonFinalizedPlayerProgressKey, WriteRecords(_nonFinalized));
}

void VtxHqPlayerProgress::StoreSending() {
  if (!_sending) return;
  nlohmann::ordered_json j;
  j["key"] = _sending->key;
  j["progress"] = _sending->progress;
  engine::PlayerPrefs::SetString(SendingProgressKey, j.dump());
}

void VtxHqPlayerProgress::DeleteStoredKeys() {
  if (engine::PlayerPrefs::HasKey(PlayerProgressKey)) engine::PlayerPrefs::DeleteKey(PlayerProgressKey);
  if (engine::PlayerPrefs::HasKey(SendingProgressKey)) engine::PlayerPrefs::DeleteKey(SendingProgressKey);
  // An object that isn't persistent never writes this key, so it leaves one it finds alone.
  if (_isPersistent && engine::PlayerPrefs::HasKey(NonFinalizedPlayerProgressKey))
    engine::PlayerPrefs::DeleteKey(NonFinalizedPlayerProgressKey);
}

void VtxHqPlayerProgress::ClearAll() {
  _waitingToBeSentProgressList.clear();
  _finalized.clear();
  _nonFinalized.clear();
  _sending.reset();
  DeleteStoredKeys();
}

void VtxHqPlayerProgress::PauseAll() {
  if (_isPersistent) {
    // The running time must be saved into the records before they are written, or the stored copy
    // would lack the time since the last start if the app is ended in the background.
    for (auto& [key, record] : _nonFinalized) record.SaveDuration();
    StoreNonFinalized();
  }
  for (auto& [key, record] : _nonFinalized) record.Pause();
}

void VtxHqPlayerProgress::ResumeAll() {
  for (auto& [key, record] : _nonFinalized) record.Resume();
}

void VtxHqPlayerProgress::OnPauseStateChanged(bool paused) {
  if (paused)
    PauseAll();
  else
    ResumeAll();
}

// Losing focus is handled like a pause. One switch away may raise both events, so PauseAll and
// ResumeAll can run twice in a row.
void VtxHqPlayerProgress::OnFocusStateChanged(bool focused) {
  if (focused)
    ResumeAll();
  else
    PauseAll();
}

// Reads what WriteRecords wrote: two parallel arrays in which entry i of one belongs to entry i of
// the other. Text of another shape gives an empty list.
VtxHqPlayerProgress::Records VtxHqPlayerProgress::ReadRecords(const std::string& text) {
  Records out;
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object() || !json.contains("m_keys") || !json.contains("m_values") || !json["m_keys"].is_array() ||
      !json["m_values"].is_array())
    return out;
  const auto& keys = json["m_keys"];
  const auto& values = json["m_values"];
  // Stops at the shorter array, and a pair with a bad key or record is skipped without losing the
  // others.
  for (size_t i = 0; i < keys.size() && i < values.size(); ++i) {
    auto record = PlayerProgress::FromJson(values[i]);
    if (keys[i].is_string() && record) out.emplace_back(keys[i].get<std::string>(), std::move(*record));
  }
  return out;
}

std::string VtxHqPlayerProgress::WriteRecords(const Records& records) {
  // The ordered type writes m_keys before m_values; two records give two entries in each array, in
  // the order of the list.
  nlohmann::ordered_json j;
  j["m_keys"] = nlohmann::ordered_json::array();
  j["m_values"] = nlohmann::ordered_json::array();
  for (const auto& [key, record] : records) {
    j["m_keys"].push_back(key);
    j["m_values"].push_back(record.ToJson());
  }
  return j.dump();
}

std::string VtxHqPlayerProgress::NewDeliveryKey() {
  const auto random = engine::RunAnchors::IdRandom;
  // Four values of eight hex digits make 32 characters plus the closing zero, which fits. Padding
  // with zeros keeps each key the same length.
  char text[40];
  std::snprintf(text, sizeof text, "%08x%08x%08x%08x", random(), random(), random(), random());
  return text;
}

}  // namespace vtx
