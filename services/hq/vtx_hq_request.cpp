#include "services/hq/vtx_hq_request.h"

#include <algorithm>
#include <cstdint>

namespace vtx {

engine::Routine VtxHqRequest::Send(std::string url, engine::HttpForm form, float timeoutSeconds,
                                   std::shared_ptr<engine::HttpResponse> result) {
  auto request = engine::HttpClient::Post(url, form, timeoutSeconds);
  // A plain loop: a lambda capturing the request inside the co_yield
  // expression does not survive the suspension with every compiler.
  for (;;) {
    engine::HttpClient::Poll();
    if (request->IsDone()) break;
    co_yield nullptr;
  }
  *result = request->Response();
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
  return std::max(interval, static_cast<float>(std::min(*response.retryAfterSeconds, longest)));
}

}  // namespace vtx
