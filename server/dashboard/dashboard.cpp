/*
 * Serves the dashboard under its path prefix: sign-in and sign-out, static files, HTML pages and a
 * JSON API over the read-outs. Handle is the entry point; it routes by path and method, and asks
 * Authorized before it reaches Api or Page. A visitor proves access with the token as a Bearer
 * header or with a cookie that SignIn issues and SessionCookie computes. Sessions are not stored:
 * the cookie carries its own expiry and MAC, and the one shared state, the time of the last
 * sign-out under signOutMutex_, ends all sessions begun up to then.
 */
#include "server/dashboard/dashboard.h"

#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#include "server/core/form.h"
#include "server/core/secret.h"
#include "server/dashboard/readouts.h"
#include "server/store/db.h"

namespace hqserver {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCookieName = "hq_dashboard";
constexpr int kCookieSeconds = 12 * 3600;
constexpr uintmax_t kMaxStaticBytes = 8 << 20;

// Scripts and styles load from the dashboard's own origin only, so an inline script or style added
// to a page would be blocked by the browser.
const char* kSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
    "form-action 'self'; frame-ancestors 'none'; base-uri 'none'";

// The other response builders go through here, so the security headers are on errors and redirects
// as well.
PlainResponse Make(int status, std::string type, std::string body) {
  PlainResponse r;
  r.status = status;
  r.headers = {{"Content-Type", std::move(type)},
               {"Content-Security-Policy", kSecurityPolicy},
               {"X-Content-Type-Options", "nosniff"},
               {"X-Frame-Options", "DENY"},
               {"Referrer-Policy", "same-origin"}};
  r.body = std::move(body);
  return r;
}

PlainResponse Json(int status, std::string body) {
  PlainResponse r = Make(status, "application/json", std::move(body));
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

std::string ErrorJson(std::string_view message) {
  std::string out = "{\"error\":\"";
  for (char c : message) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"}";
}

PlainResponse JsonError(int status, std::string_view message) { return Json(status, ErrorJson(message)); }

// The message goes into the markup as it stands, so callers pass fixed text and not parts of the
// request.
PlainResponse HtmlError(int status, std::string_view message) {
  PlainResponse r = Make(status, "text/html; charset=utf-8",
                         "<!doctype html><meta charset=\"utf-8\"><title>HQ dashboard</title>"
                         "<link rel=\"stylesheet\" href=\"/dashboard/static/app.css\"><main><p>" +
                             std::string(message) + "</p><p><a href=\"/dashboard/\">Games</a></p></main>");
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

// The form serves a plain visit (200), a page asked for without a session (401) and a refused
// token (401 with the error line).
PlainResponse SignInForm(int status, bool wrong) {
  std::string body =
      "<!doctype html><html lang=\"en\"><meta charset=\"utf-8\"><title>HQ dashboard: sign in</title>"
      "<meta name=\"viewport\" content=\"width=device-width\">"
      "<link rel=\"stylesheet\" href=\"/dashboard/static/app.css\">"
      "<main class=\"signin\"><h1>HQ dashboard</h1>";
  if (wrong) body += "<p class=\"error\" id=\"signin-error\">That token is not the dashboard's.</p>";
  body +=
      "<form method=\"post\" action=\"/dashboard/login\"><label>Token <input type=\"password\" name=\"token\" "
      "id=\"token\" autocomplete=\"current-password\" required></label> <button type=\"submit\">Sign in</button>"
      "</form></main></html>";
  PlainResponse r = Make(status, "text/html; charset=utf-8", body);
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

// A 303 makes the browser follow a POST with a GET, so reloading the next page does not send the
// form again.
PlainResponse Redirect(int status, std::string location) {
  PlainResponse r = Make(status, "text/plain; charset=utf-8", "");
  r.headers.emplace_back("Location", std::move(location));
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts matter: tolower is undefined for negative values, which a plain char above 0x7f
    // can have.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The value of cookie `name` in any of the request's Cookie headers.
std::string CookieOf(const PlainRequest& req, std::string_view name) {
  for (const auto& [k, v] : req.headers) {
    if (!EqualsNoCase(k, "Cookie")) continue;
    std::string_view rest(v);
    // Takes one "name=value" part per round. With "a=1; hq_dashboard=9.ab" the first part does not
    // match, and the second, trimmed of its blank, gives "9.ab". Without a further semicolon the
    // part runs to the end and rest becomes empty, which ends the loop. The first match wins.
    while (!rest.empty()) {
      size_t semi = rest.find(';');
      std::string_view part = TrimBlanks(rest.substr(0, semi));
      rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
      size_t eq = part.find('=');
      if (eq != std::string_view::npos && part.substr(0, eq) == name) return std::string(part.substr(eq + 1));
    }
  }
  return {};
}

// A positive game id of at most 18 digits.
std::optional<int64_t> GameId(std::string_view text) {
  // 18 digits stay below the int64_t maximum, which has 19, so the number cannot overflow. The
  // digit check also refuses signs and blanks; zero is refused after parsing.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  auto id = ParseInt(text);
  if (!id || *id <= 0) return std::nullopt;
  return id;
}

// This doubles as the list of what may be served: StaticFile answers 404 for a file whose
// extension is not here.
const std::map<std::string, std::string>& ContentTypes() {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},   {".json", "application/json"},
      {".png", "image/png"},                 {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},              {".txt", "text/plain; charset=utf-8"},
  };
  return types;
}

std::optional<std::string> ReadWhole(const fs::path& path) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  // Files above 8 MiB are refused before they are read into memory.
  if (ec || size > kMaxStaticBytes) return std::nullopt;
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace

std::optional<std::string> ReadTokenFile(const std::string& path, std::string* error) {
  // stat follows symbolic links, so type and mode are those of the file the path leads to.
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = "the dashboard token file " + path + " cannot be read";
    return std::nullopt;
  }
  // 077 covers every permission bit of group and others: mode 0640 leaves 040 and is refused,
  // while 0600 leaves 0.
  if ((st.st_mode & 077) != 0) {
    *error = "the dashboard token file " + path + " must be readable by its owner only (chmod 600 " + path + ")";
    return std::nullopt;
  }
  std::ifstream f(path, std::ios::binary);
  std::string token;
  // getline also fails on an empty file, which is then reported as unreadable. Lines after the
  // first are ignored.
  if (!f || !std::getline(f, token)) {
    *error = "the dashboard token file " + path + " cannot be read";
    return std::nullopt;
  }
  while (!token.empty() && (token.back() == '\r' || token.back() == ' ')) token.pop_back();
  bool printable = true;
  // Accepts 0x21 to 0x7e, which leaves out blanks, control characters and bytes beyond ASCII.
  for (unsigned char c : token) printable = printable && c > 0x20 && c < 0x7f;
  if (token.size() < 16 || token.size() > 512 || !printable) {
    *error = "the dashboard token must be 16 to 512 printable characters without blanks on the first line of " + path;
    return std::nullopt;
  }
  return token;
}

// Looks beside the running executable first, then in the share folder of its install prefix, then
// in the folder set at build time, if one is. The first that holds an index.html wins; if none
// does, the result is empty.
std::string DefaultDashboardWebRoot() {
  std::vector<fs::path> candidates;
  std::error_code ec;
  // If the link cannot be read, the two candidates that depend on it are left out.
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    candidates.push_back(exe.parent_path() / "dashboard-web");
    candidates.push_back(exe.parent_path().parent_path() / "share" / "deephaul" / "dashboard-web");
  }
#ifdef DH_DASHBOARD_WEB_DIR
  candidates.push_back(DH_DASHBOARD_WEB_DIR);
#endif
  for (const auto& dir : candidates) {
    if (fs::is_regular_file(dir / "index.html", ec)) return dir.string();
  }
  return {};
}

// Checks the text of a path without touching the disk. "vendor/a.js" passes; "/a", "a//b" and "a/"
// fail on an empty segment, and "../a" on its leading dot. A percent sign is refused too, so
// encoded characters do not get through.
std::optional<std::string> SafeRelativePath(std::string_view path) {
  if (path.empty() || path.size() > 256) return std::nullopt;
  std::string_view rest = path;
  while (true) {
    size_t slash = rest.find('/');
    std::string_view seg = rest.substr(0, slash);
    if (seg.empty() || seg.front() == '.') return std::nullopt;  // also "." and ".."
    for (char c : seg) {
      bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '_' || c == '.';
      if (!ok) return std::nullopt;
    }
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  return std::string(path);
}

// Catches what the text check cannot: a symbolic link that leads out of the root. root must
// already be canonical, as the constructor makes it, because it is compared with a resolved path.
std::optional<fs::path> ResolveInside(const fs::path& root, const std::string& relative) {
  std::error_code ec;
  fs::path real = fs::canonical(root / relative, ec);
  if (ec) return std::nullopt;
  // Compares whole path components, not characters: with the root /srv/web, the file
  // /srv/web2/a.js differs at the second name and is refused, though its text begins the same.
  auto [r, p] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  if (r != root.end() || p == real.end()) return std::nullopt;  // not strictly below the root
  if (!fs::is_regular_file(real, ec)) return std::nullopt;
  return real;
}

Dashboard::Dashboard(Store& store, DashboardOptions options)
    : options_(std::move(options)),
      store_(store),
      tokenDigest_(Sha256Hex(options_.token)),
      readouts_(std::make_unique<Readouts>(store, options_.clock, options_.maxAgeMs)) {
  // With an empty token, a Bearer header holding nothing but blanks would match the digest.
  if (options_.token.empty()) throw std::invalid_argument("the dashboard needs a token");
  std::error_code ec;
  root_ = fs::canonical(options_.webRoot, ec);
  if (ec || !fs::is_directory(root_)) {
    throw std::runtime_error("the dashboard's web folder '" + options_.webRoot + "' does not exist");
  }
  if (options_.warmUp) readouts_->WarmUp();
}

// Destroying the unique_ptr needs the complete Readouts type, which readouts.h provides here.
Dashboard::~Dashboard() = default;

// A Bearer header decides alone: if its token is wrong, the cookie is not tried. Sign-outs do not
// affect Bearer requests.
bool Dashboard::Authorized(const PlainRequest& req) const {
  const std::string& auth = req.Header("Authorization");
  if (auth.size() > 7 && EqualsNoCase(std::string_view(auth).substr(0, 7), "Bearer ")) {
    std::string_view given = TrimBlanks(std::string_view(auth).substr(7));
    // Comparing digests gives both sides 64 digits, so the time does not tell the length of the
    // token.
    return EqualInConstantTime(Sha256Hex(given), tokenDigest_);
  }
  // "<expiry ms>.<mac>": a sign-in holds for kCookieSeconds on the server's clock, whatever the
  // browser keeps.
  std::string cookie = CookieOf(req, kCookieName);
  size_t dot = cookie.find('.');
  // Without the cookie the text is empty and has no dot, so the request is refused here.
  if (dot == 0 || dot == std::string::npos || dot > 19) return false;
  int64_t expiry = 0;
  for (char c : std::string_view(cookie).substr(0, dot)) {
    if (c < '0' || c > '9') return false;
    expiry = expiry * 10 + (c - '0');
  }
  int64_t now = options_.clock();
  // A cookie issued now expires 43,200,000 ms from now, so a later expiry cannot come from SignIn
  // under the same clock.
  if (expiry <= now || expiry > now + kCookieSeconds * 1000LL) return false;
  // A session begun before the last sign-out is over, wherever its cookie was copied to.
  if (expiry - kCookieSeconds * 1000LL <= SignedOutMs()) return false;
  // Both sides are hex of one length: the comparison takes the same time whatever was sent.
  return EqualInConstantTime(Sha256Hex(cookie), Sha256Hex(SessionCookie(expiry)));
}

// Gives the time of the last known sign-out, read from the store at most once per signOutCacheMs
// while the store answers. A sign-out that another writer records there can therefore go unnoticed
// here for that long.
int64_t Dashboard::SignedOutMs() const {
  int64_t now = options_.clock();
  std::lock_guard lock(signOutMutex_);
  if (!signOutReadMs_ || now - *signOutReadMs_ >= options_.signOutCacheMs) {
    try {
      // Taking the larger value keeps the time from moving back when the store is behind memory.
      // If the read throws, signOutReadMs_ stays as it was, so the next call tries again.
      signedOutMs_ = std::max(signedOutMs_, store_.DashboardSignOut());
      signOutReadMs_ = now;
    } catch (const std::exception&) {
      // The store is away: the sign-outs known so far still hold.
    }
  }
  return signedOutMs_;
}

// The browser's cookie is cleared even for a visitor who is not signed in, but the shared sign-out
// time moves only for one who is.
PlainResponse Dashboard::SignOut(const PlainRequest& req) {
  PlainResponse r = Redirect(303, "/dashboard/login");
  r.headers.emplace_back("Set-Cookie", std::string(kCookieName) + "=; Path=/dashboard; HttpOnly; SameSite=Strict; Max-Age=0" +
                                           (options_.secureCookie ? "; Secure" : ""));
  // Only a signed-in visitor ends the sessions: anyone else's post would sign everybody out.
  if (!Authorized(req)) return r;
  int64_t now = options_.clock();
  // The store comes before memory. If it fails, the 503 returned is a new response without the
  // clearing cookie, so the visitor stays signed in and can retry.
  if (options_.signOutStore) {
    try {
      options_.signOutStore->SetDashboardSignOut(now);
    } catch (const std::exception&) {
      return HtmlError(503, "The store is unavailable, so the sign-out could not be recorded; retry.");
    }
  }
  std::lock_guard lock(signOutMutex_);
  // Makes the sign-out count in this process at once, without waiting for the next store read.
  signedOutMs_ = std::max(signedOutMs_, now);
  return r;
}

// The expiry is part of the text under the MAC, so changing it in the cookie breaks the match. The
// token is the key, so a new token ends all sessions. Authorized rebuilds this value to compare,
// so both uses must keep one format.
std::string Dashboard::SessionCookie(int64_t expiryMs) const {
  std::string expiry = std::to_string(expiryMs);
  return expiry + "." + HmacHex(options_.token, "hq-dashboard-session\n" + expiry);
}

PlainResponse Dashboard::SignIn(const PlainRequest& req) {
  // The form only sets a cookie; a sign-in posted from another site is refused all the same.
  const std::string& origin = req.Header("Origin");
  const std::string& host = req.Header("Host");
  // Both schemes are accepted for the request's own host. A request without an Origin header
  // passes on to the token check.
  if (!origin.empty() && origin != "http://" + host && origin != "https://" + host) {
    return HtmlError(403, "Sign in from the dashboard's own page.");
  }
  std::string error;
  auto form = Form::Parse(req.body, &error);
  // A body that does not parse and a form without the field end in the same 401 as a wrong token.
  const std::string* token = form ? form->Find("token") : nullptr;
  if (!token || !EqualInConstantTime(Sha256Hex(*token), tokenDigest_)) return SignInForm(401, true);
  PlainResponse r = Redirect(303, "/dashboard/");
  // The expiry inside the cookie and Max-Age cover the same 12 hours, but the server relies on the
  // first alone.
  std::string cookie = std::string(kCookieName) + "=" + SessionCookie(options_.clock() + kCookieSeconds * 1000LL) +
                       "; Path=/dashboard; HttpOnly; SameSite=Strict; Max-Age=" + std::to_string(kCookieSeconds);
  if (options_.secureCookie) cookie += "; Secure";
  r.headers.emplace_back("Set-Cookie", cookie);
  return r;
}

// The order of the checks matters. Sign-in and sign-out come first because they accept POST and
// must work without a session; all other paths are read-only.
PlainResponse Dashboard::Handle(const PlainRequest& req) {
  std::string_view target(req.target);
  size_t q = target.find('?');
  std::string_view path = target.substr(0, q);
  std::string_view query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
  std::string_view prefix(kPrefix);
  if (path.substr(0, prefix.size()) != prefix) return JsonError(404, "unknown path");
  std::string_view rest = path.substr(prefix.size());
  bool read = req.method == "GET" || req.method == "HEAD";
  // Decides the form of later errors: JSON for API paths, HTML for the rest.
  bool api = rest.rfind("/api/", 0) == 0 || rest == "/api";

  if (rest == "/login" || rest == "/logout") {
    if (req.method == "POST") {
      if (rest == "/login") return SignIn(req);
      return SignOut(req);
    }
    if (read && rest == "/login") return SignInForm(200, false);
    PlainResponse r = JsonError(405, "method not allowed");
    r.headers.emplace_back("Allow", rest == "/login" ? "GET, POST" : "POST");
    return r;
  }
  if (!read) {
    PlainResponse r = api ? JsonError(405, "method not allowed") : HtmlError(405, "Method not allowed.");
    r.headers.emplace_back("Allow", "GET, HEAD");
    return r;
  }
  // Static files come before the authorization check because the sign-in form needs its style
  // sheet.
  if (rest.rfind("/static/", 0) == 0) return StaticFile(req, rest.substr(8));
  if (!Authorized(req)) {
    PlainResponse r = api ? JsonError(401, "a valid dashboard token is needed") : SignInForm(401, false);
    r.headers.emplace_back("WWW-Authenticate", "Bearer realm=\"hq-dashboard\"");
    return r;
  }
  // A store failure in a read-out becomes a 503 in the form the caller expects.
  try {
    if (api) return Api(req, rest.substr(4), query);
    return Page(req, rest);
  } catch (const StoreUnavailable&) {
    return api ? JsonError(503, "the store is unavailable, retry later")
               : HtmlError(503, "The store is unavailable; retry later.");
  }
}

PlainResponse Dashboard::Api(const PlainRequest&, std::string_view path, std::string_view query) {
  // path: "/games" or "/games/<id>/<read-out>"
  if (path == "/games") return Json(200, readouts_->Games());
  if (path.rfind("/games/", 0) != 0) return JsonError(404, "unknown path");
  std::string_view rest = path.substr(7);
  size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return JsonError(404, "unknown path");
  auto id = GameId(rest.substr(0, slash));
  if (!id) return JsonError(400, "the game id must be a positive number");
  std::string_view kind = rest.substr(slash + 1);
  std::string error;
  auto form = Form::Parse(query, &error);
  if (!form) return JsonError(400, "malformed query: " + error);
  // A missing field reads as an empty string, just like one sent blank.
  auto field = [&](const char* name) {
    const std::string* v = form->Find(name);
    return v ? *v : std::string();
  };
  std::optional<std::string> body;
  // Returns a response only when the slice is refused. On success it fills body and returns
  // nullopt, so the caller carries on.
  auto sliced = [&](const std::string& name) -> std::optional<PlainResponse> {
    auto slice = ParseSlice(field("from"), field("to"), field("platform"), field("version"), &error);
    if (!slice) return JsonError(400, error);
    body = readouts_->Sliced(name, *id, *slice);
    return std::nullopt;
  };
  if (kind == "funnel" || kind == "days" || kind == "retention" || kind == "campaigns" || kind == "ab-groups") {
    // The path says "ab-groups" where the read-out is named "ab"; the other kinds use one name for
    // both.
    if (auto refused = sliced(kind == "ab-groups" ? "ab" : std::string(kind))) return *refused;
  } else if (kind == "sessions" || kind == "revenue") {
    auto range = ParseDayRange(field("from"), field("to"), &error);
    if (!range) return JsonError(400, error);
    body = kind == "sessions" ? readouts_->Sessions(*id, *range) : readouts_->Revenue(*id, *range);
  } else if (kind == "installs") {
    body = readouts_->Installs(*id);
  } else if (kind == "ab-tests") {
    body = readouts_->AbTests(*id);
  } else if (kind == "devices") {
    body = readouts_->Devices(*id);
  } else {
    return JsonError(404, "unknown path");
  }
  // The read-outs give no body for a game they do not know, so one check serves all kinds.
  if (!body) return JsonError(404, "unknown game");
  return Json(200, *body);
}

// Each game gets the same game.html; the id in the path is checked here but not written into the
// page.
PlainResponse Dashboard::Page(const PlainRequest& req, std::string_view path) {
  if (path.empty()) return Redirect(302, "/dashboard/");
  std::string file;
  if (path == "/") {
    file = "index.html";
  } else if (path.rfind("/games/", 0) == 0) {
    auto id = GameId(path.substr(7));
    if (!id) return HtmlError(400, "The game id must be a positive number.");
    if (!readouts_->GameExists(*id)) return HtmlError(404, "No such game.");
    file = "game.html";
  } else {
    return HtmlError(404, "No such page.");
  }
  PlainResponse r = StaticFile(req, file);
  // Pages are shells that fetch their figures; a shared cache has no business keeping them.
  for (auto& [k, v] : r.headers) {
    // StaticFile has already set this header, so its value is replaced; adding another would send
    // two.
    if (k == "Cache-Control") v = "no-store";
  }
  return r;
}

// Failures at every step, from a bad path to an unknown extension, give the same 404, so the
// answer does not tell which check refused.
PlainResponse Dashboard::StaticFile(const PlainRequest& req, std::string_view relative) {
  auto rel = SafeRelativePath(relative);
  if (!rel) return JsonError(404, "unknown path");
  auto file = ResolveInside(root_, *rel);
  if (!file) return JsonError(404, "unknown path");
  auto type = ContentTypes().find(file->extension().string());
  if (type == ContentTypes().end()) return JsonError(404, "unknown path");
  auto data = ReadWhole(*file);
  if (!data) return JsonError(404, "unknown path");
  // The tag is the first 32 hex digits of the content's digest, in the quotes HTTP requires, so it
  // changes with the content and not with the file time.
  std::string etag = "\"" + Sha256Hex(*data).substr(0, 32) + "\"";
  // Files under vendor/ may be cached for a day without asking. For others "no-cache" lets the
  // browser keep a copy but makes it ask again with the tag, which a 304 answers without a body.
  bool vendor = rel->rfind("vendor/", 0) == 0;
  std::string cache = vendor ? "public, max-age=86400" : "no-cache";
  // Only an exact match counts; a header that lists several tags gets the full file.
  if (req.Header("If-None-Match") == etag) {
    PlainResponse r = Make(304, type->second, "");
    r.headers.emplace_back("ETag", etag);
    r.headers.emplace_back("Cache-Control", cache);
    return r;
  }
  PlainResponse r = Make(200, type->second, std::move(*data));
  r.headers.emplace_back("ETag", etag);
  r.headers.emplace_back("Cache-Control", cache);
  return r;
}

}  // namespace hqserver
