#include "server/http/http_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <ctime>
#include <stdexcept>
#include <thread>

#include "server/core/form.h"
#include "server/core/rate_limit.h"

namespace hqserver {
namespace {

const char* kJson = "application/json";

void Send(httplib::Response& res, const Reply& reply) {
  res.status = reply.status;
  if (reply.retryAfterSeconds > 0) res.set_header("Retry-After", std::to_string(reply.retryAfterSeconds));
  res.set_content(reply.body, kJson);
}

std::string UtcStamp(int64_t ms) {
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
  return buf;
}

}  // namespace

struct HttpServer::Impl {
  Service& service;
  HttpOptions options;
  RateLimiter addressLimiter;
  httplib::Server server;
  std::thread thread;
  int port = 0;
  int listenSocket = -1;

  Impl(Service& s, HttpOptions o)
      : service(s), options(std::move(o)), addressLimiter(options.addressRatePerSecond, options.addressBurst, options.clock) {
    Configure();
  }

  // Maps a request path to an operation ("/initialize"), or "" when it is none.
  std::string_view Operation(const std::string& path) const {
    std::string_view p(path);
    const std::string& base = options.basePath;
    if (p.size() <= base.size() || p.compare(0, base.size(), base) != 0) return {};
    std::string_view op = p.substr(base.size());
    return Service::IsOperation(op) ? op : std::string_view();
  }

  static bool IsHealth(const std::string& path) { return path == "/healthz"; }

  void Log(const httplib::Request& req, int status, int code, std::chrono::steady_clock::time_point start) {
    if (!options.accessLog) return;
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Method and path only: the body carries the secret key and the query string is nobody's business.
    std::string line = UtcStamp(SystemNowMs()) + ' ' + req.method + ' ' + req.path + ' ' + std::to_string(status) +
                       " code=" + std::to_string(code) + ' ' + std::to_string(ms) + "ms\n";
    std::fwrite(line.data(), 1, line.size(), options.accessLog);
  }

  void Answer(const httplib::Request& req, httplib::Response& res, const Reply& reply,
              std::chrono::steady_clock::time_point start) {
    Send(res, reply);
    Log(req, reply.status, reply.code, start);
  }

  void NotPost(const httplib::Request& req, httplib::Response& res) {
    auto start = std::chrono::steady_clock::now();
    if (IsHealth(req.path) && (req.method == "GET" || req.method == "HEAD")) {
      res.set_content(R"({"ServerReturnCode":0,"status":"ok"})", kJson);
      Log(req, 200, 0, start);
      return;
    }
    if (!Operation(req.path).empty() || IsHealth(req.path)) {
      res.set_header("Allow", IsHealth(req.path) ? "GET" : "POST");
      Answer(req, res, MakeError(ReturnCode::UnknownOperation, "method not allowed", 405), start);
      return;
    }
    Answer(req, res, MakeError(ReturnCode::UnknownOperation, "unknown path", 404), start);
  }

  void Post(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    auto start = std::chrono::steady_clock::now();
    std::string_view op = Operation(req.path);
    if (op.empty()) {
      res.set_header("Connection", "close");
      Reply r = IsHealth(req.path) ? MakeError(ReturnCode::UnknownOperation, "method not allowed", 405)
                                   : MakeError(ReturnCode::UnknownOperation, "unknown path", 404);
      Answer(req, res, r, start);
      return;
    }
    if (int wait = addressLimiter.Acquire(req.remote_addr)) {
      Reply r = MakeError(ReturnCode::RateLimited, "too many requests", 429);
      r.retryAfterSeconds = wait;
      res.set_header("Connection", "close");  // the body stays unread
      Answer(req, res, r, start);
      return;
    }
    std::string body;
    bool tooLarge = false;
    bool complete = reader([&](const char* data, size_t len) {
      if (body.size() + len > options.maxBody) {
        tooLarge = true;
        return false;
      }
      body.append(data, len);
      return true;
    });
    if (tooLarge || res.status == 413) {
      res.set_header("Connection", "close");
      Answer(req, res, MakeError(ReturnCode::BodyTooLarge, "request body too large", 413), start);
      return;
    }
    if (!complete) {
      res.set_header("Connection", "close");
      Answer(req, res, MakeError(ReturnCode::InvalidField, "incomplete request body", 400), start);
      return;
    }
    std::string error;
    auto form = Form::Parse(body, &error);
    if (!form) {
      Answer(req, res, MakeError(ReturnCode::InvalidField, error, 400), start);
      return;
    }
    Answer(req, res, service.Handle(op, *form), start);
  }

  void Configure() {
    if (!options.basePath.empty() && (options.basePath[0] != '/' || options.basePath.back() == '/')) {
      throw std::invalid_argument("the base path must be empty or start with '/' and not end with '/'");
    }
    int threads = options.threads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    server.set_payload_max_length(options.maxBody);
    server.set_keep_alive_max_count(100000);
    server.set_keep_alive_timeout(options.keepAliveSeconds);
    server.set_read_timeout(10, 0);
    server.set_write_timeout(10, 0);
    server.set_tcp_nodelay(true);
    // The library listens with a backlog of 5, which drops connection bursts (a client retries
    // a dropped SYN only after a second). Keep the socket so Start() can widen the backlog.
    server.set_socket_options([this](socket_t sock) {
      httplib::default_socket_options(sock);
      listenSocket = sock;
    });
    auto post = [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
      Post(req, res, reader);
    };
    auto other = [this](const httplib::Request& req, httplib::Response& res) { NotPost(req, res); };
    auto otherWithBody = [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader&) {
      res.set_header("Connection", "close");
      NotPost(req, res);
    };
    server.Post(".*", post);
    server.Get(".*", other);
    server.Options(".*", other);
    server.Put(".*", otherWithBody);
    server.Patch(".*", otherWithBody);
    server.Delete(".*", otherWithBody);
    // What the library answers on its own (malformed requests, over-long bodies) still gets a
    // JSON answer with a code.
    server.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
      if (!res.body.empty()) return;
      ReturnCode code = res.status == 413 ? ReturnCode::BodyTooLarge
                        : res.status == 404 || res.status == 405 ? ReturnCode::UnknownOperation
                                                                 : ReturnCode::InvalidField;
      Reply r = MakeError(code, res.status == 413 ? "request body too large" : "bad request", res.status);
      res.set_content(r.body, kJson);
      Log(req, res.status, r.code, std::chrono::steady_clock::now());
    });
    server.set_exception_handler([this](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
      Reply r = MakeError(ReturnCode::Transient, "internal error, retry later", 500);
      Send(res, r);
      Log(req, r.status, r.code, std::chrono::steady_clock::now());
    });
  }
};

HttpServer::HttpServer(Service& service, HttpOptions options)
    : impl_(std::make_unique<Impl>(service, std::move(options))) {}

HttpServer::~HttpServer() { Stop(); }

int HttpServer::Start() {
  if (impl_->options.port == 0) {
    impl_->port = impl_->server.bind_to_any_port(impl_->options.address);
  } else if (impl_->server.bind_to_port(impl_->options.address, impl_->options.port)) {
    impl_->port = impl_->options.port;
  } else {
    impl_->port = -1;
  }
  if (impl_->port <= 0) throw std::runtime_error("cannot listen on " + impl_->options.address);
  if (impl_->listenSocket >= 0) ::listen(impl_->listenSocket, 4096);
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  // A stop() before the loop runs would be lost and the join would never return.
  while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return impl_->port;
}

void HttpServer::Stop() {
  if (!impl_) return;
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace hqserver
