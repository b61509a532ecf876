#pragma once

#include <memory>

#include "server/http/http_options.h"
#include "server/ops/service.h"

namespace hqserver {

// The HTTP front of the service: a fixed set of I/O threads serving any number of connections
// (up to a limit), keep-alive and pipelined requests answered in order, and the operations run
// on a pool of their own so a slow commit never holds up another connection.
class HttpServer {
 public:
  HttpServer(Service& service, HttpOptions options);
  ~HttpServer();

  // Binds and starts serving on threads of its own; returns the bound port.
  int Start();
  void Stop();

  // Connections open right now.
  size_t OpenConnections() const;
  // Of those, the ones waiting for a request.
  size_t IdleConnections() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hqserver
