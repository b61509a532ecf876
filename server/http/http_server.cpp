#include "server/http/http_server.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/http/request_router.h"

namespace hqserver {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
using tcp = net::ip::tcp;
using std::chrono::milliseconds;

constexpr auto kWriteTimeout = std::chrono::seconds(10);
// After an answer that leaves a body unread, the rest of the body is read and dropped for a
// moment before closing: closing with unread bytes resets the connection, and the reset can
// reach the client before the answer it should read.
constexpr auto kDrainTime = std::chrono::seconds(2);
constexpr size_t kMaxDrainBytes = 1 << 20;

// Requests whose answer the store still owes: the server waits for them before it stops, as
// their answers are posted to the connections' I/O contexts. Once it is stopping no request is
// handed over any more (those take the pool).
class Owed {
 public:
  bool TryAdd() {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    ++count_;
    return true;
  }
  void Settle() {
    std::lock_guard lock(mutex_);
    if (--count_ == 0) cv_.notify_all();
  }
  void CloseAndWait() {
    std::unique_lock lock(mutex_);
    closed_ = true;
    cv_.wait(lock, [&] { return count_ == 0; });
  }
  void Reopen() {
    std::lock_guard lock(mutex_);
    closed_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  size_t count_ = 0;
  bool closed_ = false;
};

// The cores this process may run on (a server started under taskset or in a container gets
// fewer than the machine has).
int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

bool IsQuietEnd(const beast::error_code& ec) {
  return ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::operation_aborted ||
         ec == net::error::connection_reset || ec == net::error::eof || ec == net::error::broken_pipe;
}

}  // namespace

struct HttpServer::Impl {
  Impl(Service& service, HttpOptions o) : options(std::move(o)), router(service, options) {}

  HttpOptions options;
  RequestRouter router;
  std::atomic<size_t> open{0};
  Owed owed;
  std::unique_ptr<net::thread_pool> workers;
  // One context per I/O thread, each run by that thread alone: a connection lives on one of
  // them, so its handlers never run concurrently and need no strand, and the threads share no
  // queue (one context run by every thread spends much of its time on the queue's lock).
  std::vector<std::unique_ptr<net::io_context>> ios;
  std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;
  size_t nextIo = 0;  // the context of the next accepted connection (used on the acceptor's thread)
  std::unique_ptr<tcp::acceptor> acceptor;
  std::vector<std::thread> ioThreads;
  bool running = false;

  void Accept();
};

namespace {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, const HttpOptions& options, RequestRouter& router, net::thread_pool& workers,
             std::atomic<size_t>& open, Owed& owed)
      : stream_(std::move(socket)),
        options_(options),
        router_(router),
        workers_(workers),
        open_(open),
        owed_(owed) {
    ++open_;
    beast::error_code ec;
    auto remote = stream_.socket().remote_endpoint(ec);
    if (!ec) peer_ = remote.address().to_string();
    stream_.socket().set_option(tcp::no_delay(true), ec);
  }
  ~Connection() { --open_; }

  void Start() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->ReadHeader(); });
  }

 private:
  void ReadHeader() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(options_.maxHeaderBytes));
    parser_->body_limit(options_.maxBody);
    stream_.expires_after(milliseconds(first_ ? options_.headerTimeoutMs : options_.keepAliveMs));
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
  }

  std::string_view Head() const {
    auto data = buffer_.cdata();
    return std::string_view(static_cast<const char*>(data.data()), std::min<size_t>(data.size(), 64));
  }

  void OnHeader(beast::error_code ec) {
    start_ = std::chrono::steady_clock::now();
    if (ec) {
      if (IsQuietEnd(ec)) return Close();
      HttpResponse res = router_.ForReadError(ec, Head());
      return Write(std::move(res), std::string(RequestRouter::LoggedMethod(Head())), {}, true);
    }
    method_ = std::string(parser_->get().method_string());
    target_ = std::string(parser_->get().target());
    RequestRouter::Decision d = router_.OnHeader(*parser_, peer_);
    if (!d.readBody) {
      bool unread = !parser_->is_done();
      return Write(std::move(d.response), method_, target_, unread);
    }
    operation_ = d.operation;
    auto expect = parser_->get().find(http::field::expect);
    if (expect != parser_->get().end() && beast::iequals(expect->value(), "100-continue") && !parser_->is_done()) {
      static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
      stream_.expires_after(kWriteTimeout);
      return net::async_write(stream_, net::buffer(kContinue, sizeof kContinue - 1),
                              [self = shared_from_this()](beast::error_code ec, size_t) {
                                if (ec) return self->Close();
                                self->ReadBody();
                              });
    }
    ReadBody();
  }

  void ReadBody() {
    // A body may take a few seconds plus its size at the minimum rate; a client slower than
    // that holds a connection for nothing.
    double expected = static_cast<double>(parser_->content_length().value_or(options_.maxBody));
    double rate = std::max(1.0, options_.minBodyBytesPerSecond);
    stream_.expires_after(milliseconds(options_.bodyGraceMs + static_cast<int64_t>(expected / rate * 1000)));
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, size_t) { self->OnBody(ec); });
  }

  void OnBody(beast::error_code ec) {
    if (ec) {
      if (IsQuietEnd(ec)) return Close();
      return Write(router_.ForReadError(ec, Head()), method_, target_, true);
    }
    stream_.expires_never();  // the store's own time-outs bound the wait for the answer
    auto request = std::make_shared<HttpRequest>(parser_->release());
    // A write handed to the store is answered from the store's thread, onto this connection's,
    // where the answer is made.
    LaterAnswer later;
    bool mayHandOver = owed_.TryAdd();
    if (mayHandOver) {
      later = [self = shared_from_this(), version = request->version(), keepAlive = request->keep_alive()](Reply reply) {
        net::post(self->stream_.get_executor(), [self, reply = std::move(reply), version, keepAlive] {
          self->Write(self->router_.Respond(reply, version, keepAlive), self->method_, self->target_, false);
        });
        self->owed_.Settle();
      };
    }
    bool handedOver = false;
    try {
      auto quick = router_.AnswerWithoutBlocking(*request, operation_, std::move(later));
      handedOver = quick.later;
      if (quick.now) {
        if (mayHandOver) owed_.Settle();
        return Write(std::move(*quick.now), method_, target_, false);
      }
    } catch (const std::exception&) {
      // answered below, by the path that reports faults
    }
    if (handedOver) return;
    if (mayHandOver) owed_.Settle();
    net::post(workers_, [self = shared_from_this(), request] {
      HttpResponse res;
      try {
        res = self->router_.Answer(*request, self->operation_);
      } catch (const std::exception&) {
        res = HttpResponse{http::status::internal_server_error, request->version()};
        res.set(http::field::content_type, "application/json");
        res.body() = R"({"ServerReturnCode":-1,"error":"internal error, retry later"})";
        res.keep_alive(false);
        res.prepare_payload();
      }
      net::post(self->stream_.get_executor(), [self, res = std::move(res)]() mutable {
        self->Write(std::move(res), self->method_, self->target_, false);
      });
    });
  }

  // `unreadBody`: the request's body (or the rest of a broken request) was not read, so the
  // connection cannot carry another request.
  void Write(HttpResponse res, const std::string& method, const std::string& target, bool unreadBody) {
    if (unreadBody) res.keep_alive(false);
    router_.Log(method, target, res, start_);
    auto held = std::make_shared<HttpResponse>(std::move(res));
    stream_.expires_after(kWriteTimeout);
    http::async_write(stream_, *held, [self = shared_from_this(), held, unreadBody](beast::error_code ec, size_t) {
      if (ec) return self->Close();
      if (!held->keep_alive()) return unreadBody ? self->Drain() : self->Close();
      self->first_ = false;
      self->ReadHeader();
    });
  }

  void Drain() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    drainDeadline_ = std::chrono::steady_clock::now() + kDrainTime;
    DrainSome();
  }

  void DrainSome() {
    if (drained_ >= kMaxDrainBytes || std::chrono::steady_clock::now() >= drainDeadline_) return Close();
    stream_.expires_at(drainDeadline_);
    drainBuffer_.resize(16 * 1024);
    stream_.async_read_some(net::buffer(drainBuffer_), [self = shared_from_this()](beast::error_code ec, size_t n) {
      if (ec) return self->Close();
      self->drained_ += n;
      self->DrainSome();
    });
  }

  void Close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.close();
  }

  beast::tcp_stream stream_;
  const HttpOptions& options_;
  RequestRouter& router_;
  net::thread_pool& workers_;
  std::atomic<size_t>& open_;
  Owed& owed_;
  beast::flat_buffer buffer_;
  std::optional<HttpParser> parser_;
  std::string peer_;
  std::string method_, target_;
  std::string_view operation_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  bool first_ = true;
  std::vector<char> drainBuffer_;
  size_t drained_ = 0;
  std::chrono::steady_clock::time_point drainDeadline_;
};

}  // namespace

void HttpServer::Impl::Accept() {
  net::io_context& target = *ios[nextIo];
  nextIo = (nextIo + 1) % ios.size();
  acceptor->async_accept(target, [this](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor->is_open()) return;
    if (!ec) {
      if (open.load() >= options.maxConnections) {
        beast::error_code ignored;
        socket.close(ignored);  // over the limit: the client sees the connection refused at once
      } else {
        std::make_shared<Connection>(std::move(socket), options, router, *workers, open, owed)->Start();
      }
    }
    Accept();
  });
}

HttpServer::HttpServer(Service& service, HttpOptions options)
    : impl_(std::make_unique<Impl>(service, std::move(options))) {}

HttpServer::~HttpServer() { Stop(); }

size_t HttpServer::OpenConnections() const { return impl_->open.load(); }

int HttpServer::Start() {
  Impl& s = *impl_;
  if (s.running) throw std::logic_error("the server is already running");
  int ioThreads = s.options.ioThreads > 0 ? s.options.ioThreads : UsableCores();
  for (int i = 0; i < ioThreads; ++i) {
    s.ios.push_back(std::make_unique<net::io_context>(1));
    s.guards.push_back(net::make_work_guard(*s.ios.back()));
  }
  s.workers = std::make_unique<net::thread_pool>(static_cast<size_t>(std::max(1, s.options.threads)));
  beast::error_code ec;
  auto address = net::ip::make_address(s.options.address, ec);
  if (ec) throw std::runtime_error("cannot listen on " + s.options.address + ": not an address");
  tcp::endpoint endpoint(address, static_cast<unsigned short>(s.options.port));
  s.acceptor = std::make_unique<tcp::acceptor>(*s.ios[0]);
  s.acceptor->open(endpoint.protocol(), ec);
  if (!ec) s.acceptor->set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) s.acceptor->bind(endpoint, ec);
  if (!ec) s.acceptor->listen(4096, ec);
  if (ec) throw std::runtime_error("cannot listen on " + s.options.address + ":" + std::to_string(s.options.port) +
                                   ": " + ec.message());
  int port = s.acceptor->local_endpoint().port();
  s.Accept();
  for (int i = 0; i < ioThreads; ++i) s.ioThreads.emplace_back([&s, i] { s.ios[i]->run(); });
  s.running = true;
  return port;
}

void HttpServer::Stop() {
  if (!impl_ || !impl_->running) return;
  Impl& s = *impl_;
  net::post(s.acceptor->get_executor(), [&s] {
    beast::error_code ec;
    s.acceptor->close(ec);
  });
  // The store's answers still owed are posted to the I/O contexts, which must outlive them.
  s.owed.CloseAndWait();
  for (auto& io : s.ios) io->stop();
  for (auto& t : s.ioThreads) t.join();
  s.ioThreads.clear();
  // Operations under way finish (their answers go nowhere); connections waiting for one are
  // released with the pool, while the I/O context that owns their sockets still exists.
  s.workers->stop();
  s.workers->join();
  s.workers.reset();
  s.acceptor.reset();
  s.guards.clear();
  s.ios.clear();
  s.nextIo = 0;
  s.owed.Reopen();  // for a later Start
  s.running = false;
}

}  // namespace hqserver
