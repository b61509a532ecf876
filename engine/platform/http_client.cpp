/*
 * Takes a form POST from its making to its end and leaves the wire to HttpClientTransport. Post
 * encodes the form and starts the transfer or, while a tap plays a recording, asks the tap for the
 * answer. PollNow then moves requests on, finished transfers first and overdue ones after, and
 * Deliver marks them done and tells a recording tap. One static state holds the waiting requests
 * and the counter whose numbers tie each request to its recorded answer.
 */
#include "engine/platform/http_client.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <string>
#include <utility>

#include "engine/core/time.h"
#include "engine/platform/http_client_clock.h"
#include "engine/platform/http_client_transport.h"

namespace engine {

void HttpForm::AddField(std::string name, std::string value) { _fields.emplace_back(std::move(name), std::move(value)); }

bool HttpForm::HasField(std::string_view name) const { return Field(name) != nullptr; }

// Gives the first match when a name was added twice. The pointer may dangle once another field is
// added, because the vector can move its elements.
const std::string* HttpForm::Field(std::string_view name) const {
  for (const auto& [n, v] : _fields)
    if (n == name) return &v;
  return nullptr;
}

std::string HttpForm::UrlEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  // Works byte by byte, so "a b&" becomes "a+b%26" and a two-byte UTF-8 letter becomes two
  // escapes. Unsigned bytes keep isalnum defined and the digit index within 0 to 15.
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

// Everything here is the same whatever carries the request: the wire is
// HttpClientTransport (libcurl, or the browser's fetch).
namespace {

struct ClientState {
  // In flight on the wire, by number: time-outs end in the order requests
  // were made.
  std::map<std::uint64_t, std::shared_ptr<HttpRequest>> active;
  // Minus one lets the first Poll through even on frame 0.
  std::int64_t lastPolledFrame = -1;
  // Not owned: it must stay alive until SetTap replaces it.
  HttpTap* tap = nullptr;
  std::uint64_t nextSequence = 0;
  // Requests of a played-back run, waiting for the answer they got then.
  std::vector<std::shared_ptr<HttpRequest>> played;
};

ClientState& State() {
  static ClientState state;
  return state;
}

}  // namespace

std::optional<int> HttpClientTransport::RetryAfterSeconds(std::string_view line) {
  constexpr std::string_view name = "retry-after:";
  if (line.size() <= name.size()) return std::nullopt;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return std::nullopt;
  auto value = line.substr(name.size());
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  int seconds = 0;
  // Stops at the first character that is not a digit, so "120\r\n" gives 120. A date has no
  // leading digits and gives nothing, and neither does a number too large for an int.
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (ec != std::errc() || seconds < 0) return std::nullopt;
  return seconds;
}

std::string HttpClientTransport::TooLargeError() {
  return "answer larger than " + std::to_string(HttpClient::MaxResponseBytes) + " bytes";
}

// The answer is the game's from now on; a recorder hears it.
void HttpClient::Deliver(HttpRequest& request, bool atPost) {
  request._done = true;
  if (auto* tap = State().tap; tap && !tap->Plays()) tap->Delivered(request._sequence, request._response, atPost);
}

// Ends a request still on the wire as failed, without an answer.
void HttpClient::Abandon(HttpRequest& request, std::string error) {
  // Stopped first, so the transport has let go of the response before it is overwritten.
  HttpClientTransport::Stop(request);
  request._response.status = 0;
  request._response.body.clear();
  request._response.error = std::move(error);
}

std::shared_ptr<HttpRequest> HttpClient::Post(const std::string& url, const HttpForm& form, float timeoutSeconds) {
  auto& s = State();
  auto request = std::make_shared<HttpRequest>();
  request->_url = url;
  request->_body = form.Encode();
  request->_timeoutSeconds = timeoutSeconds;
  request->_startedAt = HttpClientClock::Now();
  // Taken before anything can fail, so a request that never starts still uses up a number and
  // later ones keep their places in a recording.
  request->_sequence = s.nextSequence++;
  if (s.tap && s.tap->Plays()) {
    if (s.tap->Answer(request->_sequence, true, request->_response))
      request->_done = true;
    else
      s.played.push_back(request);
    return request;
  }
  // A failed start ends the request at once, so Post can return one that is already done and never
  // becomes active.
  if (std::string error = HttpClientTransport::Start(*request); !error.empty()) {
    request->_response.error = std::move(error);
    Deliver(*request, true);
    return request;
  }
  s.active.emplace(request->_sequence, request);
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
    // Answered requests leave the list and the others wait for a later poll. Time-outs are not
    // applied during playback.
    std::erase_if(s.played, [&](const std::shared_ptr<HttpRequest>& request) {
      if (!s.tap->Answer(request->_sequence, false, request->_response)) return false;
      request->_done = true;
      return true;
    });
    return;
  }
  if (s.active.empty()) return;
  std::vector<HttpRequest*> ended;
  HttpClientTransport::Collect(ended);
  for (HttpRequest* done : ended) {
    auto it = s.active.find(done->_sequence);
    // The pointer is compared as well as the number, because SetTap starts the numbers again from
    // 0.
    if (it == s.active.end() || it->second.get() != done) continue;
    // Moved out before the erase, so the request lives through Deliver even if the caller has
    // dropped its own pointer.
    auto request = std::move(it->second);
    s.active.erase(it);
    Deliver(*request, false);
  }
  // Read after collecting, so an answer that came in during this poll wins over its time-out. With
  // a limit of 5 and a start at 10.0, the first poll at 15.0 or later ends the request.
  const double now = HttpClientClock::Now();
  for (auto it = s.active.begin(); it != s.active.end();) {
    auto& request = *it->second;
    if (request._timeoutSeconds > 0 && now - request._startedAt >= request._timeoutSeconds) {
      auto keep = std::move(it->second);
      it = s.active.erase(it);
      // The text drops the fraction: a limit of 2.5 reads "timed out after 2 s".
      Abandon(*keep, "timed out after " + std::to_string(static_cast<int>(keep->_timeoutSeconds)) + " s");
      keep->_response.timedOut = true;
      Deliver(*keep, false);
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

// A reset's cancel is not an answer the game sees: nothing is delivered.
void HttpClient::Reset() {
  auto& s = State();
  for (auto& [sequence, request] : std::exchange(s.active, {})) {
    Abandon(*request, "cancelled");
    request->_done = true;
  }
  for (auto& request : std::exchange(s.played, {})) {
    request->_response.error = "cancelled";
    request->_done = true;
  }
  // Comes after the transfers were stopped, since libcurl wants its easy handles removed before
  // the multi handle is cleaned up.
  HttpClientTransport::Shutdown();
  // Lets the next Poll work even within the same frame.
  s.lastPolledFrame = -1;
}

}  // namespace engine
