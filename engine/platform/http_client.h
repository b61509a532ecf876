#pragma once
// Form POSTs over HTTP(S) without threads: requests are handed to the
// transport (libcurl's multi interface; the browser's fetch in the web build)
// and advanced by Poll(), which the frame calls once (later calls in the same
// frame do nothing). Answers are read on the main thread.
//
// Time-outs run on the network's clock (HttpClientClock): real monotonic
// time, whatever the game's clock does. TLS is always verified: the peer's certificate against the
// system's trust store, or against the CA file named by the setting
// "tls_ca_file", with the host name checked. A refused certificate is logged
// and the request fails; nothing is ever accepted unverified. Redirects are
// not followed, answers over MaxResponseBytes are cut off as failures.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// name=value fields, encoded as application/x-www-form-urlencoded.
class HttpForm {
 public:
  void AddField(std::string name, std::string value);
  bool HasField(std::string_view name) const;
  const std::string* Field(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& Fields() const { return _fields; }
  std::string Encode() const;

  static std::string UrlEncode(std::string_view text);

 private:
  std::vector<std::pair<std::string, std::string>> _fields;
};

struct HttpResponse {
  long status = 0;       // HTTP status; 0 when no answer arrived
  std::string error;     // transport error; empty when an answer arrived whole
  std::string body;
  std::optional<int> retryAfterSeconds;  // the answer's Retry-After, in seconds
  bool timedOut = false;
  bool certificateRefused = false;
};

class HttpClientTransport;

// Where answers are seen on their way to the game, so that a run can be
// recorded and played back: a recorder hears every answer as it is
// delivered; a player of a recording sends nothing and hands each request
// (numbered in the order it was made) the answer it got then.
class HttpTap {
 public:
  virtual ~HttpTap() = default;
  // The answer to the request-th request reached the game (atPost: Post
  // itself ended it, before it could be polled).
  virtual void Delivered(std::uint64_t request, const HttpResponse& response, bool atPost) = 0;
  // True while nothing is sent and answers come from Answer().
  virtual bool Plays() const = 0;
  // The answer due to the request-th request now, if one is.
  virtual bool Answer(std::uint64_t request, bool atPost, HttpResponse& response) = 0;
};

class HttpRequest {
 public:
  bool IsDone() const { return _done; }
  const HttpResponse& Response() const { return _response; }
  const std::string& Url() const { return _url; }

 private:
  friend class HttpClient;
  friend class HttpClientTransport;

  std::string _url;
  std::string _body;
  HttpResponse _response;
  std::uint64_t _sequence = 0;
  double _startedAt = 0;
  float _timeoutSeconds = 0;
  bool _done = false;
  // The transport's own state while the request is in flight.
  void* _transfer = nullptr;
};

class HttpClient {
 public:
  static constexpr std::size_t MaxResponseBytes = 1024 * 1024;

  // timeoutSeconds <= 0: no time-out.
  static std::shared_ptr<HttpRequest> Post(const std::string& url, const HttpForm& form, float timeoutSeconds);
  // Advances every request once per frame.
  static void Poll();
  // Advances them now, whatever the frame (benchmarks, shutdown).
  static void PollNow();
  static std::size_t InFlight();
  // Drops every request in flight (they end as failed) and the connections.
  static void Reset();
  // Null: the network as it is.
  static void SetTap(HttpTap* tap);

 private:
  static void Deliver(HttpRequest& request, bool atPost);
  static void Abandon(HttpRequest& request, std::string error);
};

}  // namespace engine
