// hq-server: the game-services backend. `serve` runs the HTTP service; `admin` and `report`
// work directly on the store, so there is no administration surface on the network.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/admin/admin.h"
#include "server/core/form.h"
#include "server/dashboard/dashboard.h"
#include "server/http/http_server.h"
#include "server/ops/service.h"
#include "server/store/store.h"

namespace {

using namespace hqserver;

// Goes to standard output when help is asked for and to standard error after a wrong command line.
// The defaults quoted here are plain text; those such as port 8787 or 64 threads are set where
// Serve and OpenStore read the options, so both places have to change together.
const char* kHelp = R"(usage: hq-server <command> [options]

commands:
  serve                 run the HTTP service
  admin <command> ...   manage games in the store (hq-server admin help)
  report funnel|sessions|installs --game ID
                        print the level funnel, sessions per day or installs by source

store (all commands):
  --data-dir DIR        folder of the default SQLite store (env HQ_DATA_DIR, default ./hq-data)
  --store FILE          SQLite file (env HQ_STORE, default DIR/hq.sqlite)
  --pg CONNINFO         use PostgreSQL with this libpq connection string (env HQ_PG); with
                        several hosts ("host=a,b port=5432,5432") the one that takes writes
  --pg-schema NAME      PostgreSQL schema (env HQ_PG_SCHEMA)
  --pool N              PostgreSQL connections (env HQ_POOL, default 16)
  --lanes N             PostgreSQL: threads committing progress in groups, 1/2/4/8/16 (env HQ_LANES,
                        default one per two connections; with several servers on one database, 2)
  --rollup-slot N       0-63: the dashboard's roll-up rows this server adds to, apart from the
                        other servers on one PostgreSQL so none waits for another's commit
                        (env HQ_ROLLUP_SLOT; default a random one, so give each server its own)

serve:
  --address ADDR        listen address (env HQ_ADDRESS, default 127.0.0.1)
  --port N              listen port (env HQ_PORT, default 8787, the game's default HQ address)
  --base-path PATH      prefix of the operation paths, "" or "/x" (env HQ_BASE_PATH, default /hq)
  --io-threads N        threads moving bytes (env HQ_IO_THREADS, default one per core)
  --threads N           threads running operations on the store (env HQ_THREADS, default 64)
  --max-connections N   open connections at most (env HQ_MAX_CONNECTIONS, default 10000; no
                        more than the limit of open files allows, with a warning)
  --max-connections-per-address N
                        connections one address may hold, 0 = no share; the trusted proxies
                        are not counted (env HQ_MAX_CONNECTIONS_PER_ADDRESS, default 1000)
  --max-body BYTES      largest request body (env HQ_MAX_BODY, default 262144)
  --max-header BYTES    largest request header (env HQ_MAX_HEADER, default 8192)
  --max-header-fields N header fields at most (env HQ_MAX_HEADER_FIELDS, default 64)
  --header-timeout S    seconds to receive a request's header (env HQ_HEADER_TIMEOUT, default 5)
  --keep-alive S        seconds an idle connection stays open (env HQ_KEEP_ALIVE, default 5)
  --min-body-rate B     bytes per second a body must keep up over every 5 s (env HQ_MIN_BODY_RATE, default 1024)
  --trusted-proxies A,B addresses of load balancers whose X-Forwarded-For names the client
                        (env HQ_TRUSTED_PROXIES, default none)
  --cors-origins A,B    origins whose pages may read the answers (a browser build served from
                        elsewhere: http://192.168.1.20:8765); exact, no wildcard (env HQ_CORS_ORIGINS,
                        default none: no CORS headers)
  --rate-address R      requests per second per address, 0 = off (env HQ_RATE_ADDRESS, default 100)
  --rate-device R       requests per second per device or player, 0 = off (env HQ_RATE_DEVICE, default 2)
  --quality-min-reports N
                        performance reports needed before a quality is suggested (default 5)
  --progress-key-days D days a progress batch's "progressKey" is remembered, so a resend within
                        them is not counted again (env HQ_PROGRESS_KEY_DAYS, default 7)
  --quota-receipts-per-minute N      (env HQ_QUOTA_RECEIPTS_PER_MINUTE, default 5)
  --quota-receipt-bytes-per-day N    (env HQ_QUOTA_RECEIPT_BYTES_PER_DAY, default 1048576)
  --quota-progress-keys-per-day N    (env HQ_QUOTA_PROGRESS_KEYS_PER_DAY, default 2000)
  --quota-progress-records-per-day N (env HQ_QUOTA_PROGRESS_RECORDS_PER_DAY, default 20000)
  --quota-session-records-per-day N  (env HQ_QUOTA_SESSION_RECORDS_PER_DAY, default 5000)
  --quota-performance-per-day N      (env HQ_QUOTA_PERFORMANCE_PER_DAY, default 200)
                        what one player (a performance report without a player: one address)
                        may store, per server, 0 = no bound; beyond it the answer is 429, code -1
                        with Retry-After, and nothing is stored
  --dev-game            on start, create the development game with the secret key of the
                        game's settings file ("hq_secret_key"; DH_SETTING_HQ_SECRET_KEY wins)
  --dev-settings FILE   that file (default: DH_SETTINGS, else $DH_ASSETS/settings.json, else the
                        assets beside the executable or of the build, else assets/settings.json)
  --dev-game-id N       its id when "hq_game_id" is not a number (env HQ_DEV_GAME_ID, default 1)
  --no-access-log       do not write access lines to standard error
  --dashboard-token-file FILE
                        serve the read-only dashboard under /dashboard, signed in with the token
                        on the first line of FILE (owner-only; env HQ_DASHBOARD_TOKEN_FILE)
  --dashboard-web DIR   the dashboard's static folder (default: beside the executable or the build's)
  --dashboard-secure-cookie
                        mark the dashboard's sign-in cookie Secure (the server is reached over TLS)
  --dashboard-pg CONNINFO
                        the dashboard reads from this PostgreSQL instead (a standby: its heavy
                        reads then never slow the writes; env HQ_DASHBOARD_PG)
  --dashboard-read-standby
                        the dashboard reads from a standby of the --pg hosts when one is up,
                        else from the primary (env HQ_DASHBOARD_READ_STANDBY=1)
  The store's folder and file are created readable by their owner only.
  --help
)";

// The command line after splitting. Names are kept without their dashes, and a flag that was given
// holds "1".
struct Options {
  std::map<std::string, std::string> values;
  // Arguments that are none of our options, in their original order and with their dashes.
  std::vector<std::string> rest;
  bool help = false;
  // When this is not empty, parsing stopped early and the other members are incomplete.
  std::string error;

  // The command line wins over the environment, which wins over the fallback. Only absence moves
  // on to the next source: "--pg=" gives an empty string even when HQ_PG is set, and a variable
  // set to nothing gives an empty string, not the fallback. A null env means the option has no
  // variable.
  std::string Get(const std::string& name, const char* env, const std::string& fallback) const {
    auto it = values.find(name);
    if (it != values.end()) return it->second;
    if (env != nullptr) {
      if (const char* v = std::getenv(env)) return v;
    }
    return fallback;
  }
  // Looks at the command line only, so a flag with an environment variable needs that checked
  // separately, as DashboardConnection does.
  bool Has(const std::string& name) const { return values.count(name) > 0; }
};

// Splits our own options from the arguments that belong to the subcommand.
Options Parse(int argc, char** argv, int from, const std::vector<std::string>& valued,
              const std::vector<std::string>& flags) {
  Options o;
  // The callers start at 2, past the program name and the command.
  for (int i = from; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      // Parsing goes on after a help option, so the caller still gets the remaining arguments and
      // any error.
      o.help = true;
      continue;
    }
    // A word without leading dashes gets an empty name, which is in neither list, so it ends up in
    // rest.
    std::string name = a.rfind("--", 0) == 0 ? a.substr(2) : std::string();
    std::string value;
    // Only the first equals sign splits: "--store=a=b" gives the name "store" and the value "a=b".
    size_t eq = name.find('=');
    bool inlineValue = eq != std::string::npos;
    if (inlineValue) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    if (std::find(flags.begin(), flags.end(), name) != flags.end()) {
      // A flag does not consume the next argument, which is then parsed on its own.
      o.values[name] = "1";
    } else if (std::find(valued.begin(), valued.end(), name) != valued.end()) {
      if (!inlineValue) {
        if (i + 1 >= argc) {
          o.error = "option --";
          o.error += name;
          o.error += " needs a value";
          return o;
        }
        // The next argument is taken whatever it looks like, even when it starts with dashes.
        value = argv[++i];
      }
      o.values[name] = value;
    } else {
      // Unknown options are kept and not refused, so a subcommand can read its own: "report funnel
      // --game 3" leaves "funnel", "--game" and "3". Serve has no such arguments and treats any as
      // an error.
      o.rest.push_back(a);
    }
  }
  return o;
}

// An empty result means the message has already been printed and the caller should give up. The
// fallback is returned unchecked, so it may be a negative marker that nobody can type, as -1 is
// for rollup-slot.
std::optional<double> Number(const Options& o, const std::string& name, const char* env, double fallback) {
  std::string text = o.Get(name, env, "");
  // A variable that is set but empty counts as not given here.
  if (text.empty()) return fallback;
  auto v = ParseDecimal(text);
  if (!v || *v < 0) {
    std::cerr << "--" << name << " must be a non-negative number\n";
    return std::nullopt;
  }
  return v;
}

// The store holds every player's data: folders and files made here are the owner's alone
// (SQLite gives its journal files the store file's permissions).
void MakePrivateFolder(const std::filesystem::path& dir) {
  std::error_code ec;
  // A folder that already exists keeps the permissions its owner chose.
  if (std::filesystem::exists(dir, ec)) return;
  std::filesystem::create_directories(dir, ec);
  // create_directories makes the folder with the process's default permissions, so they are
  // narrowed in a second step. The error code overloads do not throw, and a failure is not
  // reported from here.
  if (!ec) std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
}

void CreatePrivateFile(const std::string& path) {
  // O_EXCL makes the open fail when the file exists, so an existing store keeps its contents and
  // its mode. A new one starts empty with mode 0600, and SQLite takes an empty file for a new
  // database.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

// Commas and spaces both separate and empty items are dropped, so "a, b,,c" gives a, b and c, and
// an empty text gives an empty list.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> out;
  std::string item;
  // The added comma ends the last item, which would otherwise never be stored.
  for (char c : text + ",") {
    if (c == ',' || c == ' ') {
      if (!item.empty()) out.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  return out;
}

// Each connection is a descriptor; the usual soft limit of 1024 would refuse most of them.
void RaiseOpenFileLimit(size_t connections) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  // Leaves 256 descriptors beyond the connections: 10000 connections ask for 10256.
  rlim_t want = static_cast<rlim_t>(connections + 256);
  // A limit that is already high enough is never lowered.
  if (limit.rlim_cur >= want) return;
  // Only a privileged process may go above the hard limit, so the request stops there.
  limit.rlim_cur = std::min(want, limit.rlim_max);
  setrlimit(RLIMIT_NOFILE, &limit);
}

// Opens PostgreSQL when a connection string is given and SQLite otherwise; with PostgreSQL the
// folder and file options are not read and nothing is created on disk. On request it also hands
// back the settings it arrived at, so that a second store can be opened on the same database.
std::unique_ptr<Store> OpenStore(const Options& o, DatabaseOptions* used = nullptr) {
  DatabaseOptions db;
  db.pgConnection = o.Get("pg", "HQ_PG", "");
  db.pgSchema = o.Get("pg-schema", "HQ_PG_SCHEMA", "");
  db.poolSize = std::atoi(o.Get("pool", "HQ_POOL", "16").c_str());
  // atoi gives 0 for text that does not start with a number, so such a value falls back to 16, as
  // do 0 and negative ones.
  if (db.poolSize <= 0) db.poolSize = 16;
  // Negative values become 0, the same as giving no option.
  db.lanes = std::max(0, std::atoi(o.Get("lanes", "HQ_LANES", "0").c_str()));
  if (db.pgConnection.empty()) {
    std::string dir = o.Get("data-dir", "HQ_DATA_DIR", "hq-data");
    db.sqlitePath = o.Get("store", "HQ_STORE", "");
    // --data-dir matters only when no file is named: the file is then hq.sqlite inside that
    // folder.
    if (db.sqlitePath.empty()) {
      MakePrivateFolder(dir);
      db.sqlitePath = (std::filesystem::path(dir) / "hq.sqlite").string();
    } else {
      auto parent = std::filesystem::path(db.sqlitePath).parent_path();
      // A bare file name has no parent path; it lies in the current folder and there is nothing to
      // create.
      if (!parent.empty()) MakePrivateFolder(parent);
    }
    // Has to come after the folder exists and before the database is opened, or SQLite would
    // create the file itself with its own default permissions.
    CreatePrivateFile(db.sqlitePath);
  }
  if (used) *used = db;
  return std::make_unique<Store>(OpenDatabase(db));
}

// Where the dashboard reads: its own connection string, or the game's hosts with a standby
// preferred (libpq takes the last of a keyword given twice), or the game's own store.
std::string DashboardConnection(const Options& o, const std::string& game) {
  std::string own = o.Get("dashboard-pg", "HQ_DASHBOARD_PG", "");
  if (!own.empty()) {
    // Serve catches this, prints it and exits with 1.
    if (game.empty()) throw std::runtime_error("--dashboard-pg needs the game's store on PostgreSQL (--pg)");
    return own;
  }
  // Exactly "1" turns the variable on; any other value counts as off.
  const char* env = std::getenv("HQ_DASHBOARD_READ_STANDBY");
  bool standby = o.Has("dashboard-read-standby") || (env && std::string(env) == "1");
  // An empty string comes back for a SQLite game, and Serve then opens the same SQLite file for
  // the dashboard.
  if (!standby || game.empty()) return game;
  if (game.rfind("postgres", 0) == 0) {
    return game + (game.find('?') == std::string::npos ? "?" : "&") + "target_session_attrs=prefer-standby";
  }
  // In the keyword form, settings are separated by spaces.
  return game + " target_session_attrs=prefer-standby";
}

// Shared by all commands; Serve adds its own names to a copy.
const std::vector<std::string> kStoreOptions = {"data-dir", "store", "pg", "pg-schema", "pool", "lanes"};

// Runs the service until SIGINT or SIGTERM. Options are checked before anything is opened, so a
// bad one returns 2 and leaves no store behind; an exception while starting or running returns 1,
// and a stop by signal returns 0. The objects are built from the store upward, and leaving the try
// block destroys them in the opposite order.
int Serve(int argc, char** argv) {
  std::vector<std::string> valued = kStoreOptions;
  // An option missing from this list is refused as an unknown argument, even if it is read further
  // down.
  for (const char* n : {"address", "port", "base-path", "threads", "io-threads", "max-connections",
                        "max-connections-per-address", "max-body",
                        "max-header", "max-header-fields", "header-timeout", "keep-alive", "min-body-rate",
                        "trusted-proxies", "cors-origins", "rate-address", "rate-device", "quality-min-reports", "dev-settings",
                        "dev-game-id", "progress-key-days", "dashboard-token-file", "dashboard-web", "dashboard-pg",
                        "rollup-slot"}) {
    valued.push_back(n);
  }
  // Ties an option and its variable to the quota it sets. The table is used twice, first to make
  // the names known to the parser and later to read the values, so a new quota needs just one row.
  struct QuotaOption {
    const char* name;
    const char* env;
    double ServiceOptions::Quotas::*field;
  };
  const QuotaOption quotaOptions[] = {
      {"quota-receipts-per-minute", "HQ_QUOTA_RECEIPTS_PER_MINUTE", &ServiceOptions::Quotas::receiptsPerMinute},
      {"quota-receipt-bytes-per-day", "HQ_QUOTA_RECEIPT_BYTES_PER_DAY", &ServiceOptions::Quotas::receiptBytesPerDay},
      {"quota-progress-keys-per-day", "HQ_QUOTA_PROGRESS_KEYS_PER_DAY", &ServiceOptions::Quotas::progressKeysPerDay},
      {"quota-progress-records-per-day", "HQ_QUOTA_PROGRESS_RECORDS_PER_DAY",
       &ServiceOptions::Quotas::progressRecordsPerDay},
      {"quota-session-records-per-day", "HQ_QUOTA_SESSION_RECORDS_PER_DAY",
       &ServiceOptions::Quotas::sessionRecordsPerDay},
      {"quota-performance-per-day", "HQ_QUOTA_PERFORMANCE_PER_DAY", &ServiceOptions::Quotas::performanceReportsPerDay},
  };
  for (const auto& q : quotaOptions) {
    const char* n = q.name;
    valued.push_back(n);
  }
  Options o = Parse(argc, argv, 2, valued, {"dev-game", "no-access-log", "dashboard-secure-cookie", "dashboard-read-standby"});
  if (o.help) {
    std::cout << kHelp;
    return 0;
  }
  // serve takes no plain arguments, so anything left over is an error; only the first one is
  // named.
  if (!o.error.empty() || !o.rest.empty()) {
    std::cerr << (o.error.empty() ? "unknown argument " + o.rest[0] : o.error) << "\n" << kHelp;
    return 2;
  }
  // All the numbers are read before any is tested, so one run reports every malformed value by
  // name.
  auto port = Number(o, "port", "HQ_PORT", 8787);
  auto threads = Number(o, "threads", "HQ_THREADS", 64);
  auto maxBody = Number(o, "max-body", "HQ_MAX_BODY", 256 * 1024);
  auto rateAddress = Number(o, "rate-address", "HQ_RATE_ADDRESS", 100);
  auto rateDevice = Number(o, "rate-device", "HQ_RATE_DEVICE", 2);
  auto minReports = Number(o, "quality-min-reports", nullptr, 5);
  auto devGameId = Number(o, "dev-game-id", "HQ_DEV_GAME_ID", 1);
  auto ioThreads = Number(o, "io-threads", "HQ_IO_THREADS", 0);
  auto maxConnections = Number(o, "max-connections", "HQ_MAX_CONNECTIONS", 10000);
  auto perAddress = Number(o, "max-connections-per-address", "HQ_MAX_CONNECTIONS_PER_ADDRESS", 1000);
  auto maxHeader = Number(o, "max-header", "HQ_MAX_HEADER", 8192);
  auto maxHeaderFields = Number(o, "max-header-fields", "HQ_MAX_HEADER_FIELDS", 64);
  auto headerTimeout = Number(o, "header-timeout", "HQ_HEADER_TIMEOUT", 5);
  auto keepAlive = Number(o, "keep-alive", "HQ_KEEP_ALIVE", 5);
  auto minBodyRate = Number(o, "min-body-rate", "HQ_MIN_BODY_RATE", 1024);
  auto progressKeyDays = Number(o, "progress-key-days", "HQ_PROGRESS_KEY_DAYS", 7);
  // -1 stands for not given, and a slot is then drawn at random once the store is open.
  auto rollupSlot = Number(o, "rollup-slot", "HQ_ROLLUP_SLOT", -1);
  // The order matters: each optional is tested for a value before it is dereferenced, and || stops
  // at the first failure. These limits come on top of Number's own refusal of negative input. Port
  // 0 passes.
  if (!port || !threads || !maxBody || !rateAddress || !rateDevice || !minReports || !devGameId || !ioThreads ||
      !maxConnections || !perAddress || !maxHeader || !maxHeaderFields || !headerTimeout || !keepAlive || !minBodyRate ||
      !progressKeyDays || *progressKeyDays <= 0 || *progressKeyDays > 3650 || !rollupSlot || *rollupSlot < -1 ||
      *rollupSlot > Store::kMaxRollupSlot ||
      *devGameId < 1 || *port > 65535 || *threads < 1 || *maxConnections < 1 || *maxHeader < 256 ||
      *headerTimeout <= 0 || *keepAlive <= 0) {
    std::cerr << "invalid option value\n";
    return 2;
  }
  ServiceOptions::Quotas quotas;
  for (const auto& q : quotaOptions) {
    // The fallback is the value that Quotas starts with, so an option that is not given changes
    // nothing.
    auto v = Number(o, q.name, q.env, quotas.*q.field);
    if (!v) return 2;
    quotas.*q.field = *v;
  }
  RaiseOpenFileLimit(static_cast<size_t>(*maxConnections));

  // Signals are taken by sigwait below; block them before any thread starts so none inherits them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // A new thread copies the mask of the one that starts it. With both signals blocked throughout,
  // they stay pending until sigwait picks them up and do not end the process.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  std::string tokenFile = o.Get("dashboard-token-file", "HQ_DASHBOARD_TOKEN_FILE", "");
  std::optional<std::string> dashboardToken;
  if (!tokenFile.empty()) {
    std::string error;
    // Read before the store is opened, so an unusable token file ends the run without creating
    // anything.
    dashboardToken = ReadTokenFile(tokenFile, &error);
    if (!dashboardToken) {
      std::cerr << "hq-server: " << error << "\n";
      return 2;
    }
  }

  try {
    DatabaseOptions dbOptions;
    // dbOptions receives the settings as resolved, including the SQLite path, for the dashboard's
    // connection below.
    auto store = OpenStore(o, &dbOptions);
    // SQLite has one writer, which waits for nobody's rows.
    if (store->Db().IsPostgres()) {
      // The remainder is taken over kMaxRollupSlot + 1 so that the highest slot can be drawn too.
      store->SetRollupSlot(*rollupSlot >= 0 ? static_cast<int>(*rollupSlot)
                                            : static_cast<int>(RandomU64() % (Store::kMaxRollupSlot + 1)));
    }
    // The dashboard reads through connections of its own that cannot write: its queries never
    // wait for (nor hold) the game's writer, nor take a connection from its pool.
    std::unique_ptr<Store> dashboardStore;
    // Declared after both stores, so it is destroyed before them. It stays null without a token,
    // which is what later decides whether the route is added.
    std::unique_ptr<Dashboard> dashboard;
    if (dashboardToken) {
      // A copy of the game's settings, so the schema or the SQLite path stays the same and only
      // the differences are set here.
      DatabaseOptions ro = dbOptions;
      ro.readOnly = true;
      ro.poolSize = 2;
      ro.pgConnection = DashboardConnection(o, dbOptions.pgConnection);
      dashboardStore = std::make_unique<Store>(ro.pgConnection.empty() ? OpenSqlite(ro) : OpenPostgres(ro));
      DashboardOptions dopt;
      dopt.token = *dashboardToken;
      dopt.webRoot = o.Get("dashboard-web", nullptr, DefaultDashboardWebRoot());
      dopt.secureCookie = o.Has("dashboard-secure-cookie");
      dopt.warmUp = true;
      // The dashboard's own store is opened read-only, so for this it is given the game's store.
      // The pointer owns nothing; the store outlives the dashboard because it was declared first.
      dopt.signOutStore = store.get();
      if (dopt.webRoot.empty()) throw std::runtime_error("no dashboard folder found: give --dashboard-web DIR");
      dashboard = std::make_unique<Dashboard>(*dashboardStore, dopt);
    }
    if (o.Has("dev-game")) {
      try {
        // An unavailable store is only reported and the server still starts. Any other exception
        // goes to the outer handler and ends the run.
        EnsureDevGame(*store, o.Get("dev-settings", nullptr, DefaultSettingsPath()), static_cast<int64_t>(*devGameId),
                      std::cerr, SystemNowMs());
      } catch (const StoreUnavailable& e) {
        std::fprintf(stderr, "hq-server: the development game was not created (%s); start again once the store is up\n",
                     e.what());
      }
    }
    ServiceOptions so;
    so.deviceRatePerSecond = *rateDevice;
    // Ten seconds' worth of requests, but at least 30: the default rate of 2 would give 20 and so
    // gets 30, while a rate of 5 gets 50.
    so.deviceBurst = std::max(30.0, *rateDevice * 10);
    so.qualityMinReports = static_cast<int>(*minReports);
    // Multiplied as a double before the conversion, so fractions of a day count. 7 days are
    // 604800000 ms; the longest window allowed, 3650 days, is 315360000000 ms and needs the 64
    // bits.
    so.progressKeyWindowMs = static_cast<int64_t>(*progressKeyDays * 24 * 3600 * 1000);
    so.quotas = quotas;
    Service service(*store, so);
    HttpOptions ho;
    ho.address = o.Get("address", "HQ_ADDRESS", "127.0.0.1");
    ho.port = static_cast<int>(*port);
    ho.basePath = o.Get("base-path", "HQ_BASE_PATH", "/hq");
    ho.threads = static_cast<int>(*threads);
    ho.ioThreads = static_cast<int>(*ioThreads);
    ho.maxConnections = static_cast<size_t>(*maxConnections);
    ho.maxConnectionsPerAddress = static_cast<size_t>(*perAddress);
    ho.maxBody = static_cast<size_t>(*maxBody);
    ho.maxHeaderBytes = static_cast<size_t>(*maxHeader);
    ho.maxHeaderFields = static_cast<size_t>(*maxHeaderFields);
    // Seconds may have a fraction: 0.5 becomes 500 ms.
    ho.headerTimeoutMs = static_cast<int>(*headerTimeout * 1000);
    ho.keepAliveMs = static_cast<int>(*keepAlive * 1000);
    ho.minBodyBytesPerSecond = *minBodyRate;
    ho.trustedProxies = SplitList(o.Get("trusted-proxies", "HQ_TRUSTED_PROXIES", ""));
    ho.corsOrigins = SplitList(o.Get("cors-origins", "HQ_CORS_ORIGINS", ""));
    ho.addressRatePerSecond = *rateAddress;
    // Two seconds' worth of requests, but at least 1, so that a rate below one per second can
    // still let a request through: 100 gives 200 and 0.2 gives 1.
    ho.addressBurst = std::max(1.0, *rateAddress * 2);
    if (o.Has("no-access-log")) ho.accessLog = nullptr;
    if (dashboard) {
      // The handler holds a reference to the local dashboard pointer, so the dashboard has to
      // outlive the server. It does, as the server is declared later and destroyed first.
      ho.extraRoutes.push_back(
          ExtraRoute{Dashboard::kPrefix, 8 * 1024, [&dashboard](const PlainRequest& r) { return dashboard->Handle(r); }});
    }
    HttpServer server(service, ho);
    // The messages below print the port that Start returned and not the option.
    int bound = server.Start();
    std::fprintf(stderr, "hq-server listening on %s:%d%s (%s store)\n", ho.address.c_str(), bound,
                 ho.basePath.c_str(), store->Db().IsPostgres() ? "PostgreSQL" : "SQLite");
    if (dashboard) std::fprintf(stderr, "dashboard on http://%s:%d/dashboard/\n", ho.address.c_str(), bound);
    int sig = 0;
    // The main thread sleeps here while the server's threads do the work.
    sigwait(&signals, &sig);
    std::fprintf(stderr, "hq-server stopping\n");
    // Stops the server while the service, the dashboard and the stores it uses still exist.
    server.Stop();
  } catch (const std::exception& e) {
    std::cerr << "hq-server: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

// Runs admin and report, which differ in their help and in the function that gets the store. Only
// the store options are taken out here; everything else is passed on in o.rest, and the result of
// that function becomes the exit status.
int StoreCommand(int argc, char** argv, bool admin) {
  Options o = Parse(argc, argv, 2, kStoreOptions, {});
  if (!o.error.empty()) {
    std::cerr << o.error << "\n";
    return 2;
  }
  // Help opens no store: it must not create one in the current folder, nor wait for a server.
  if (admin && (o.help || o.rest.empty() || o.rest[0] == "help" || o.rest[0] == "--help")) {
    // Help that was asked for goes to standard output with status 0. A missing command is a
    // mistake, so the same text goes to standard error with status 2.
    PrintAdminUsage(o.rest.empty() && !o.help ? std::cerr : std::cout);
    return o.rest.empty() && !o.help ? 2 : 0;
  }
  if (!admin && o.help) {
    std::cout << kReportUsage;
    return 0;
  }
  try {
    // Opening may create the SQLite folder and file, so a first admin command can start a new
    // store before serve has ever run.
    auto store = OpenStore(o);
    return admin ? RunAdmin(*store, o.rest, std::cin, std::cout, std::cerr, SystemNowMs())
                 : RunReport(*store, o.rest, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "hq-server: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace

// The command has to be the first argument, which is why option parsing starts at the second.
// Without one, cmd is empty, matches nothing, and the help goes to standard error with status 2.
int main(int argc, char** argv) {
  std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "serve") return Serve(argc, argv);
  if (cmd == "admin") return StoreCommand(argc, argv, true);
  if (cmd == "report") return StoreCommand(argc, argv, false);
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    std::cout << kHelp;
    return 0;
  }
  std::cerr << kHelp;
  return 2;
}
