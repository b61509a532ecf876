/*
 * Turns a polled HTTP post into a routine step that a caller can co_yield on, and decides when a
 * failed request may be repeated: RetryDelay picks the seconds and AfterRetryDelay waits them out.
 */
#include "services/hq/vtx_hq_request.h"

#include <algorithm>
#include <cstdint>

#include "engine/platform/http_client_clock.h"
#include "framework/runtime/coroutine_controller.h"

namespace vtx {

engine::Routine VtxHqRequest::Send(std::string url, engine::HttpForm form, float timeoutSeconds,
                                   std::shared_ptr<engine::HttpResponse> result) {
  auto request = engine::HttpClient::Post(url, form, timeoutSeconds);
  // A plain loop: a lambda capturing the request inside the co_yield
  // expression does not survive the suspension with every compiler.
  for (;;) {
    // Polling comes before the test, so an answer that is already there ends the loop without
    // another frame's wait.
    engine::HttpClient::Poll();
    if (request->IsDone()) break;
    co_yield nullptr;
  }
  *result = request->Response();
}

void VtxHqRequest::AfterRetryDelay(float seconds, std::function<void()> action, std::optional<std::string> key,
                                   bool overrideIfExists) {
  if (key && overrideIfExists) CoroutineController::StopCoroutine(*key);
  // Fixed once as a point in time, so the condition can be tested at an uneven pace without
  // drifting.
  double due = engine::HttpClientClock::Now() + seconds;
  CoroutineController::DoAfterCondition([due] { return engine::HttpClientClock::Now() >= due; }, std::move(action),
                                         std::move(key));
}

std::string VtxHqRequest::UniqueKey(const char* name) {
  static std::uint64_t next = 0;
  return std::string(name) + "#" + std::to_string(++next);
}

bool VtxHqRequest::IsBusy(const engine::HttpResponse& response) {
  return response.status == 429 || response.status == 503;
}

float VtxHqRequest::RetryDelay(const engine::HttpResponse& response, float interval) {
  constexpr int longest = 3600;
  if (!IsBusy(response) || !response.retryAfterSeconds) return interval;
  // With an interval of 10, a Retry-After of 5 gives 10, 120 gives 120 and 9000 gives 3600.
  return std::max(interval, static_cast<float>(std::min(*response.retryAfterSeconds, longest)));
}

}  // namespace vtx
