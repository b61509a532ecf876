// The whole request path, bytes in and answers out: framing, limits, routing, the form, the
// operations and the store (a SQLite file). Whole requests are fed, bodies, chunks and
// trailers included, up to the largest input (1 MB in the suite). The first byte picks how the
// rest is used:
//   0..3    raw bytes on a connection (pipelined requests, broken framing, limits);
//   4..11   a well-framed POST with valid credentials to the operation the second byte picks,
//           the rest its form fields, so the operations' parsers and store writes see anything;
//   12, 13  a request built from parts that may each be repeated many times over (extra header
//           lines, the form, a chunk extension, a trailer field), chunked or not, once or
//           pipelined twice: long fields and long trailers without inputs of that length; 13
//           on a server whose header and body limits are raised to 1 MB, past what a single
//           field of the parser may hold;
//   14, 15  the JSON field parsers alone, for speed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/payloads.h"
#include "server/http/request_router.h"
#include "server/ops/service.h"
#include "server/store/store.h"

namespace {

using namespace hqserver;

std::string Request(std::string_view op, std::string_view fields) {
  std::string body = "clientApiVersion=1.2&secretKey=fuzz-secret&gameId=77&";
  body += fields;
  return "POST /hq" + std::string(op) + " HTTP/1.1\r\nHost: f\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

// Parts separated by 0xFF; the first byte of each says how often the rest is repeated
// (its square plus one), the whole bounded by `limit`.
std::vector<std::string> Parts(std::string_view rest, size_t limit) {
  std::vector<std::string> parts;
  size_t total = 0;
  while (parts.size() < 4) {
    size_t end = rest.find('\xff');
    std::string_view piece = rest.substr(0, end);
    std::string part;
    if (!piece.empty()) {
      size_t times = static_cast<size_t>(static_cast<uint8_t>(piece[0])) * static_cast<uint8_t>(piece[0]) + 1;
      piece.remove_prefix(1);
      while (times-- > 0 && !piece.empty() && total + part.size() + piece.size() <= limit) part += piece;
    }
    total += part.size();
    parts.push_back(std::move(part));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  parts.resize(4);
  return parts;
}

std::string Built(std::string_view op, uint8_t flags, std::string_view rest) {
  std::vector<std::string> p = Parts(rest, 1 << 20);
  std::string body = "clientApiVersion=1.2&secretKey=fuzz-secret&gameId=77&" + p[1];
  std::string head = "POST /hq" + std::string(op) + " HTTP/1.1\r\nHost: f\r\n" + p[0];
  std::string request;
  if (flags & 1) {
    char size[24];
    std::snprintf(size, sizeof size, "%zx", body.size());
    request = head + "Transfer-Encoding: chunked\r\n\r\n" + size + p[2] + "\r\n" + body + "\r\n0\r\n";
    if (flags & 2) request += "X-Trailer: " + p[3] + "\r\n";
    request += "\r\n";
  } else {
    request = head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }
  return flags & 4 ? request + request : request;
}

struct World {
  std::string folder;
  std::unique_ptr<Store> store;
  std::unique_ptr<Service> service;
  std::unique_ptr<RequestRouter> router;
  std::unique_ptr<RequestRouter> roomy;  // header and body limits of 1 MB

  World() {
    // A memory-backed folder when there is one: every answered write is a synced commit.
    std::string base =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    std::string tmpl = base + "/hq-fuzz-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    folder = tmpl;
    DatabaseOptions db;
    db.sqlitePath = folder + "/hq.sqlite";
    store = std::make_unique<Store>(OpenDatabase(db));
    GameRow g;
    g.id = 77;
    g.name = "fuzz";
    g.secret = HashSecret("fuzz-secret");
    g.abTests = R"([{"id":1,"groups":[{"id":1,"weight":1},{"id":2,"weight":1,"settings":{"x":1}}]}])";
    store->CreateGame(g, 1'700'000'000'000);
    ServiceOptions so;
    so.deviceRatePerSecond = 0;
    so.qualityMinReports = 1;
    service = std::make_unique<Service>(*store, so);
    HttpOptions ho;
    ho.addressRatePerSecond = 0;
    ho.accessLog = nullptr;
    router = std::make_unique<RequestRouter>(*service, ho);
    ho.maxHeaderBytes = 1 << 20;
    ho.maxBody = 1 << 20;
    roomy = std::make_unique<RequestRouter>(*service, ho);
    router->ServeBytes(Request("/initialize",
                               "platform=2&environment=3&deviceId=fuzz&userAge=0&lang=&deviceModel=m&deviceOs=o"
                               "&clientVersion=1"),
                       "127.0.0.1");
  }
  ~World() {
    roomy.reset();
    router.reset();
    service.reset();
    store.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

World& TheWorld() {
  static World world;  // one store for the whole run, removed at exit
  return world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  World& w = TheWorld();
  std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  uint8_t mode = data[0] % 16;
  std::string error;
  if (mode < 4) {
    (void)w.router->ServeBytes(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), "127.0.0.1");
  } else if (mode < 12) {
    const auto& ops = Service::Operations();
    std::string_view op = ops[data[1] % ops.size()];
    (void)w.router->ServeBytes(Request(op, rest), "127.0.0.1");
  } else if (mode < 14) {
    const auto& ops = Service::Operations();
    std::string_view op = ops[(data[1] >> 3) % ops.size()];
    RequestRouter& router = mode == 12 ? *w.router : *w.roomy;
    (void)router.ServeBytes(Built(op, data[1] & 7, rest), "127.0.0.1");
  } else {
    switch (data[1] % 7) {
      case 0: (void)ParseProgress(rest, &error); break;
      case 1: (void)ParseSessionData(rest, &error); break;
      case 2: (void)ParseConversionData(rest, &error); break;
      case 3: (void)ParseKeyList(rest, &error); break;
      case 4: (void)ParseGameSettings(rest, &error); break;
      case 5: (void)ParseAbTests(rest, &error); break;
      default: (void)ParseDecimal(rest); (void)ParseInt(rest); break;
    }
  }
  return 0;
}
