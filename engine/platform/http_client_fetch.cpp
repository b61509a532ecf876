// The HTTP client in the browser, where there is no libcurl: the page's
// requests belong to the browser's fetch. Until that is wired in, every
// request fails at once as one to an unreachable server would, so the game
// plays offline exactly as it does on a desktop without a network.
#include "engine/platform/http_client.h"

#include "engine/core/time.h"

namespace engine {

std::shared_ptr<HttpRequest> HttpClient::Post(const std::string& url, const HttpForm& form, float timeoutSeconds) {
  auto request = std::make_shared<HttpRequest>();
  request->_url = url;
  request->_body = form.Encode();
  request->_timeoutSeconds = timeoutSeconds;
  request->_startedAt = Time::RealtimeSinceStartup();
  request->_response.error = "HTTP client unavailable";
  request->_done = true;
  return request;
}

void HttpClient::Poll() {}

void HttpClient::PollNow() {}

std::size_t HttpClient::InFlight() { return 0; }

void HttpClient::Reset() {}

}  // namespace engine
