#pragma once
// What HttpClient needs from the wire, and nothing more: start a request,
// hand back the ones that have ended, forget one that may not end. The
// client itself (numbering, the tap and its playback, time-outs, delivery on
// a poll) lives once in http_client.cpp; http_client_curl.cpp and
// http_client_fetch.cpp are the two wires behind this. Internal to
// engine/platform.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/http_client.h"

namespace engine {

class HttpClientTransport {
 public:
  // Starts sending `request` (its url and encoded body). Empty when it is on
  // its way; otherwise why it could not go, and the request is not in flight.
  static std::string Start(HttpRequest& request);
  // Appends the requests that ended since the last call, each with its
  // response filled in (an answer, or a transport error with status 0).
  static void Collect(std::vector<HttpRequest*>& ended);
  // Abandons a request still in flight; it is never collected.
  static void Stop(HttpRequest& request);
  // Closes the connections; nothing is in flight.
  static void Shutdown();

  // Shared by both wires (http_client.cpp).
  // The seconds of a "Retry-After:" header line (any case; CR/LF allowed);
  // none for another header or a value that is not whole seconds.
  static std::optional<int> RetryAfterSeconds(std::string_view headerLine);
  static std::string TooLargeError();

  // The request's fields, for the wire's own code.
  static const std::string& Url(const HttpRequest& request) { return request._url; }
  static const std::string& Body(const HttpRequest& request) { return request._body; }
  static HttpResponse& Response(HttpRequest& request) { return request._response; }
  static void*& Transfer(HttpRequest& request) { return request._transfer; }
};

}  // namespace engine
