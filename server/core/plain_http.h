#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace hqserver {

// A request and its answer as plain values, for handlers that sit beside the operations (the
// dashboard) and need nothing of the HTTP library.
struct PlainRequest {
  std::string method;  // "GET", "HEAD", "POST", ...
  std::string target;  // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first header of that name (case-insensitive), or empty.
  const std::string& Header(std::string_view name) const {
    static const std::string kNone;
    for (const auto& [k, v] : headers) {
      if (k.size() != name.size()) continue;
      bool same = true;
      for (size_t i = 0; i < k.size() && same; ++i) {
        char a = k[i], b = name[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        same = a == b;
      }
      if (same) return v;
    }
    return kNone;
  }
};

struct PlainResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// Requests whose path is `prefix` or starts with `prefix` + "/" go to `handler`, on the
// operations' pool (never on an I/O thread), with a body of at most `maxBody` bytes.
struct ExtraRoute {
  std::string prefix;
  size_t maxBody = 8 * 1024;
  std::function<PlainResponse(const PlainRequest&)> handler;
};

}  // namespace hqserver
