#include "server/http/http_server.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <sched.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <list>
#include <unordered_map>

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

// The address a connection counts against: IPv4 as it is, IPv6 by its /64, which one
// subscriber usually has whole.
std::string AddressKey(const net::ip::address& a) {
  if (a.is_v6()) {
    auto v6 = a.to_v6();
    if (v6.is_v4_mapped()) return net::ip::make_address_v4(net::ip::v4_mapped, v6).to_string();
    auto bytes = v6.to_bytes();
    for (size_t i = 8; i < bytes.size(); ++i) bytes[i] = 0;
    return net::ip::address_v6(bytes).to_string() + "/64";
  }
  return a.to_string();
}

class Connection;

// The store's answers on their way to one I/O thread. The writer finishes requests in groups:
// each answer posted alone would wake the thread once per answer (a wake costs the poller a
// system call on the writer's side), so answers queue here and only the first of a group
// wakes the thread, which then takes all that have come.
class Handback {
 public:
  explicit Handback(net::io_context& io) : io_(io) {}

  // From any thread.
  void Push(std::shared_ptr<Connection> connection, Reply reply, unsigned version, bool keepAlive) {
    bool wake;
    {
      std::lock_guard lock(mutex_);
      wake = pending_.empty();
      pending_.push_back(Item{std::move(connection), std::move(reply), version, keepAlive});
    }
    if (wake) net::post(io_, [this] { Drain(); });
  }

  // Once the I/O thread has stopped: the connections still queued go while their context lives.
  void Clear() {
    std::lock_guard lock(mutex_);
    pending_.clear();
    draining_.clear();
  }

 private:
  struct Item {
    std::shared_ptr<Connection> connection;
    Reply reply;
    unsigned version;
    bool keepAlive;
  };
  void Drain();  // on the I/O thread

  net::io_context& io_;
  std::mutex mutex_;
  std::vector<Item> pending_;
  std::vector<Item> draining_;  // the I/O thread's; kept to reuse its room
};

// Who holds the connections: the count per address, and per I/O thread the connections waiting
// for a request in the order they began to wait, so a full server can let the oldest of them go.
class ConnectionTable {
 public:
  using Idle = std::list<std::pair<std::chrono::steady_clock::time_point, std::weak_ptr<Connection>>>;
  struct IdleShard {
    std::mutex mutex;
    Idle list;
  };

  void Resize(size_t shards) {
    shards_.clear();
    for (size_t i = 0; i < shards; ++i) shards_.push_back(std::make_unique<IdleShard>());
  }
  IdleShard& Shard(size_t i) { return *shards_[i]; }

  // Counts a connection of `key` unless the address has its share; `share` 0: no share.
  bool Admit(const std::string& key, size_t share) {
    std::lock_guard lock(mutex_);
    size_t& n = perAddress_[key];
    if (share > 0 && n >= share) {
      if (n == 0) perAddress_.erase(key);
      return false;
    }
    ++n;
    return true;
  }
  void Leave(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = perAddress_.find(key);
    if (it != perAddress_.end() && --it->second == 0) perAddress_.erase(it);
  }

  // The connection that has waited longest for a request, taken off its list.
  std::shared_ptr<Connection> TakeOldestIdle();
  // How many connections wait for a request.
  size_t IdleCount() {
    size_t n = 0;
    for (auto& s : shards_) {
      std::lock_guard lock(s->mutex);
      n += s->list.size();
    }
    return n;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, size_t> perAddress_;
  std::vector<std::unique_ptr<IdleShard>> shards_;
};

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
  std::vector<std::unique_ptr<Handback>> handbacks;  // one per context
  size_t nextIo = 0;  // the context of the next accepted connection (used on the acceptor's thread)
  std::unique_ptr<tcp::acceptor> acceptor;
  std::unique_ptr<net::steady_timer> acceptRetry;
  milliseconds acceptBackoff{0};
  ConnectionTable table;
  std::vector<std::thread> ioThreads;
  bool running = false;

  void Accept();
  void OnAccepted(tcp::socket socket, size_t io);
  // Lets the connection that has waited longest for a request go; false when none waits.
  bool CloseOldestIdle();
};

namespace {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, const HttpOptions& options, RequestRouter& router, net::thread_pool& workers,
             std::atomic<size_t>& open, Owed& owed, ConnectionTable& table, size_t shard, std::string addressKey,
             Handback& handback)
      : stream_(std::move(socket)),
        options_(options),
        router_(router),
        workers_(workers),
        open_(open),
        owed_(owed),
        table_(table),
        idle_(table.Shard(shard)),
        addressKey_(std::move(addressKey)),
        handback_(handback) {
    ++open_;
    beast::error_code ec;
    auto remote = stream_.socket().remote_endpoint(ec);
    if (!ec) peer_ = remote.address().to_string();
    stream_.socket().set_option(tcp::no_delay(true), ec);
  }
  ~Connection() {
    {
      std::lock_guard lock(idle_.mutex);
      if (listed_) idle_.list.erase(idleAt_);
    }
    if (!addressKey_.empty()) table_.Leave(addressKey_);
    --open_;
  }

  // The store's answer, on this connection's thread (from its Handback).
  void AnswerLater(const Reply& reply, unsigned version, bool keepAlive) {
    Write(router_.Respond(reply, version, keepAlive), method_, target_, false);
  }

  // Taken off the list of waiting connections by the table, which holds the list's lock.
  void Unlist() {
    idle_.list.erase(idleAt_);
    listed_ = false;
  }

  void Start() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->ReadHeader(); });
  }

  // From any thread: closes the connection if it is still waiting for a request.
  void CloseIfIdle() {
    net::post(stream_.get_executor(), [self = shared_from_this()] {
      if (self->waiting_) self->Close();
    });
  }

 private:
  using TimePoint = std::chrono::steady_clock::time_point;

  void ReadHeader() {
    parser_.emplace(options_.maxHeaderFields);
    corsOrigin_.clear();
    parser_->header_limit(static_cast<std::uint32_t>(options_.maxHeaderBytes));
    parser_->body_limit(options_.maxBody);
    parser_->eager(true);
    stream_.expires_after(milliseconds(first_ ? options_.headerTimeoutMs : options_.keepAliveMs));
    Waiting(true);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
  }

  // On the list of connections a full server may close first while it waits for a request.
  void Waiting(bool waiting) {
    if (waiting == waiting_) return;
    waiting_ = waiting;
    std::lock_guard lock(idle_.mutex);
    if (waiting) {
      idle_.list.emplace_back(std::chrono::steady_clock::now(), weak_from_this());
      idleAt_ = std::prev(idle_.list.end());
      listed_ = true;
    } else if (listed_) {
      idle_.list.erase(idleAt_);
      listed_ = false;
    }
  }

  std::string_view Head() const {
    auto data = buffer_.cdata();
    return std::string_view(static_cast<const char*>(data.data()), std::min<size_t>(data.size(), 64));
  }

  // The method as logged for a request that could not be read whole.
  std::string LoggedMethod() const {
    if (parser_ && !parser_->get().method_string().empty()) return std::string(parser_->get().method_string());
    return std::string(RequestRouter::LoggedMethod(Head()));
  }

  void OnHeader(beast::error_code ec) {
    Waiting(false);
    start_ = std::chrono::steady_clock::now();
    if (ec) {
      if (IsQuietEnd(ec)) return Close();
      HttpResponse res = router_.ForReadError(ec, Head());
      // A refused length leaves the header parsed (and taken from the buffer): it names the request.
      std::string target = parser_->get().method_string().empty() ? std::string() : std::string(parser_->get().target());
      return Write(std::move(res), LoggedMethod(), target, true);
    }
    method_ = std::string(parser_->get().method_string());
    target_ = std::string(parser_->get().target());
    RequestRouter::Decision d = router_.OnHeader(*parser_, peer_);
    corsOrigin_ = std::move(d.corsOrigin);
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
    TimePoint now = std::chrono::steady_clock::now();
    received_ = 0;
    progress_.clear();
    progress_.emplace_back(now, 0);
    // Over every window the body must bring the minimum rate's worth, or the rest of itself.
    double rate = std::max(1.0, options_.minBodyBytesPerSecond);
    window_ = milliseconds(std::max(1, options_.bodyGraceMs));
    double perWindow = rate * static_cast<double>(window_.count()) / 1000.0;
    double declared = static_cast<double>(parser_->content_length().value_or(options_.maxBody));
    need_ = static_cast<size_t>(std::max(1.0, std::min(perWindow, declared)));
    FeedBody();
  }

  // Parses what is buffered; true when that ended the body (OnBody has been called).
  bool ParseBuffered() {
    auto data = buffer_.cdata();
    BodyProgress fed = hqserver::FeedBody(
        *parser_, std::string_view(static_cast<const char*>(data.data()), data.size()), options_.maxHeaderBytes);
    buffer_.consume(fed.used);
    if (fed.error) {
      OnBody(fed.error);
      return true;
    }
    if (parser_->is_done()) {
      OnBody({});
      return true;
    }
    return false;
  }

  void FeedBody() {
    if (ParseBuffered()) return;
    // What stays unparsed is shorter than the header limit (else FeedBody refused it), and
    // nothing more is read than would fill it: a trailer cannot pile up in memory.
    size_t room = options_.maxHeaderBytes - std::min(options_.maxHeaderBytes, buffer_.size());
    size_t want = std::max<size_t>(1, std::min<size_t>(room, 64 * 1024));
    stream_.expires_at(BodyDeadline());
    stream_.async_read_some(buffer_.prepare(want), [self = shared_from_this()](beast::error_code ec, size_t n) {
      self->buffer_.commit(n);
      if (n > 0) self->Received(n);
      if (ec == net::error::eof) {
        if (self->buffer_.size() > 0) {
          // Whatever arrived before the end is parsed first.
          self->FeedBodyThenEnd();
          return;
        }
        beast::error_code end;
        self->parser_->put_eof(end);
        return self->OnBody(end ? end : http::error::partial_message);
      }
      if (ec) return self->OnBody(ec);
      self->FeedBody();
    });
  }

  void FeedBodyThenEnd() {
    if (!ParseBuffered()) OnBody(http::error::partial_message);
  }

  void Received(size_t n) {
    received_ += n;
    TimePoint now = std::chrono::steady_clock::now();
    // A sample per sixteenth of the window keeps the history short however the bytes come.
    if (progress_.size() > 1 && now - progress_.back().first < window_ / 16) {
      progress_.back().second = received_;
    } else {
      progress_.emplace_back(now, received_);
    }
    while (progress_.size() > 2 && progress_[1].first <= now - window_) progress_.pop_front();
  }

  // When the body falls below the minimum rate if nothing more arrives: one window after the
  // earliest moment from which fewer than `need_` bytes have come.
  TimePoint BodyDeadline() const {
    size_t floor = received_ >= need_ ? received_ - need_ : 0;
    for (const auto& [at, total] : progress_) {
      if (total > floor || (received_ < need_ && total == 0)) return at + window_;
    }
    return progress_.back().first + window_;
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
        Owed& owed = self->owed_;
        Handback& handback = self->handback_;
        handback.Push(std::move(self), std::move(reply), version, keepAlive);
        owed.Settle();
      };
    }
    bool handedOver = false;
    try {
      auto quick = router_.AnswerWithoutBlocking(*request, operation_, std::move(later), peer_);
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
        res = self->router_.Answer(*request, self->operation_, self->peer_);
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
    RequestRouter::AllowOrigin(res, corsOrigin_);
    router_.Log(method, target, res, start_);
    // One answer is written at a time: the connection holds it, and its room is reused.
    response_ = std::move(res);
    stream_.expires_after(kWriteTimeout);
    http::async_write(stream_, response_, [self = shared_from_this(), unreadBody](beast::error_code ec, size_t) {
      if (ec) return self->Close();
      if (!self->response_.keep_alive()) return unreadBody ? self->Drain() : self->Close();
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
    Waiting(false);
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
  ConnectionTable& table_;
  ConnectionTable::IdleShard& idle_;
  std::string addressKey_;  // "" when not counted (a trusted proxy)
  Handback& handback_;
  HttpResponse response_;  // the answer being written
  bool waiting_ = false;  // this connection's own view, on its thread
  bool listed_ = false;   // on the idle list; under the list's lock
  ConnectionTable::Idle::iterator idleAt_;
  beast::flat_buffer buffer_;
  std::optional<HttpParser> parser_;
  std::string peer_;
  std::string method_, target_;
  std::string_view operation_;
  std::string corsOrigin_;  // the request's allowed Origin, for each of its answers
  TimePoint start_ = std::chrono::steady_clock::now();
  bool first_ = true;
  // The body's arrival: (time, bytes so far), oldest first, about one window of it.
  std::deque<std::pair<TimePoint, size_t>> progress_;
  size_t received_ = 0;
  size_t need_ = 1;
  milliseconds window_{5000};
  std::vector<char> drainBuffer_;
  size_t drained_ = 0;
  TimePoint drainDeadline_;
};

void Handback::Drain() {
  draining_.clear();  // what a throwing answer left: those connections close
  {
    std::lock_guard lock(mutex_);
    draining_.swap(pending_);
  }
  for (Item& item : draining_) item.connection->AnswerLater(item.reply, item.version, item.keepAlive);
  draining_.clear();
}

}  // namespace

std::shared_ptr<Connection> ConnectionTable::TakeOldestIdle() {
  for (int attempt = 0; attempt < 4; ++attempt) {
    IdleShard* best = nullptr;
    std::chrono::steady_clock::time_point since{};
    for (auto& s : shards_) {
      std::lock_guard lock(s->mutex);
      if (!s->list.empty() && (!best || s->list.front().first < since)) {
        best = s.get();
        since = s->list.front().first;
      }
    }
    if (!best) return nullptr;
    std::lock_guard lock(best->mutex);
    for (auto& entry : best->list) {
      auto c = entry.second.lock();
      if (!c) continue;  // going away: it takes itself off the list
      c->Unlist();
      return c;
    }
  }
  return nullptr;
}

bool HttpServer::Impl::CloseOldestIdle() {
  auto c = table.TakeOldestIdle();
  if (!c) return false;
  c->CloseIfIdle();
  return true;
}

void HttpServer::Impl::OnAccepted(tcp::socket socket, size_t io) {
  beast::error_code ec;
  auto remote = socket.remote_endpoint(ec);
  if (ec) return;
  std::string peer = remote.address().to_string();
  const auto& trusted = options.trustedProxies;
  bool proxy = std::find(trusted.begin(), trusted.end(), peer) != trusted.end();
  std::string key = proxy ? std::string() : AddressKey(remote.address());
  if (!proxy && !table.Admit(key, options.maxConnectionsPerAddress)) {
    socket.close(ec);  // the address has its share: refused at once
    return;
  }
  // A full server lets the connection go that has waited longest for a request; with none
  // waiting, the new one is refused at once.
  if (open.load() >= options.maxConnections && !CloseOldestIdle()) {
    if (!proxy) table.Leave(key);
    socket.close(ec);
    return;
  }
  std::make_shared<Connection>(std::move(socket), options, router, *workers, open, owed, table, io, std::move(key),
                               *handbacks[io])
      ->Start();
}

void HttpServer::Impl::Accept() {
  size_t io = nextIo;
  net::io_context& target = *ios[io];
  acceptor->async_accept(target, [this, io](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor->is_open()) return;
    if (ec == net::error::no_descriptors || ec.value() == ENFILE) {
      // Out of descriptors the listening socket stays readable: trying again at once would spin.
      // Free one, wait a little (longer while it lasts), and try again.
      CloseOldestIdle();
      acceptBackoff = std::min(milliseconds(1000), std::max(milliseconds(10), acceptBackoff * 2));
      acceptRetry->expires_after(acceptBackoff);
      acceptRetry->async_wait([this](beast::error_code wait) {
        if (!wait && acceptor->is_open()) Accept();
      });
      return;
    }
    acceptBackoff = milliseconds(0);
    if (!ec) OnAccepted(std::move(socket), io);
    nextIo = (io + 1) % ios.size();
    Accept();
  });
}

HttpServer::HttpServer(Service& service, HttpOptions options)
    : impl_(std::make_unique<Impl>(service, std::move(options))) {}

HttpServer::~HttpServer() { Stop(); }

size_t HttpServer::OpenConnections() const { return impl_->open.load(); }
size_t HttpServer::IdleConnections() const { return impl_->table.IdleCount(); }

int HttpServer::Start() {
  Impl& s = *impl_;
  if (s.running) throw std::logic_error("the server is already running");
  int ioThreads = s.options.ioThreads > 0 ? s.options.ioThreads : UsableCores();
  for (int i = 0; i < ioThreads; ++i) {
    s.ios.push_back(std::make_unique<net::io_context>(1));
    s.guards.push_back(net::make_work_guard(*s.ios.back()));
    s.handbacks.push_back(std::make_unique<Handback>(*s.ios.back()));
  }
  s.table.Resize(s.ios.size());
  s.workers = std::make_unique<net::thread_pool>(static_cast<size_t>(std::max(1, s.options.threads)));
  // Every connection is a descriptor: past the process's limit accepting fails, so the limit
  // of connections leaves room below it for the store and the log.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    constexpr size_t kReserve = 64;
    size_t fit = files.rlim_cur > kReserve * 2 ? static_cast<size_t>(files.rlim_cur) - kReserve : kReserve;
    if (s.options.maxConnections > fit) {
      std::fprintf(stderr, "hq-server: at most %zu connections: the limit of open files is %llu\n", fit,
                   static_cast<unsigned long long>(files.rlim_cur));
      s.options.maxConnections = fit;
    }
  }
  beast::error_code ec;
  auto address = net::ip::make_address(s.options.address, ec);
  if (ec) throw std::runtime_error("cannot listen on " + s.options.address + ": not an address");
  tcp::endpoint endpoint(address, static_cast<unsigned short>(s.options.port));
  s.acceptor = std::make_unique<tcp::acceptor>(*s.ios[0]);
  s.acceptRetry = std::make_unique<net::steady_timer>(*s.ios[0]);
  s.acceptBackoff = milliseconds(0);
  s.acceptor->open(endpoint.protocol(), ec);
  if (!ec) s.acceptor->set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) s.acceptor->bind(endpoint, ec);
  if (!ec) s.acceptor->listen(4096, ec);
  if (ec) throw std::runtime_error("cannot listen on " + s.options.address + ":" + std::to_string(s.options.port) +
                                   ": " + ec.message());
  int port = s.acceptor->local_endpoint().port();
  s.Accept();
  for (int i = 0; i < ioThreads; ++i) {
    s.ioThreads.emplace_back([&s, i] {
      // A fault in one handler costs its connection, never the thread that serves the others.
      for (;;) {
        try {
          s.ios[i]->run();
          return;
        } catch (const std::exception& e) {
          std::fprintf(stderr, "hq-server: a connection failed: %s\n", e.what());
        } catch (...) {
          std::fprintf(stderr, "hq-server: a connection failed\n");
        }
      }
    });
  }
  s.running = true;
  return port;
}

void HttpServer::Stop() {
  if (!impl_ || !impl_->running) return;
  Impl& s = *impl_;
  net::post(s.acceptor->get_executor(), [&s] {
    beast::error_code ec;
    s.acceptor->close(ec);
    s.acceptRetry->cancel();
  });
  // The store's answers still owed are posted to the I/O contexts, which must outlive them.
  s.owed.CloseAndWait();
  for (auto& io : s.ios) io->stop();
  for (auto& t : s.ioThreads) t.join();
  s.ioThreads.clear();
  for (auto& h : s.handbacks) h->Clear();
  // Operations under way finish (their answers go nowhere); connections waiting for one are
  // released with the pool, while the I/O context that owns their sockets still exists.
  s.workers->stop();
  s.workers->join();
  s.workers.reset();
  s.acceptRetry.reset();
  s.acceptor.reset();
  s.guards.clear();
  s.ios.clear();
  s.handbacks.clear();
  s.nextIo = 0;
  s.owed.Reopen();  // for a later Start
  s.running = false;
}

}  // namespace hqserver
