#include "engine/platform/http_client.h"

#ifndef __EMSCRIPTEN__
#include <curl/curl.h>
#endif

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <utility>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/platform/http_client_clock.h"
#include "engine/platform/settings.h"

namespace engine {

void HttpForm::AddField(std::string name, std::string value) { _fields.emplace_back(std::move(name), std::move(value)); }

bool HttpForm::HasField(std::string_view name) const { return Field(name) != nullptr; }

const std::string* HttpForm::Field(std::string_view name) const {
  for (const auto& [n, v] : _fields)
    if (n == name) return &v;
  return nullptr;
}

std::string HttpForm::UrlEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '*') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string HttpForm::Encode() const {
  std::string out;
  for (const auto& [n, v] : _fields) {
    if (!out.empty()) out += '&';
    out += UrlEncode(n);
    out += '=';
    out += UrlEncode(v);
  }
  return out;
}

// The browser build sends requests through http_client_fetch.cpp instead.
#ifndef __EMSCRIPTEN__
namespace {

struct ClientState {
  CURLM* multi = nullptr;
  std::map<CURL*, std::shared_ptr<HttpRequest>> active;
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

CURLM* Multi() {
  auto& s = State();
  if (!s.multi) {
    static const bool globalInit = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!globalInit) return nullptr;
    s.multi = curl_multi_init();
  }
  return s.multi;
}

std::string HostOf(const std::string& url) {
  auto start = url.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  auto end = url.find_first_of(":/?#", start);
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

// Callbacks see the request through its address; the request outlives its
// easy handle.
struct HttpCallbacks {
  static size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<HttpRequest*>(user);
    size_t n = size * count;
    if (request->_response.body.size() + n > HttpClient::MaxResponseBytes) {
      request->_tooLarge = true;
      return 0;  // aborts the transfer
    }
    request->_response.body.append(data, n);
    return n;
  }
  static size_t Header(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<HttpRequest*>(user);
    size_t n = size * count;
    std::string_view line(data, n);
    constexpr std::string_view name = "retry-after:";
    if (line.size() > name.size()) {
      bool match = true;
      for (size_t i = 0; i < name.size() && match; ++i)
        match = std::tolower(static_cast<unsigned char>(line[i])) == name[i];
      if (match) {
        auto value = line.substr(name.size());
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        int seconds = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        if (ec == std::errc() && seconds >= 0) request->_response.retryAfterSeconds = seconds;
      }
    }
    return n;
  }
  static void Finish(HttpRequest& request, CURLcode code) {
    auto* easy = static_cast<CURL*>(request._easy);
    if (code == CURLE_OK) {
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &request._response.status);
    } else {
      request._response.status = 0;
      std::string detail = request._errorBuffer.c_str();
      request._response.error = detail.empty() ? curl_easy_strerror(code) : detail;
      if (request._tooLarge)
        request._response.error = "answer larger than " + std::to_string(HttpClient::MaxResponseBytes) + " bytes";
      request._response.body.clear();
      if (code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE || code == CURLE_SSL_CERTPROBLEM) {
        request._response.certificateRefused = true;
        Debug::LogError("HTTP: certificate of " + HostOf(request._url) + " refused: " + request._response.error);
      }
    }
    Release(request);
    Delivered(request, false);
  }
  static void Delivered(const HttpRequest& request, bool atPost) {
    if (auto* tap = State().tap; tap && !tap->Plays()) tap->Delivered(request._sequence, request._response, atPost);
  }
  static void Release(HttpRequest& request) {
    auto* easy = static_cast<CURL*>(request._easy);
    if (easy) {
      if (auto* multi = State().multi) curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
    }
    curl_slist_free_all(static_cast<curl_slist*>(request._headers));
    request._easy = nullptr;
    request._headers = nullptr;
    request._done = true;
  }
};

std::shared_ptr<HttpRequest> HttpClient::Post(const std::string& url, const HttpForm& form, float timeoutSeconds) {
  auto request = std::make_shared<HttpRequest>();
  request->_url = url;
  request->_body = form.Encode();
  request->_timeoutSeconds = timeoutSeconds;
  request->_startedAt = HttpClientClock::Now();
  request->_errorBuffer.assign(CURL_ERROR_SIZE + 1, '\0');
  request->_sequence = State().nextSequence++;
  if (auto* tap = State().tap; tap && tap->Plays()) {
    if (tap->Answer(request->_sequence, true, request->_response))
      request->_done = true;
    else
      State().played.push_back(request);
    return request;
  }

  CURLM* multi = Multi();
  CURL* easy = multi ? curl_easy_init() : nullptr;
  if (!easy) {
    request->_response.error = "HTTP client unavailable";
    request->_done = true;
    HttpCallbacks::Delivered(*request, true);
    return request;
  }
  request->_easy = easy;
  curl_slist* headers = nullptr;
  // No 100-continue round trip; the body is sent whole with its length.
  headers = curl_slist_append(headers, "Expect:");
  headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
  request->_headers = headers;

  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_POST, 1L);
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request->_body.c_str());
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request->_body.size()));
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpCallbacks::Write);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpCallbacks::Header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, request.get());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request->_errorBuffer.data());
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  std::string caFile = Settings::GetString("tls_ca_file");
  if (!caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());

  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    request->_response.error = "HTTP client refused the request";
    HttpCallbacks::Release(*request);
    HttpCallbacks::Delivered(*request, true);
    return request;
  }
  State().active.emplace(easy, request);
  // Starts the connection now rather than a frame later.
  int running = 0;
  curl_multi_perform(multi, &running);
  return request;
}

void HttpClient::Poll() {
  auto& s = State();
  std::int64_t frame = Time::FrameCount();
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
  if (!s.multi || s.active.empty()) return;
  int running = 0;
  curl_multi_perform(s.multi, &running);
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(s.multi, &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    auto it = s.active.find(msg->easy_handle);
    if (it == s.active.end()) continue;
    auto request = it->second;
    CURLcode code = msg->data.result;
    s.active.erase(it);
    HttpCallbacks::Finish(*request, code);
  }
  double now = HttpClientClock::Now();
  for (auto it = s.active.begin(); it != s.active.end();) {
    auto& request = *it->second;
    if (request._timeoutSeconds > 0 && now - request._startedAt >= request._timeoutSeconds) {
      request._response.timedOut = true;
      request._response.status = 0;
      request._response.body.clear();
      request._response.error = "timed out after " + std::to_string(static_cast<int>(request._timeoutSeconds)) + " s";
      auto keep = it->second;
      it = s.active.erase(it);
      HttpCallbacks::Release(*keep);
      HttpCallbacks::Delivered(*keep, false);
    } else {
      ++it;
    }
  }
}

std::size_t HttpClient::InFlight() { return State().active.size() + State().played.size(); }

// Requests are numbered from the moment a tap is set: a recording and its
// playback count from the same place.
void HttpClient::SetTap(HttpTap* tap) {
  State().tap = tap;
  State().nextSequence = 0;
}

void HttpClient::Reset() {
  auto& s = State();
  auto active = std::move(s.active);
  s.active.clear();
  for (auto& [easy, request] : active) {
    request->_response.error = "cancelled";
    HttpCallbacks::Release(*request);
  }
  for (auto& request : std::exchange(s.played, {})) {
    request->_response.error = "cancelled";
    request->_done = true;
  }
  if (s.multi) curl_multi_cleanup(s.multi);
  s.multi = nullptr;
  s.lastPolledFrame = -1;
}

#endif  // __EMSCRIPTEN__

}  // namespace engine
