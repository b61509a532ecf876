#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "server/core/clock.h"
#include "server/ops/service.h"

namespace hqserver {

struct HttpOptions {
  std::string address = "127.0.0.1";
  int port = 8787;               // 0 picks a free port
  std::string basePath = "/hq";  // "" or "/something" without a trailing slash
  int threads = 64;              // each open keep-alive connection holds one
  size_t maxBody = 256 * 1024;
  double addressRatePerSecond = 100;  // 0 switches the per-address limit off
  double addressBurst = 200;
  int keepAliveSeconds = 5;
  FILE* accessLog = stderr;  // null for none
  Clock clock = SystemNowMs;
};

// The HTTP front of the service: routing, body limits, rate limits, the access log.
class HttpServer {
 public:
  HttpServer(Service& service, HttpOptions options);
  ~HttpServer();

  // Binds and starts serving on a thread of its own; returns the bound port.
  int Start();
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hqserver
