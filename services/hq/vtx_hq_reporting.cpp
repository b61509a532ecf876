/*
 * Reports facts about the player to HQ as HTTP forms: payments, install attribution, push token,
 * A/B test group and advertising id. A public call or an event starts a coroutine that checks its
 * preconditions, builds the form, yields until the request is done and then reads the shared
 * response. Routines and waiting callbacks can outlive the reporting object, so they hold a weak
 * pointer to `_alive` and test it before touching the object again. Attribution, push token and
 * advertising id are retried after a failure and leave a flag in VtxHqConfig on success; payments
 * and A/B test updates are sent once and hand the outcome to a callback.
 */
#include "services/hq/vtx_hq_reporting.h"

#include <charconv>

#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/vtx_context.h"
#include "services/hq/vtx_hq.h"
#include "services/hq/vtx_hq_config.h"
#include "services/hq/vtx_hq_controller_base.h"
#include "services/hq/vtx_hq_helper.h"
#include "services/hq/vtx_hq_request.h"

namespace vtx {

namespace {

// What the consent controller told, and the install's attribution as HQ
// answered it: per context.
struct VtxHqReportingState {
  std::function<bool()> trackingUndetermined;
  nlohmann::json appsFlyerAttributionParameters;
};
// Looked up on each use because the state belongs to the current context, not to a VtxHqReporting
// object. It therefore outlasts a reporting object replaced within the same context.
VtxHqReportingState& S() { return Context::Current().Get<VtxHqReportingState>(); }

constexpr const char* kNotInitialized = "Vertex HQ is NOT initialized yet!";
constexpr const char* kZeroId = "00000000-0000-0000-0000-000000000000";

std::string Failure(const engine::HttpResponse& r) {
  // The body is cut to 300 characters, which bounds the log entry however long the answer is.
  return "responseCode: " + std::to_string(r.status) + "\nerror: " + r.error + "\ntext: " + r.body.substr(0, 300);
}

// The form carries the player's id, so the routines check VtxHq::IsInitialized() before they build
// it.
engine::HttpForm PlayerRequest() {
  engine::HttpForm form = VtxHq::CreateRequest();
  form.AddField("playerId", std::to_string(VtxHq::PlayerId()));
  return form;
}

std::string Url(const char* path) { return VtxHq::VtxHqTrackerUrl() + path; }

}  // namespace

void VtxHqReporting::SetTrackingUndetermined(std::function<bool()> undetermined) {
  S().trackingUndetermined = std::move(undetermined);
}

// Without a consent controller yet, the answer may still come.
bool VtxHqReporting::TrackingUndetermined() {
  auto& undetermined = S().trackingUndetermined;
  // Asks the stored function on every call, so the result follows the current consent state and is
  // not remembered here.
  return !undetermined || undetermined();
}

// A null value until an attribution request has succeeded in this context. The reference leads
// into the context's state, and its content changes when AttributionRoutine stores an answer.
const nlohmann::json& VtxHqReporting::AppsFlyerAttributionParameters() { return S().appsFlyerAttributionParameters; }

VtxHqReporting::VtxHqReporting() : _sessionReporting(std::make_unique<VtxHqSessionReporting>()) {
  _advertisingToken = VtxHqConfig::AdvertisingIdReceived.Add([this] { OnAdvertisingIdReceived(); });
  // When the question was settled before construction nothing is subscribed, and the advertising
  // id is then sent only by way of OnAdvertisingIdReceived.
  if (TrackingUndetermined())
    _trackingSubscription = TrackingAnswered.Subscribe([this](bool authorized) { OnTrackingAnswered(authorized); });
}

// The guards elsewhere test `alive.lock()`, not the bool, so they fail once the `_alive` member
// itself is destroyed. Keeping a shared_ptr copy in a routine or lambda would defeat them; hold a
// weak_ptr.
VtxHqReporting::~VtxHqReporting() {
  *_alive = false;
  VtxHqConfig::AdvertisingIdReceived.Remove(_advertisingToken);
}

// The actions passed in capture a raw `self`, and this guard is what keeps them from running after
// the object is gone.
void VtxHqReporting::Retry(float delay, std::function<void()> action) {
  std::weak_ptr<bool> alive = _alive;
  VtxHqRequest::AfterRetryDelay(delay, [alive, action = std::move(action)] {
    if (alive.lock()) action();
  });
}

// The work waits until HQ is initialized, so the arguments are captured by value; the caller's
// strings may be gone by then. An empty receipt is therefore reported through the callback at that
// point, not during this call. If the object is destroyed while waiting, the callback is not
// called.
void VtxHqReporting::Payment(bool isSubscription, const std::string& receipt, bool userInitiated,
                             std::optional<double> price, const std::string& currency, PaymentCallback callback) {
  std::weak_ptr<bool> alive = _alive;
  VtxHq::DoAfterInitialized([this, alive, isSubscription, receipt, userInitiated, price, currency, callback] {
    if (!alive.lock()) return;
    if (receipt.empty()) {
      Log.Error("Receipt is EMPTY!");
      if (callback) callback(false, nullptr);
      return;
    }
    Log.Info("Payment is started");
    engine::HttpForm form = PlayerRequest();
    form.AddField("isSubscription", isSubscription ? "1" : "0");
    form.AddField("receipt", receipt);
    std::string priceText;
    if (price) {
      char buf[32];
      // to_chars writes the shortest text that reads back as the same double, with a point in
      // every locale: 4.99 gives "4.99". That form fits well within 32 characters. Without a price
      // the field is left out, which differs from sending 0.
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *price);
      priceText = ec == std::errc() ? std::string(buf, end) : "0";
      form.AddField("price", priceText);
    }
    if (!currency.empty()) form.AddField("currency", currency);
    form.AddField("userInitiated", userInitiated ? "1" : "0");
    // The receipt is the player's proof of purchase: its length is logged, not its text.
    Log.Info("Payment:\nIsSubscription: " + std::string(isSubscription ? "True" : "False") + "\nPrice: " + priceText +
             "\nCurrency: " + currency + "\nIsNewPayment: " + (userInitiated ? "True" : "False") +
             "\nReceipt: " + std::to_string(receipt.size()) + " characters");
    // Set before the coroutine starts, so the payment counts as in progress from this moment; the
    // routine clears it.
    _paymentInProgress = true;
    CoroutineController::StartCoroutine(PaymentRoutine(this, alive, std::move(form), callback), VtxHqRequest::UniqueKey("PaymentRoutine"));
  });
}

// A static routine with parameters taken by value: they live in the coroutine's frame and survive
// the yield, which references to the caller's variables might not. `self` is a plain pointer and
// may be used after the yield only once `alive` has been tested.
engine::Routine VtxHqReporting::PaymentRoutine(VtxHqReporting* self, std::weak_ptr<bool> alive, engine::HttpForm form,
                                               PaymentCallback callback) {
  if (!VtxHq::IsInitialized()) {
    self->Log.Error(kNotInitialized, "PaymentRoutine");
    self->_paymentInProgress = false;
    co_return;
  }
  self->Log.Info("Sending PAYMENT request");
  // Shared with the request, which fills it while this routine is suspended; the status and body
  // mean something only after the yield.
  auto response = std::make_shared<engine::HttpResponse>();
  co_yield VtxHqRequest::Send(Url("/payment"), std::move(form), 0, response);
  if (!alive.lock()) co_return;
  self->_paymentInProgress = false;
  // There is no retry here, unlike the other updates. The callback gets false with null when the
  // status is not 200, and false with `answer` when HQ replied with 200 but GetServerResult did
  // not accept the body.
  if (response->status != 200) {
    self->Log.Error("Payment REJECTED! responseCode: " + std::to_string(response->status) +
                    " errorCode: " + response->body.substr(0, 300));
    if (callback) callback(false, nullptr);
    co_return;
  }
  nlohmann::json answer;
  if (VtxHqHelper::GetServerResult(response->body, answer)) {
    if (callback) callback(true, answer);
    self->Log.Info("Payment APPROVED!");
  } else if (callback) {
    callback(false, answer);
  }
}

// Does not wait for initialization as UpdatePushToken does: a call that comes too early is logged
// and dropped by the routine.
void VtxHqReporting::UpdatePlayerAttribution() {
  CoroutineController::StartCoroutine(AttributionRoutine(this, _alive), VtxHqRequest::UniqueKey("AttributionRoutine"));
}

engine::Routine VtxHqReporting::AttributionRoutine(VtxHqReporting* self, std::weak_ptr<bool> alive) {
  const char* prefix = "UpdatePlayerAdjustAttributionRoutine";
  if (!VtxHq::IsInitialized()) {
    self->Log.Error(kNotInitialized, prefix);
    co_return;
  }
  std::string data = VtxHqConfig::ConversionData();
  if (data.empty()) {
    self->Log.Error("Conversion Data is EMPTY!");
    co_return;
  }
  // Checked on each run, so a retry that was waiting while another run succeeded ends here and
  // sends nothing.
  if (VtxHqConfig::IsAttributionUpdated()) {
    self->Log.Error("Player Attribution data is ALREADY updated!");
    co_return;
  }
  self->Log.Info("Sending UpdatePlayerAppsFlyerAttributes request");
  engine::HttpForm form = PlayerRequest();
  form.AddField("conversionData", data);
  auto response = std::make_shared<engine::HttpResponse>();
  co_yield VtxHqRequest::Send(Url("/updatePlayerAppsFlyerAttributes"), std::move(form), 10, response);
  if (!alive.lock()) co_return;
  nlohmann::json answer;
  // A 200 alone is not enough. If GetServerResult refuses the body, control falls through to the
  // retry below.
  if (response->status == 200 && VtxHqHelper::GetServerResult(response->body, answer)) {
    S().appsFlyerAttributionParameters = answer;
    VtxHqConfig::SetIsAttributionUpdated(true);
    // Copies a field only when the answer holds it as a string, so a missing or null `refCampaign`
    // leaves the stored campaign as it was.
    auto store = [&](const char* key, void (*set)(const std::string&)) {
      auto it = answer.find(key);
      if (it != answer.end() && it->is_string()) set(it->get<std::string>());
    };
    store("refSource", &VtxHqConfig::SetRefSource);
    store("refCampaign", &VtxHqConfig::SetRefCampaign);
    store("refAdGroup", &VtxHqConfig::SetRefAdGroup);
    store("refCreative", &VtxHqConfig::SetRefCreative);
    self->Log.Info("Player Attribution data is updated successfully:\nRefSource:" + VtxHqConfig::RefSource() +
                   "\nRefCampaign:" + VtxHqConfig::RefCampaign() + "\nRefAdGroup:" + VtxHqConfig::RefAdGroup() +
                   "\nRefCreative:" + VtxHqConfig::RefCreative());
    co_return;
  }
  self->Log.Error("UpdatePlayerAppsFlyerAttribution FAILED!\n" + Failure(*response));
  // Starts over from the public method, so the next attempt reads the conversion data afresh and
  // repeats the checks. No count limits the attempts; they go on until one succeeds or a check
  // above ends them.
  self->Retry(VtxHqRequest::RetryDelay(*response, _retryInterval), [self] { self->UpdatePlayerAttribution(); });
}

// May be called before HQ is initialized: the token is copied and the routine starts when
// initialization is done. A retry comes back through here and so waits in the same way.
void VtxHqReporting::UpdatePushToken(const std::string& pushToken, const std::string& oneSignalId) {
  Log.Info("Token: " + pushToken + ", OneSignalId: " + oneSignalId, "UpdatePushToken");
  std::weak_ptr<bool> alive = _alive;
  VtxHq::DoAfterInitialized([this, alive, pushToken, oneSignalId] {
    if (alive.lock())
      CoroutineController::StartCoroutine(PushTokenRoutine(this, alive, pushToken, oneSignalId), VtxHqRequest::UniqueKey("PushTokenRoutine"));
  });
}

engine::Routine VtxHqReporting::PushTokenRoutine(VtxHqReporting* self, std::weak_ptr<bool> alive, std::string token,
                                                 std::string oneSignalId) {
  const char* prefix = "UpdatePushTokenRoutine";
  if (token.empty()) {
    self->Log.Error("Push token can NOT be empty");
    co_return;
  }
  // The flag is set only after HQ has accepted a token, so a failed attempt does not stop its own
  // retry here.
  if (VtxHqConfig::IsPushTokenSent()) {
    self->Log.Error("PushToken is ALREADY updated!", prefix);
    co_return;
  }
  if (!VtxHq::IsInitialized()) {
    self->Log.Error(kNotInitialized, prefix);
    co_return;
  }
  engine::HttpForm form = PlayerRequest();
  form.AddField("pushToken", token);
  self->Log.Info("Token: " + token, prefix);
  auto response = std::make_shared<engine::HttpResponse>();
  co_yield VtxHqRequest::Send(Url("/updatePlayerPushAttributes"), std::move(form), 10, response);
  if (!alive.lock()) co_return;
  nlohmann::json answer;
  // Both the status and the body must report success before the token is marked as sent.
  if (response->status == 200 && VtxHqHelper::GetServerResult(response->body, answer)) {
    self->Log.Info("Push Token is updated successfully");
    VtxHqConfig::SetIsPushTokenSent(true);
    co_return;
  }
  self->Log.Error("Push Attributes Update FAILED!\n" + Failure(*response));
  self->Retry(VtxHqRequest::RetryDelay(*response, _retryInterval),
              [self, token, oneSignalId] { self->UpdatePushToken(token, oneSignalId); });
}

// Makes one attempt and leaves repeating it to the caller, who learns the outcome from the
// callback.
void VtxHqReporting::UpdateAbTestAttributes(int abTestId, int abTestGroup, std::function<void(bool)> callback) {
  CoroutineController::StartCoroutine(AbTestRoutine(this, _alive, abTestId, abTestGroup, std::move(callback)),
                                      VtxHqRequest::UniqueKey("AbTestRoutine"));
}

engine::Routine VtxHqReporting::AbTestRoutine(VtxHqReporting* self, std::weak_ptr<bool> alive, int id, int group,
                                              std::function<void(bool)> callback) {
  if (!VtxHq::IsInitialized()) {
    self->Log.Error(kNotInitialized, "UpdateAbTestAttributesCoroutine");
    co_return;
  }
  self->Log.Info("Sending updatePlayerAbTestAttributes request");
  engine::HttpForm form = PlayerRequest();
  form.AddField("abTestId", std::to_string(id));
  form.AddField("abTestGroup", std::to_string(group));
  auto response = std::make_shared<engine::HttpResponse>();
  co_yield VtxHqRequest::Send(Url("/updatePlayerAbTestAttributes"), std::move(form), 10, response);
  if (!alive.lock()) co_return;
  if (response->status != 200)
    self->Log.Error("AB Test update FAILED!");
  else
    self->Log.Info("AB Test Attributes is updated successfully");
  // The status alone decides; the body is not read, so a 200 gives true whatever it contains.
  if (callback) callback(response->status == 200);
}

void VtxHqReporting::OnAdvertisingIdReceived() {
  std::weak_ptr<bool> alive = _alive;
  VtxHqControllerBase::DoAfterInitialized([this, alive] {
    if (!alive.lock()) return;
    // A missing configuration counts as not being the first session. The id is then not sent from
    // here, though an authorized tracking answer can still send it.
    if (VtxHq::Config() && VtxHq::Config()->IsFirstSession)
      UpdateAdvertisingId(false);
    else
      Log.Info("Not First Session, Skip Advertiser Id Update");
  });
}

void VtxHqReporting::OnTrackingAnswered(bool authorized) {
  // The prompt is answered once; later changes are not this report's.
  if (_trackingAnswered) return;
  _trackingAnswered = true;
  // Passes true because an id may already have been sent before the player answered, and the flag
  // from that send would otherwise stop this one. A refusal sends nothing.
  if (authorized) UpdateAdvertisingId(true);
}

void VtxHqReporting::UpdateAdvertisingId(bool skip) {
  CoroutineController::StartCoroutine(AdvertisingIdRoutine(this, _alive, skip), VtxHqRequest::UniqueKey("AdvertisingIdRoutine"));
}

// `skip` bypasses the check for an id already sent, and nothing else. Say the first session's send
// succeeded and set the flag: another run with false stops at that check, while the run after an
// authorized answer, with true, sends the id again.
engine::Routine VtxHqReporting::AdvertisingIdRoutine(VtxHqReporting* self, std::weak_ptr<bool> alive, bool skip) {
  // Read on every run, so a retry sends the id that the configuration holds by then.
  std::string id = VtxHqConfig::AdvertisingId();
  if (id.empty() || id == kZeroId) co_return;
  if (!VtxHq::IsInitialized()) {
    self->Log.Error(kNotInitialized, "ReportAdvertisingIdCoroutine");
    // Unlike the attribution update, an early run is not dropped: it queues itself again for when
    // initialization is done, with the same `skip`.
    VtxHq::DoAfterInitialized([self, alive, skip] {
      if (alive.lock()) self->UpdateAdvertisingId(skip);
    });
    co_return;
  }
  if (!skip && VtxHqConfig::IsAdvertisingIdUpdated()) {
    self->Log.Info("Advertising Id is ALREADY Sent!");
    co_return;
  }
  self->Log.Info("Sending updatePlayerAdvertiserId request");
  engine::HttpForm form = PlayerRequest();
  form.AddField("advertiserId", id);
  auto response = std::make_shared<engine::HttpResponse>();
  co_yield VtxHqRequest::Send(Url("/updatePlayerAdvertiserId"), std::move(form), 10, response);
  if (!alive.lock()) co_return;
  if (response->status != 200) {
    self->Log.Error("Player Advertising Id could NOT be updated! Retrying...");
    // `skip` is handed on. With false instead, a retry after the tracking answer would end at the
    // flag left by an earlier send.
    self->Retry(VtxHqRequest::RetryDelay(*response, _retryInterval), [self, skip] { self->UpdateAdvertisingId(skip); });
    co_return;
  }
  self->Log.Info("Player Advertising Id is updated successfully");
  // Reached only on status 200, so a failed send leaves the flag as it was.
  VtxHqConfig::SetIsAdvertisingIdUpdated(true);
}

}  // namespace vtx
