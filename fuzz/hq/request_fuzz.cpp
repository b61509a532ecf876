// The whole request path, bytes in and answers out: framing, limits, routing, the form, the
// operations and the store (a SQLite file). The first byte picks how the rest is used:
//   0..3    raw bytes on a connection (pipelined requests, broken framing, limits);
//   4..13   a well-framed POST with valid credentials to the operation the second byte picks,
//           the rest its form fields, so the operations' parsers and store writes see anything;
//   14, 15  the JSON field parsers alone, for speed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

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

struct World {
  std::string folder;
  std::unique_ptr<Store> store;
  std::unique_ptr<Service> service;
  std::unique_ptr<RequestRouter> router;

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
    ho.maxBody = 16 * 1024;
    router = std::make_unique<RequestRouter>(*service, ho);
    router->ServeBytes(Request("/initialize",
                               "platform=2&environment=3&deviceId=fuzz&userAge=0&lang=&deviceModel=m&deviceOs=o"
                               "&clientVersion=1"),
                       "127.0.0.1");
  }
  ~World() {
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
  } else if (mode < 14) {
    const auto& ops = Service::Operations();
    std::string_view op = ops[data[1] % ops.size()];
    (void)w.router->ServeBytes(Request(op, rest), "127.0.0.1");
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
