/*
 * Turns HTTP requests into responses for the service's operations, the extra routes and the health
 * check. A request passes two stages: OnHeader judges it by its header alone and either fills in a
 * response or asks for the body and names the operation; once the body is read,
 * AnswerWithoutBlocking may answer at once, and Answer takes what it leaves. The caller then
 * passes the response and the origin OnHeader found to AllowOrigin, as neither stage adds that
 * header. ServeBytes runs the whole sequence over bytes held in memory. The checked options and
 * the per-address limiter are shared across requests.
 */
#include "server/http/request_router.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <sstream>

#include "server/core/form.h"

namespace hqserver {
namespace {

const char* kJson = "application/json";

// Splits the milliseconds into whole seconds for the calendar fields and a remainder for the
// fraction: 1500 gives 1970-01-01T00:00:01.500Z.
std::string UtcStamp(int64_t ms) {
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
  return buf;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // The casts matter: std::tolower is undefined for a negative char, and request bytes may be
    // above 0x7f.
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// An origin as a browser sends it: scheme, host and optional port, nothing after them. "*" and
// "null" (what sandboxed frames and local files send) are no such thing.
bool IsOrigin(std::string_view o) {
  size_t scheme = o.rfind("https://", 0) == 0 ? 8 : o.rfind("http://", 0) == 0 ? 7 : 0;
  if (scheme == 0 || o.size() == scheme) return false;
  for (char c : o.substr(scheme)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':' && c != '[' && c != ']') {
      return false;
    }
  }
  return true;
}

// A chunked request counts as having a body even if its only chunk turns out to be the empty last
// one, because those bytes still follow the header. "Content-Length: 0" counts as none.
bool HasBody(const HttpParser& parser) {
  return parser.chunked() || (parser.content_length() && *parser.content_length() > 0);
}

}  // namespace

void HttpParser::on_field_impl(http::field name, boost::beast::string_view nameString,
                               boost::beast::string_view value, boost::beast::error_code& ec) {
  // The field table stores lengths in 16 bits and throws beyond them.
  constexpr size_t kMaxField = 60000;
  // Two limits on the count. Header fields may reach four times maxFields_, so that OnHeader can
  // refuse a moderate excess with a proper reply; once the header is done, trailer fields add to
  // the same counter and the total may not pass maxFields_.
  if (nameString.size() > kMaxField || value.size() > kMaxField || ++fields_ > 4 * maxFields_ ||
      (is_header_done() && fields_ > maxFields_)) {
    ec = http::error::header_limit;
    return;
  }
  get().insert(name, nameString, value);
}

// Feeds the parser windows of at most maxPending bytes until the message is complete, the bytes
// run out or an error occurs. It stops at the end of the message, so out.used tells the caller
// where a following request begins. No error with an unfinished parser means that more bytes are
// needed.
BodyProgress FeedBody(HttpParser& parser, std::string_view bytes, size_t maxPending) {
  BodyProgress out;
  // A zero limit would make every window empty and the loop would never advance.
  maxPending = std::max<size_t>(maxPending, 1);
  while (!parser.is_done() && out.used < bytes.size()) {
    std::string_view window = bytes.substr(out.used, maxPending);
    boost::beast::error_code ec;
    size_t used = 0;
    // Inserting a trailer field can throw; the exception becomes an error code here, and used
    // stays 0 for that window.
    try {
      used = parser.put(boost::asio::buffer(window.data(), window.size()), ec);
    } catch (const std::length_error&) {
      ec = http::error::header_limit;
    } catch (const std::exception&) {
      ec = http::error::bad_value;
    }
    out.used += used;
    // need_more is no failure in itself. If something was consumed, the next window starts after
    // it. If nothing was, a short window just waits: with maxPending 8192 and only "1a" left of a
    // size line, the loop ends without an error.
    if (ec == http::error::need_more) {
      // A whole window that does not parse is a size line or trailer longer than a header may be.
      if (used == 0 && window.size() == maxPending) out.error = http::error::header_limit;
      if (used == 0) break;
      continue;
    }
    if (ec) {
      out.error = ec;
      break;
    }
  }
  return out;
}

std::string EscapeForLog(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // The backslash is escaped too, so a literal "\x0A" in the input cannot be confused with an
    // escaped newline. Escaping control characters keeps each entry on one line.
    if (c < 0x20 || c >= 0x7f || c == '\\') {
      // Four characters, such as \x0A, and the terminating zero.
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

RequestRouter::RequestRouter(Service& service, const HttpOptions& options)
    : service_(service),
      options_(options),
      addressLimiter_(options.addressRatePerSecond, options.addressBurst, options.clock) {
  const std::string& base = options_.basePath;
  // Operation cuts the base off and looks up the rest, which must keep its leading slash: "/api"
  // turns "/api/initialize" into "/initialize", while "/api/" would leave "initialize". A lone "/"
  // is refused for the same reason.
  if (!base.empty() && (base[0] != '/' || base.back() == '/')) {
    throw std::invalid_argument("the base path must be empty or start with '/' and not end with '/'");
  }
  for (std::string& origin : options_.corsOrigins) {
    // Browsers send the scheme and host in lower case.
    for (char& c : origin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!IsOrigin(origin)) {
      throw std::invalid_argument("a CORS origin is a scheme and a host with an optional port (http://host:port), not '" +
                                  origin + "'");
    }
  }
}

// Returns the request's origin if it is on the list, otherwise an empty string, which AllowOrigin
// takes as "add nothing". The comparison is exact, port included, and relies on the constructor
// having lowered the list.
std::string RequestRouter::CorsOrigin(const HttpRequest::header_type& header) const {
  if (options_.corsOrigins.empty()) return {};
  auto origin = header.find(http::field::origin);
  if (origin == header.end()) return {};
  std::string_view value(origin->value().data(), origin->value().size());
  const auto& allowed = options_.corsOrigins;
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end() ? std::string(value) : std::string();
}

void RequestRouter::AllowOrigin(HttpResponse& res, std::string_view origin) {
  if (origin.empty()) return;
  // The origin itself, never "*", and no credentials: the game's requests carry none.
  res.set(http::field::access_control_allow_origin, origin);
  // The allowed origin varies with the request, so a cache must not give one origin's copy to
  // another.
  res.set(http::field::vary, "Origin");
  // What the client reads of a refusal besides its body.
  res.set(http::field::access_control_expose_headers, "Retry-After");
}

std::string_view RequestRouter::Operation(std::string_view path) const {
  const std::string& base = options_.basePath;
  // A path equal to the base names no operation, hence <= rather than <.
  if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0) return {};
  return Service::FindOperation(path.substr(base.size()));
}

// The first match in configuration order wins. The prefix must end at a segment border: "/dash"
// matches "/dash" and "/dash/x" but not "/dashboard". The pointer leads into options_.extraRoutes,
// and Answer depends on that address.
const ExtraRoute* RequestRouter::FindExtraRoute(std::string_view path) const {
  for (const ExtraRoute& r : options_.extraRoutes) {
    if (path.size() >= r.prefix.size() && path.compare(0, r.prefix.size(), r.prefix) == 0 &&
        (path.size() == r.prefix.size() || path[r.prefix.size()] == '/')) {
      return &r;
    }
  }
  return nullptr;
}

HttpResponse RequestRouter::AnswerExtra(const ExtraRoute& route, const HttpRequest& req) {
  PlainRequest plain;
  plain.method = std::string(req.method_string());
  plain.target = std::string(req.target());
  for (const auto& f : req) plain.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
  plain.body = req.body();
  PlainResponse answer = route.handler(plain);
  HttpResponse res{static_cast<http::status>(answer.status), req.version()};
  // insert, unlike set, keeps repeated names, so a handler can send several headers of the same
  // name.
  for (const auto& [name, value] : answer.headers) res.insert(name, value);
  res.keep_alive(req.keep_alive());
  // Taken before the body is moved away. A HEAD answer carries no body but must announce the
  // length GET would have, so content_length comes after prepare_payload, which would otherwise
  // leave the length of the empty body.
  size_t size = answer.body.size();
  if (req.method() != http::verb::head) res.body() = std::move(answer.body);
  res.prepare_payload();
  if (req.method() == http::verb::head) res.content_length(size);
  return res;
}

// Finds a method to log when the parser has none. Only a token that ends in a space and is a known
// verb is returned, so "GET /x" gives "GET", while binary noise or a lower-case "get" gives the
// fixed text.
std::string_view RequestRouter::LoggedMethod(std::string_view head) {
  size_t end = head.find(' ');
  std::string_view token = head.substr(0, end == std::string_view::npos ? head.size() : end);
  if (end == std::string_view::npos || token.empty()) return "bad request line";
  return http::string_to_verb(token) == http::verb::unknown ? std::string_view("bad request line") : token;
}

// The address used for rate limiting and passed to the service. The forwarded header counts only
// if the peer itself is a listed proxy; otherwise a client could pick its own address.
std::string RequestRouter::ClientAddress(const HttpRequest::header_type& header, std::string_view peer) const {
  const auto& trusted = options_.trustedProxies;
  if (trusted.empty() || std::find(trusted.begin(), trusted.end(), peer) == trusted.end()) return std::string(peer);
  // The proxy appends the address it saw; anything to its left was written by the client.
  std::string_view last;
  // A later field overwrites an earlier one, so the rightmost entry of the last field wins: "a, b"
  // gives "b". If that entry is empty or longer than 64 characters, the peer's address is used.
  for (const auto& f : header) {
    if (!boost::beast::iequals(f.name_string(), "X-Forwarded-For")) continue;
    std::string_view v(f.value().data(), f.value().size());
    size_t comma = v.rfind(',');
    last = Trim(comma == std::string_view::npos ? v : v.substr(comma + 1));
  }
  if (last.empty() || last.size() > 64) return std::string(peer);
  return std::string(last);
}

HttpResponse RequestRouter::Make(const Reply& reply, unsigned version, bool keepAlive) const {
  HttpResponse res{static_cast<http::status>(reply.status), version};
  res.set(http::field::content_type, kJson);
  if (reply.retryAfterSeconds > 0) res.set(http::field::retry_after, std::to_string(reply.retryAfterSeconds));
  res.body() = reply.body;
  res.keep_alive(keepAlive);
  // Must come after the body is set, since it derives Content-Length from it.
  res.prepare_payload();
  return res;
}

// The checks run from general to specific: field count, framing, extra routes, preflight, health
// check, then the operations. Either response is filled, or readBody is set and operation names
// what to run once the body is in.
RequestRouter::Decision RequestRouter::OnHeader(const HttpParser& parser, std::string_view peer) {
  const auto& req = parser.get();
  Decision d;
  bool body = HasBody(parser);
  // Keeps the connection only if no body follows, since unread body bytes would be taken for the
  // next request. It writes into d as well as returning it, so a caller may ignore the result and
  // go on editing d.response.
  auto answer = [&](const Reply& r, bool keepAlive) {
    d.response = Make(r, req.version(), keepAlive && !body && req.keep_alive());
    return d;
  };
  size_t fields = std::distance(req.begin(), req.end());
  if (fields > options_.maxHeaderFields) {
    return answer(MakeError(ReturnCode::InvalidField, "too many header fields", 431), false);
  }
  // One framing only, and only the one the game sends: a coding we do not decode, or a length
  // beside a chunked body, would let the two ends of a proxy disagree on where a request ends.
  size_t codings = 0;
  bool onlyChunked = true;
  bool length = false;
  for (const auto& f : req) {
    if (f.name() == http::field::transfer_encoding) {
      ++codings;
      std::string_view v(f.value().data(), f.value().size());
      onlyChunked = onlyChunked && boost::beast::iequals(Trim(v), "chunked");
    } else if (f.name() == http::field::content_length) {
      length = true;
    }
  }
  // For example, "gzip, chunked" in one field fails the comparison, two Transfer-Encoding fields
  // fail the count, and chunked with a Content-Length fails on length.
  if (codings > 1 || (codings == 1 && (!onlyChunked || length || !parser.chunked()))) {
    body = true;  // whatever follows cannot be trusted to be the next request
    return answer(MakeError(ReturnCode::InvalidField, "bad framing: Transfer-Encoding must be chunked alone", 400),
                  false);
  }
  std::string_view target(req.target().data(), req.target().size());
  std::string_view path = target.substr(0, target.find('?'));
  std::string_view op = Operation(path);
  // Compared with the full path, so the health check stays at "/healthz" whatever the base path
  // is.
  bool health = path == "/healthz";
  // Only the service's own paths answer other origins' pages: the dashboard's stay its own.
  if (!op.empty() || health) d.corsOrigin = CorsOrigin(req.base());
  // A nonzero wait becomes the Retry-After of a 429. Each path through OnHeader calls this at most
  // once, and the refusals for size, type, path or method come before it, so they do not draw on
  // the address's allowance.
  auto limited = [&]() -> std::optional<Reply> {
    if (int wait = addressLimiter_.Acquire(ClientAddress(req.base(), peer))) {
      Reply r = MakeError(ReturnCode::Transient, "too many requests, retry later", 429);
      r.retryAfterSeconds = wait;
      return r;
    }
    return std::nullopt;
  };
  // Comes before the method checks, so a route's handler receives any method and decides for
  // itself.
  if (const ExtraRoute* route = FindExtraRoute(path)) {
    if (parser.content_length() && *parser.content_length() > route->maxBody) {
      return answer(MakeError(ReturnCode::BodyTooLarge, "request body too large", 413), false);
    }
    if (auto r = limited()) return answer(*r, false);
    // The route's prefix stands for the operation: Answer knows it by its address.
    d.readBody = true;
    d.operation = route->prefix;
    return d;
  }
  // Without an allowed origin or the requested method, OPTIONS is treated like any other method
  // and ends in 405 or 404.
  if (req.method() == http::verb::options && !d.corsOrigin.empty() &&
      req.find(http::field::access_control_request_method) != req.end()) {
    // A page's preflight: what it may send here, remembered by the browser for a while.
    if (auto r = limited()) return answer(*r, false);
    HttpResponse res{http::status::no_content, req.version()};
    res.set(http::field::access_control_allow_methods, health ? "GET, HEAD" : "POST");
    res.set(http::field::access_control_allow_headers, "Content-Type");
    res.set(http::field::access_control_max_age, "600");
    res.keep_alive(!body && req.keep_alive());
    d.response = std::move(res);
    return d;
  }
  if (req.method() != http::verb::post) {
    if (health && (req.method() == http::verb::get || req.method() == http::verb::head)) {
      // Cheap as it is, an answer is still work: the health check counts like any request.
      if (auto r = limited()) return answer(*r, false);
      Reply ok;
      ok.body = R"({"ServerReturnCode":0,"status":"ok"})";
      HttpResponse res = Make(ok, req.version(), !body && req.keep_alive());
      if (req.method() == http::verb::head) {
        res.body().clear();
        // ok.body is still whole, because Make copied it; HEAD thus reports the same length as
        // GET.
        res.content_length(ok.body.size());
      }
      d.response = std::move(res);
      return d;
    }
    if (!op.empty() || health) {
      // The returned copy is dropped on purpose: d itself is filled, and Allow is added to it.
      answer(MakeError(ReturnCode::UnknownOperation, "method not allowed", 405), true);
      d.response.set(http::field::allow, health ? "GET" : "POST");
      return d;
    }
    return answer(MakeError(ReturnCode::UnknownOperation, "unknown path", 404), true);
  }
  if (op.empty()) {
    return answer(health ? MakeError(ReturnCode::UnknownOperation, "method not allowed", 405)
                         : MakeError(ReturnCode::UnknownOperation, "unknown path", 404),
                  false);
  }
  auto type = req.find(http::field::content_type);
  // A missing type is accepted. The prefix test is needed because a boundary parameter follows the
  // multipart type.
  if (type != req.end()) {
    std::string_view t(type->value().data(), type->value().size());
    if (StartsWithNoCase(Trim(t), "multipart/form-data")) {
      return answer(MakeError(ReturnCode::InvalidField, "the body must be application/x-www-form-urlencoded", 415),
                    false);
    }
  }
  // A chunked body declares no length and passes here; the parser's body limit has to stop it
  // during reading.
  if (parser.content_length() && *parser.content_length() > options_.maxBody) {
    return answer(MakeError(ReturnCode::BodyTooLarge, "request body too large", 413), false);
  }
  if (auto r = limited()) return answer(*r, false);  // the body stays unread
  d.readBody = true;
  d.operation = op;
  return d;
}

// Has three outcomes: now holds the response; later means that it will come through answerLater;
// neither means that the caller must call Answer, which may block.
RequestRouter::QuickAnswer RequestRouter::AnswerWithoutBlocking(const HttpRequest& req, std::string_view op,
                                                                LaterAnswer answerLater, std::string_view peer) {
  QuickAnswer quick;
  if (op != "/initialize" && !(answerLater && op == "/updatePlayerProgress")) return quick;  // the others block
  std::string error;
  auto form = Form::Parse(req.body(), &error);
  if (!form) {
    quick.now = Make(MakeError(ReturnCode::InvalidField, error, 400), req.version(), req.keep_alive());
    return quick;
  }
  Reply reply = service_.Handle(op, *form, /*mayBlock=*/false, answerLater ? &answerLater : nullptr,
                                ClientAddress(req.base(), peer));
  if (reply.later) {
    quick.later = true;
  } else if (!reply.needsStore) {
    quick.now = Make(reply, req.version(), req.keep_alive());
  }
  return quick;
}

HttpResponse RequestRouter::Answer(const HttpRequest& req, std::string_view op, std::string_view peer) {
  for (const ExtraRoute& r : options_.extraRoutes) {
    // Compares addresses, not text, so op must be the very view OnHeader stored. A copy of the
    // prefix would miss the route and go to the service as an operation.
    if (op.data() == r.prefix.data()) return AnswerExtra(r, req);
  }
  std::string error;
  auto form = Form::Parse(req.body(), &error);
  // The body has been read in full by now, so even a 400 for a bad form can keep the connection
  // open.
  Reply reply = form ? service_.Handle(op, *form, true, nullptr, ClientAddress(req.base(), peer))
                     : MakeError(ReturnCode::InvalidField, error, 400);
  return Make(reply, req.version(), req.keep_alive());
}

// After a parse error the start of the next request is unknown, so these answers close the
// connection. 11 is Beast's notation for HTTP/1.1, used because the request's own version may not
// have been read.
HttpResponse RequestRouter::ForReadError(const boost::beast::error_code& ec, std::string_view) {
  if (ec == http::error::body_limit) return Make(MakeError(ReturnCode::BodyTooLarge, "request body too large", 413), 11, false);
  if (ec == http::error::header_limit) {
    return Make(MakeError(ReturnCode::InvalidField, "request header too large", 431), 11, false);
  }
  return Make(MakeError(ReturnCode::InvalidField, "bad request", 400), 11, false);
}

void RequestRouter::Log(std::string_view method, std::string_view target, const HttpResponse& res,
                        std::chrono::steady_clock::time_point start) {
  if (!options_.accessLog) return;
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // Method and path only: the body carries the secret key and the query string is nobody's business.
  std::string_view path = target.substr(0, target.find('?'));
  // Stays -99 when the body has no return code, as with a preflight or an extra route's page.
  int code = -99;
  const std::string& body = res.body();
  size_t at = body.find("\"ServerReturnCode\":");
  // 19 is the length of the quoted key with its colon, so atoi starts at the number and stops at
  // the comma or brace after it.
  if (at != std::string::npos) code = std::atoi(body.c_str() + at + 19);
  char tail[64];
  std::snprintf(tail, sizeof tail, " %d code=%d %.3fms\n", res.result_int(), code, ms);
  std::string line = UtcStamp(SystemNowMs()) + ' ' + EscapeForLog(method);
  // Cut before escaping: 256 bytes of path can grow to 1024 characters in the log.
  if (!path.empty()) line += ' ' + EscapeForLog(path.substr(0, 256));
  line += tail;
  // One call for the whole line, so that lines logged at the same time do not mix.
  std::fwrite(line.data(), 1, line.size(), options_.accessLog);
}

// Answers the requests in bytes one after another and returns the responses joined together. It
// stops at the first response that closes the connection, at a parse error, or at an incomplete
// request, which gets no answer.
std::string RequestRouter::ServeBytes(std::string_view bytes, std::string_view peer) {
  std::ostringstream out;
  size_t offset = 0;
  auto start = std::chrono::steady_clock::now();
  while (offset < bytes.size()) {
    // A Beast parser handles a single message, so each request needs a new one.
    HttpParser parser(options_.maxHeaderFields);
    parser.header_limit(static_cast<std::uint32_t>(options_.maxHeaderBytes));
    parser.body_limit(options_.maxBody);
    parser.eager(true);
    // Kept from before parsing, so that refuse can still name a method if the request line itself
    // does not parse.
    std::string_view head = bytes.substr(offset, 64);
    auto refuse = [&](const boost::beast::error_code& ec) {
      HttpResponse res = ForReadError(ec, head);
      if (parser.is_header_done() || !parser.get().method_string().empty()) {
        Log(parser.get().method_string(), std::string(parser.get().target()), res, start);
      } else {
        Log(LoggedMethod(head), {}, res, start);
      }
      out << res;
    };
    // The header, as the connection reads it: up to the header limit.
    boost::beast::error_code ec;
    while (!parser.is_header_done()) {
      size_t used = 0;
      try {
        parser.eager(false);  // stop at the end of the header, as reading the header does
        used = parser.put(boost::asio::buffer(bytes.data() + offset, bytes.size() - offset), ec);
      } catch (const std::exception&) {
        ec = http::error::header_limit;
      }
      offset += used;
      // Cleared because running out of bytes is not an error: "POST /initialize HTTP/1.1" without
      // its line end must leave the loop quietly, not reach refuse.
      if (ec == http::error::need_more) {
        ec = {};
        if (used == 0) break;
        continue;
      }
      if (ec) break;
    }
    // Lets a single put in FeedBody go on through several parts of the body.
    parser.eager(true);
    if (ec) {
      refuse(ec);
      break;
    }
    if (!parser.is_header_done()) break;  // an incomplete header: the client would wait
    Decision d = OnHeader(parser, peer);
    if (!d.readBody) {
      AllowOrigin(d.response, d.corsOrigin);
      std::string target(parser.get().target());
      Log(parser.get().method_string(), target, d.response, start);
      out << d.response;
      if (!d.response.keep_alive()) break;
      // offset marks the start of another request only if this message is complete.
      if (!parser.is_done()) break;
      continue;
    }
    // The body, chunks and trailer included, with what stays unparsed bounded as on a connection.
    BodyProgress fed = FeedBody(parser, bytes.substr(offset), options_.maxHeaderBytes);
    offset += fed.used;
    if (fed.error) {
      refuse(fed.error);
      break;
    }
    if (!parser.is_done()) break;  // the rest has not arrived
    HttpRequest req = parser.release();
    // With no callback, only "/initialize" is tried here; everything else, and an "/initialize"
    // that needs the store, goes to Answer, so a response is always ready before the next request.
    auto quick = AnswerWithoutBlocking(req, d.operation, nullptr, peer);
    HttpResponse res = quick.now ? std::move(*quick.now) : Answer(req, d.operation, peer);
    AllowOrigin(res, d.corsOrigin);
    Log(req.method_string(), std::string(req.target()), res, start);
    out << res;
    if (!res.keep_alive()) break;
  }
  return out.str();
}

}  // namespace hqserver
