#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "server/core/clock.h"
#include "server/core/plain_http.h"
#include "server/store/store.h"

namespace hqserver {

class Readouts;

struct DashboardOptions {
  std::string token;          // what `Authorization: Bearer` must carry
  std::string webRoot;        // the folder of the pages and static files
  bool secureCookie = false;  // the server is reached over TLS (through a proxy)
  int64_t maxAgeMs = 60000;   // how old a figure may be when answered
  bool warmUp = false;        // compute every read-out at start, behind the scenes
  // Where a sign-out is written (the store the dashboard reads cannot write): every server on
  // the store then refuses the sessions begun before it. Null: this server alone knows it.
  Store* signOutStore = nullptr;
  int64_t signOutCacheMs = 2000;  // how soon another server's sign-out is seen
  Clock clock = SystemNowMs;
};

// The token in `path`: the first line, 16 to 512 printable characters without blanks. The file
// must be the owner's alone (no access for group or others), else it is refused.
std::optional<std::string> ReadTokenFile(const std::string& path, std::string* error);

// The dashboard folder beside the executable, or the build's, or nothing.
std::string DefaultDashboardWebRoot();

// The read-only live-ops dashboard under "/dashboard": pages, static files and the JSON
// endpoints under "/dashboard/api/". Every answer but the sign-in form and the static files
// needs the token, as a bearer token or as the cookie the sign-in sets. The store it is given
// should be opened read-only; nothing here writes.
class Dashboard {
 public:
  static constexpr const char* kPrefix = "/dashboard";

  Dashboard(Store& store, DashboardOptions options);
  ~Dashboard();

  PlainResponse Handle(const PlainRequest& request);

  Readouts& Figures() { return *readouts_; }

 private:
  bool Authorized(const PlainRequest& request) const;
  // The last sign-out's time, read from the store now and then.
  int64_t SignedOutMs() const;
  PlainResponse SignOut(const PlainRequest& request);
  // The session cookie's value: its expiry and a MAC of it under the token, which itself never
  // sits in a browser.
  std::string SessionCookie(int64_t expiryMs) const;
  PlainResponse SignIn(const PlainRequest& request);
  PlainResponse Api(const PlainRequest& request, std::string_view path, std::string_view query);
  PlainResponse Page(const PlainRequest& request, std::string_view path);
  PlainResponse StaticFile(const PlainRequest& request, std::string_view relative);

  DashboardOptions options_;
  Store& store_;
  std::string tokenDigest_;
  mutable std::mutex signOutMutex_;
  mutable int64_t signedOutMs_ = 0;
  mutable std::optional<int64_t> signOutReadMs_;   // of the token, so every comparison has one length
  std::filesystem::path root_;
  std::unique_ptr<Readouts> readouts_;
};

// The path below the web root that a static request names, or nothing: only letters, digits,
// '-', '_', '.' and '/', no empty, "." or ".." segment and no segment starting with a dot.
std::optional<std::string> SafeRelativePath(std::string_view path);
// The file under `root` (canonical) that `relative` names, when it is a regular file whose real
// path, symbolic links resolved, stays inside `root`.
std::optional<std::filesystem::path> ResolveInside(const std::filesystem::path& root, const std::string& relative);

}  // namespace hqserver
