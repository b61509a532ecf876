#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "server/core/clock.h"
#include "server/core/plain_http.h"

namespace hqserver {

struct HttpOptions {
  std::string address = "127.0.0.1";
  int port = 8787;               // 0 picks a free port
  std::string basePath = "/hq";  // "" or "/something" without a trailing slash
  int ioThreads = 0;             // 0: one per core
  int threads = 64;              // store work: a request waiting on a commit holds one
  size_t maxConnections = 10000;   // capped at start to what the descriptor limit allows
  // Connections one address may hold (trusted proxies are not counted): one client cannot take
  // the whole server. 0: no share.
  size_t maxConnectionsPerAddress = 1000;
  size_t maxBody = 256 * 1024;
  size_t maxHeaderBytes = 8 * 1024;
  size_t maxHeaderFields = 64;
  int headerTimeoutMs = 5000;      // from the first byte of a request to the end of its header
  int keepAliveMs = 5000;          // idle time between requests on one connection
  // A body must keep up the minimum rate over every window of this length (or end within it).
  int bodyGraceMs = 5000;
  double minBodyBytesPerSecond = 1024;
  double addressRatePerSecond = 100;  // 0 switches the per-address limit off
  double addressBurst = 200;
  // Peers whose X-Forwarded-For names the client (a load balancer). Exact addresses.
  std::vector<std::string> trustedProxies;
  // Origins ("https://game.example", "http://192.168.1.20:8765") whose pages may read the
  // operations' answers: a browser build served from elsewhere. Exact matches only, never a
  // wildcard, and no credentials are allowed with them. Empty: no CORS headers at all.
  std::vector<std::string> corsOrigins;
  FILE* accessLog = stderr;  // null for none
  // Paths served beside the operations (the dashboard), checked before them.
  std::vector<ExtraRoute> extraRoutes;
  Clock clock = SystemNowMs;
};

}  // namespace hqserver
