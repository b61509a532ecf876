// HttpClient's wire in the browser, where there is no libcurl: requests go to
// the browser (emscripten's fetch, an XMLHttpRequest underneath), and their
// answers arrive between frames on the main thread, as the page's events.
// They wait here until the client collects them on its poll, as libcurl's
// do: so an answer reaches the game (and the tap) on a frame, as on desktop.
//
// What the browser decides for itself: TLS against its own trust store (the
// setting "tls_ca_file" means nothing here), redirects (followed), and which
// answers the page may read: one that the server's CORS headers do not allow
// arrives as no answer, an error. Retry-After is read only when the server
// lets the page see it (Access-Control-Expose-Headers).
#include <emscripten/fetch.h>

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/platform/http_client_transport.h"

namespace engine {
namespace {

struct FetchState {
  // Requests on the wire, by the address the fetch carries as its user data:
  // a fetch that ends before emscripten_fetch() returns still finds its
  // request, and one that was stopped finds nothing.
  std::map<HttpRequest*, emscripten_fetch_t*> active;
  // Answered by the browser, waiting to be collected.
  std::vector<HttpRequest*> answered;
};

FetchState& State() {
  static FetchState state;
  return state;
}

bool IsHttpUrl(const std::string& url) {
  auto starts = [&](const char* scheme) {
    std::size_t n = std::strlen(scheme);
    if (url.size() <= n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://");
}

std::optional<int> RetryAfterSeconds(emscripten_fetch_t* fetch) {
  std::size_t length = emscripten_fetch_get_response_headers_length(fetch);
  if (length == 0) return std::nullopt;
  std::string headers(length + 1, '\0');
  emscripten_fetch_get_response_headers(fetch, headers.data(), headers.size());
  for (std::size_t start = 0; start < headers.size();) {
    std::size_t end = headers.find('\n', start);
    if (end == std::string::npos) end = headers.size();
    std::string_view line(headers.data() + start, end - start);
    start = end + 1;
    if (auto seconds = HttpClientTransport::RetryAfterSeconds(line)) return seconds;
  }
  return std::nullopt;
}

// Success and failure alike: an HTTP answer of any status is an answer;
// status 0 (or the fetch's own "aborted") is none.
void Done(emscripten_fetch_t* fetch) {
  auto& s = State();
  auto* request = static_cast<HttpRequest*>(fetch->userData);
  auto it = s.active.find(request);
  // Not there: the request was stopped, and Stop closes the fetch.
  if (it == s.active.end()) return;
  s.active.erase(it);
  HttpResponse& response = HttpClientTransport::Response(*request);
  const long status = fetch->status;
  if (status <= 0 || status >= 1000) {
    response.status = 0;
    response.error = "no answer from " + HttpClientTransport::Url(*request) +
                     " (the network, or the server's CORS headers)";
  } else if (fetch->numBytes > HttpClient::MaxResponseBytes) {
    response.status = 0;
    response.error = HttpClientTransport::TooLargeError();
  } else {
    response.status = status;
    response.body.assign(fetch->data ? fetch->data : "", static_cast<std::size_t>(fetch->numBytes));
    response.retryAfterSeconds = RetryAfterSeconds(fetch);
  }
  s.answered.push_back(request);
  emscripten_fetch_close(fetch);
}

}  // namespace

std::string HttpClientTransport::Start(HttpRequest& request) {
  const std::string& url = Url(request);
  if (!IsHttpUrl(url)) return "not an http or https address: " + url;
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "POST");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  // A form POST is a "simple" cross-origin request: no preflight.
  static const char* const headers[] = {"Content-Type", "application/x-www-form-urlencoded", nullptr};
  attr.requestHeaders = headers;
  attr.requestData = Body(request).data();
  attr.requestDataSize = Body(request).size();
  attr.userData = &request;
  attr.onsuccess = &Done;
  attr.onerror = &Done;
  auto& s = State();
  s.active[&request] = nullptr;
  emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
  auto it = s.active.find(&request);
  // Gone: it ended already, and waits in `answered`.
  if (it == s.active.end()) return {};
  if (!fetch) {
    s.active.erase(it);
    return "HTTP client unavailable";
  }
  it->second = fetch;
  return {};
}

void HttpClientTransport::Collect(std::vector<HttpRequest*>& ended) {
  auto& answered = State().answered;
  ended.insert(ended.end(), answered.begin(), answered.end());
  answered.clear();
}

void HttpClientTransport::Stop(HttpRequest& request) {
  auto& s = State();
  std::erase(s.answered, &request);
  auto it = s.active.find(&request);
  if (it == s.active.end()) return;
  emscripten_fetch_t* fetch = it->second;
  s.active.erase(it);
  // Closing a fetch in flight aborts it and calls Done, which no longer finds
  // the request.
  if (fetch) emscripten_fetch_close(fetch);
}

void HttpClientTransport::Shutdown() {}

}  // namespace engine
