#pragma once

#include <boost/beast/core/error.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "server/core/rate_limit.h"
#include "server/http/http_options.h"
#include "server/ops/service.h"

namespace hqserver {

namespace http = boost::beast::http;
using HttpRequest = http::request<http::string_body>;
using HttpResponse = http::response<http::string_body>;

// The request parser with the limits the library leaves out: a field too long for its field
// table (which throws instead of failing) and a trailer's fields counted with the header's are
// refused as a header over the limit, so parsing never throws and a trailer is bounded like a
// header. Its bytes are bounded by whoever feeds it (FeedBody).
class HttpParser : public http::request_parser<http::string_body> {
 public:
  explicit HttpParser(size_t maxHeaderFields = 64) : maxFields_(maxHeaderFields) {}

 private:
  void on_field_impl(http::field name, boost::beast::string_view nameString, boost::beast::string_view value,
                     boost::beast::error_code& ec) override;

  size_t maxFields_;
  size_t fields_ = 0;
};

// What the body's feeder did with the bytes it was given.
struct BodyProgress {
  size_t used = 0;               // bytes the parser took
  boost::beast::error_code error;  // a framing error, or header_limit for a trailer too large
};
// Gives the parser, whose header is done, what `bytes` holds of the rest of the request. What it
// cannot parse yet (a chunk's size line, the trailer) must fit in `maxPending` bytes, or the
// request is refused as a header over the limit; nothing that parses throws out of it.
BodyProgress FeedBody(HttpParser& parser, std::string_view bytes, size_t maxPending);

// Everything the HTTP layer decides about a request, apart from moving bytes: what to answer
// once the header is in, the answer once the body is in, the answers to broken framing and the
// access log. The connection code and the byte-level fuzz entry share it.
class RequestRouter {
 public:
  RequestRouter(Service& service, const HttpOptions& options);

  // The header of a request has been read. Either the answer is known now (the body, if any,
  // stays unread and the connection is closed after the answer), or `readBody` is set and the
  // body must be read, then handed to Answer.
  struct Decision {
    bool readBody = false;
    std::string_view operation;  // when readBody
    HttpResponse response;       // when not readBody
    // The request's Origin when it is one of the allowed ones and the path is the service's:
    // every answer to the request carries it (AllowOrigin). Empty: no CORS headers.
    std::string corsOrigin;
  };
  Decision OnHeader(const HttpParser& parser, std::string_view peer);

  // The whole request has been read. What can be done on an I/O thread: an answer from what is
  // cached (`now`), or a write handed to the store (`later`: `answerLater`, when given, is called
  // once with the reply, on a thread of the store's; Respond makes the answer of it). Neither:
  // Answer must run it, off the I/O threads.
  struct QuickAnswer {
    std::optional<HttpResponse> now;
    bool later = false;
  };
  // `peer`: the connection's address (the client's is taken from it and the header).
  QuickAnswer AnswerWithoutBlocking(const HttpRequest& request, std::string_view operation,
                                    LaterAnswer answerLater = nullptr, std::string_view peer = {});
  HttpResponse Respond(const Reply& reply, unsigned version, bool keepAlive) const {
    return Make(reply, version, keepAlive);
  }
  HttpResponse Answer(const HttpRequest& request, std::string_view operation, std::string_view peer = {});

  // The request could not be read whole: `ec` from the parser, `head` the first bytes of the
  // request as received (for the log's method token). The connection closes after it.
  HttpResponse ForReadError(const boost::beast::error_code& ec, std::string_view head);

  // Feeds raw request bytes through the same steps a connection takes (pipelined requests in
  // order, the limits, the operations) and returns the answers as they would be written.
  std::string ServeBytes(std::string_view bytes, std::string_view peer);

  // The access line of one answered request.
  void Log(std::string_view method, std::string_view target, const HttpResponse& response,
           std::chrono::steady_clock::time_point start);

  // The headers that let a page of `origin` read `response` (none when `origin` is empty).
  static void AllowOrigin(HttpResponse& response, std::string_view origin);

  const HttpOptions& Options() const { return options_; }
  // The client's address for the limits: the peer, or the last X-Forwarded-For hop when the
  // peer is a trusted proxy.
  std::string ClientAddress(const HttpRequest::header_type& header, std::string_view peer) const;
  // The method token as logged: a known method, else "bad request line".
  static std::string_view LoggedMethod(std::string_view requestHead);

 private:
  std::string_view Operation(std::string_view path) const;
  const ExtraRoute* FindExtraRoute(std::string_view path) const;
  HttpResponse AnswerExtra(const ExtraRoute& route, const HttpRequest& request);
  HttpResponse Make(const Reply& reply, unsigned version, bool keepAlive) const;
  std::string CorsOrigin(const HttpRequest::header_type& header) const;

  Service& service_;
  HttpOptions options_;
  RateLimiter addressLimiter_;
};

// Control characters and bytes outside printable ASCII as \xNN, so a log line stays one line
// of text whatever a client sent.
std::string EscapeForLog(std::string_view text);

}  // namespace hqserver
