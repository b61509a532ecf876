// The HTTP client in the browser, where there is no libcurl: requests go to
// the browser (emscripten's fetch, an XMLHttpRequest underneath), and their
// answers arrive between frames on the main thread, as the page's events.
// They are kept until Poll() hands them to the game, as the desktop's client
// does with libcurl's: so an answer reaches the game (and a recording of the
// run, through the tap) on a frame, and a played-back run sends nothing and
// gets each request's recorded answer on that frame. Time-outs run on the
// network's clock (HttpClientClock), the desktop's too.
//
// What the browser decides for itself: TLS against its own trust store (the
// setting "tls_ca_file" means nothing here), redirects (followed), and which
// answers the page may read: one that the server's CORS headers do not allow
// arrives as no answer, an error. Retry-After is read only when the server
// lets the page see it (Access-Control-Expose-Headers).
#include <emscripten/fetch.h>

#include <cctype>
#include <charconv>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "engine/core/time.h"
#include "engine/platform/http_client.h"
#include "engine/platform/http_client_clock.h"

namespace engine {
namespace {

struct Pending {
  std::shared_ptr<HttpRequest> request;
  emscripten_fetch_t* fetch = nullptr;
};

struct ClientState {
  // By the request's address, which the fetch carries as its user data: a
  // fetch that ends before emscripten_fetch() returns still finds its request.
  std::map<HttpRequest*, Pending> active;
  // Answered by the browser, waiting for the next poll.
  std::vector<std::shared_ptr<HttpRequest>> answered;
  std::int64_t lastPolledFrame = -1;
  HttpTap* tap = nullptr;
  std::uint64_t nextSequence = 0;
  // Requests of a played-back run, waiting for the answer they got then.
  std::vector<std::shared_ptr<HttpRequest>> played;
};

ClientState& State() {
  static ClientState state;
  return state;
}

std::map<HttpRequest*, Pending>& Active() { return State().active; }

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
  constexpr std::string_view name = "retry-after:";
  for (std::size_t start = 0; start < headers.size();) {
    std::size_t end = headers.find('\n', start);
    if (end == std::string::npos) end = headers.size();
    std::string_view line(headers.data() + start, end - start);
    start = end + 1;
    if (line.size() <= name.size()) continue;
    bool match = true;
    for (std::size_t i = 0; i < name.size() && match; ++i)
      match = std::tolower(static_cast<unsigned char>(line[i])) == name[i];
    if (!match) continue;
    auto value = line.substr(name.size());
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    int seconds = 0;
    auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (ec == std::errc() && seconds >= 0) return seconds;
  }
  return std::nullopt;
}

}  // namespace

struct HttpCallbacks {
  // Success and failure alike: an HTTP answer of any status is an answer;
  // status 0 (or the fetch's own "aborted") is none.
  static void Done(emscripten_fetch_t* fetch) {
    auto& active = Active();
    auto it = active.find(static_cast<HttpRequest*>(fetch->userData));
    // Not there: the request was cancelled or timed out, and whoever did
    // that closes the fetch.
    if (it == active.end()) return;
    auto request = std::move(it->second.request);
    active.erase(it);
    HttpResponse& response = request->_response;
    const long status = fetch->status;
    State().answered.push_back(request);
    if (status <= 0 || status >= 1000) {
      response.status = 0;
      response.error = "no answer from " + request->_url + " (the network, or the server's CORS headers)";
    } else if (fetch->numBytes > HttpClient::MaxResponseBytes) {
      response.status = 0;
      response.error = "answer larger than " + std::to_string(HttpClient::MaxResponseBytes) + " bytes";
    } else {
      response.status = status;
      response.body.assign(fetch->data ? fetch->data : "", static_cast<std::size_t>(fetch->numBytes));
      response.retryAfterSeconds = RetryAfterSeconds(fetch);
    }
    emscripten_fetch_close(fetch);
  }

  // The answer is the game's from now on; a recorder hears it.
  static void Deliver(HttpRequest& request, bool atPost) {
    request._done = true;
    if (auto* tap = State().tap; tap && !tap->Plays()) tap->Delivered(request._sequence, request._response, atPost);
  }

  // Ends a request that is still in flight, as failed with `error`.
  static void Cancel(std::map<HttpRequest*, Pending>::iterator it, std::string error, bool timedOut) {
    auto entry = std::move(it->second);
    Active().erase(it);
    entry.request->_response.status = 0;
    entry.request->_response.body.clear();
    entry.request->_response.error = std::move(error);
    entry.request->_response.timedOut = timedOut;
    // Closing a fetch in flight aborts it and calls Done, which no longer
    // finds the request.
    if (entry.fetch) emscripten_fetch_close(entry.fetch);
    // A time-out is an answer the game sees; a reset's cancel, as the
    // desktop's, is not.
    if (timedOut)
      Deliver(*entry.request, false);
    else
      entry.request->_done = true;
  }
};

std::shared_ptr<HttpRequest> HttpClient::Post(const std::string& url, const HttpForm& form, float timeoutSeconds) {
  auto request = std::make_shared<HttpRequest>();
  request->_url = url;
  request->_body = form.Encode();
  request->_timeoutSeconds = timeoutSeconds;
  request->_startedAt = HttpClientClock::Now();
  request->_sequence = State().nextSequence++;
  if (auto* tap = State().tap; tap && tap->Plays()) {
    if (tap->Answer(request->_sequence, true, request->_response))
      request->_done = true;
    else
      State().played.push_back(request);
    return request;
  }
  if (!IsHttpUrl(url)) {
    request->_response.error = "not an http or https address: " + url;
    HttpCallbacks::Deliver(*request, true);
    return request;
  }

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "POST");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  // A form POST is a "simple" cross-origin request: no preflight.
  static const char* const headers[] = {"Content-Type", "application/x-www-form-urlencoded", nullptr};
  attr.requestHeaders = headers;
  attr.requestData = request->_body.data();
  attr.requestDataSize = request->_body.size();
  attr.userData = request.get();
  attr.onsuccess = &HttpCallbacks::Done;
  attr.onerror = &HttpCallbacks::Done;
  Active()[request.get()] = Pending{request, nullptr};
  emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
  auto it = Active().find(request.get());
  if (it != Active().end()) {
    if (fetch) {
      it->second.fetch = fetch;
    } else {
      Active().erase(it);
      request->_response.error = "HTTP client unavailable";
      HttpCallbacks::Deliver(*request, true);
    }
  }
  return request;
}

void HttpClient::Poll() {
  auto& s = State();
  const std::int64_t frame = Time::FrameCount();
  if (frame == s.lastPolledFrame) return;
  s.lastPolledFrame = frame;
  PollNow();
}

void HttpClient::PollNow() {
  auto& s = State();
  if (s.tap && s.tap->Plays()) {
    std::erase_if(s.played, [&](const std::shared_ptr<HttpRequest>& request) {
      if (!s.tap->Answer(request->_sequence, false, request->_response)) return false;
      request->_done = true;
      return true;
    });
    return;
  }
  for (auto& request : std::exchange(s.answered, {})) HttpCallbacks::Deliver(*request, false);
  auto& active = s.active;
  const double now = HttpClientClock::Now();
  for (auto it = active.begin(); it != active.end();) {
    auto next = std::next(it);
    const HttpRequest& request = *it->second.request;
    if (request._timeoutSeconds > 0 && now - request._startedAt >= request._timeoutSeconds)
      HttpCallbacks::Cancel(it, "timed out after " + std::to_string(static_cast<int>(request._timeoutSeconds)) + " s",
                            true);
    it = next;
  }
}

std::size_t HttpClient::InFlight() { return State().active.size() + State().answered.size() + State().played.size(); }

// Requests are numbered from the moment a tap is set: a recording and its
// playback count from the same place.
void HttpClient::SetTap(HttpTap* tap) {
  State().tap = tap;
  State().nextSequence = 0;
}

void HttpClient::Reset() {
  auto& s = State();
  while (!s.active.empty()) HttpCallbacks::Cancel(s.active.begin(), "cancelled", false);
  for (auto& request : std::exchange(s.answered, {})) request->_done = true;
  for (auto& request : std::exchange(s.played, {})) {
    request->_response.error = "cancelled";
    request->_done = true;
  }
  s.lastPolledFrame = -1;
}

}  // namespace engine
