/*
 * Carries out the server's admin and report commands on a store the caller has opened, and finds
 * or creates the development game from the game's own settings. A command passes through
 * ParseOptions, then the game id check, then its own input check, and reaches the store only when
 * all have passed. Exit code 2 means bad usage or input, 1 means the game is missing or already
 * exists, and 0 means success. Results go to `out` and complaints to `err`.
 */
#include "server/admin/admin.h"

#include <nlohmann/json.hpp>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "server/core/form.h"
#include "server/core/payloads.h"
#include "server/core/secret.h"

namespace hqserver {

// A const pointer at namespace scope is local to its source file by default; the extern
// declaration in the header is what lets other files link to this one.
const char* const kDefaultGameSettings = R"({"liveTuneEnabled":true,"trackProgress":true})";

namespace {

using nlohmann::json;

struct Args {
  std::map<std::string, std::string> options;
  std::string error;
};

// Takes both --name=value and --name value. The first '=' splits, so --name=a=b gives the value
// "a=b"; without one, the next argument is the value whatever it looks like. A repeated option
// keeps its last value, and names are not checked here.
Args ParseOptions(const std::vector<std::string>& args, size_t from) {
  Args a;
  for (size_t i = from; i < args.size(); ++i) {
    const std::string& s = args[i];
    if (s.rfind("--", 0) != 0) {
      a.error = "unexpected argument '" + s + "'";
      return a;
    }
    size_t eq = s.find('=');
    if (eq != std::string::npos) {
      a.options[s.substr(2, eq - 2)] = s.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      a.options[s.substr(2)] = args[++i];
    } else {
      a.error = "option " + s + " needs a value";
      return a;
    }
  }
  return a;
}

// On a failed open `out` keeps its old content. An empty file is a success with an empty string.
bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  return true;
}

// Reads the secret from stdin without echoing it on a terminal.
std::string ReadSecretFromStream(std::istream& in, std::ostream& err) {
  // The stream is compared by address because the terminal calls act on STDIN_FILENO, which
  // belongs to std::cin alone; a string stream given by a test skips them.
  bool tty = &in == &std::cin && isatty(STDIN_FILENO);
  termios saved{};
  if (tty) {
    err << "Secret key: " << std::flush;
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string secret;
  std::getline(in, secret);
  if (tty) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // The user's own Enter was not echoed, so the line is ended here.
    err << "\n";
  }
  return secret;
}

// std::getline drops the '\n' but leaves the '\r' of a CRLF line, which ValidSecret would refuse.
std::string TrimLineEnd(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Lengths 8 and 256 both pass. The byte range is printable ASCII without the space, so tabs, line
// ends and UTF-8 letters outside ASCII are refused.
bool ValidSecret(const std::string& s) {
  if (s.size() < 8 || s.size() > 256) return false;
  for (unsigned char c : s) {
    if (c < 0x21 || c > 0x7e) return false;
  }
  return true;
}

// A missing --secret-file and the value "-" both read from `in`. From a file only the first line
// counts, so a final line break does not become part of the secret.
bool GetSecret(const Args& a, std::istream& in, std::ostream& err, std::string& secret) {
  auto it = a.options.find("secret-file");
  if (it != a.options.end() && it->second != "-") {
    if (!ReadFile(it->second, secret)) {
      err << "cannot read the secret file\n";
      return false;
    }
    std::string first;
    std::istringstream ss(secret);
    std::getline(ss, first);
    secret = TrimLineEnd(first);
  } else {
    secret = TrimLineEnd(ReadSecretFromStream(in, err));
  }
  if (!ValidSecret(secret)) {
    err << "the secret key must be 8 to 256 printable characters without blanks\n";
    return false;
  }
  return true;
}

// A missing option, text that is not a number, zero and negative numbers all end in the same
// message; `id` is written only on success.
bool GetGameId(const Args& a, const char* name, std::ostream& err, int64_t& id) {
  auto it = a.options.find(name);
  auto parsed = it == a.options.end() ? std::nullopt : ParseInt(it->second);
  if (!parsed || *parsed <= 0) {
    err << "--" << name << " must be a positive game id\n";
    return false;
  }
  id = *parsed;
  return true;
}

void Usage(std::ostream& err) {
  err << "usage: hq-server admin <command> [options]\n"
         "  create-game --id N [--name NAME] [--secret-file PATH|-]   secret from the file or standard input\n"
         "  set-secret --id N [--secret-file PATH|-]\n"
         "  set-game-settings --id N --file PATH\n"
         "  set-remote-settings --id N --file PATH\n"
         "  set-ab-tests --id N --file PATH\n"
         "  list-games\n";
}

}  // namespace

int RunAdmin(Store& store, const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err, int64_t nowMs) {
  // Asking for help is a success printed to `out`; giving no command is a usage error printed to
  // `err`.
  if (args.empty() || args[0] == "--help" || args[0] == "help") {
    Usage(args.empty() ? err : out);
    return args.empty() ? 2 : 0;
  }
  const std::string& cmd = args[0];
  Args a = ParseOptions(args, 1);
  if (!a.error.empty()) {
    err << a.error << "\n";
    return 2;
  }
  if (cmd == "list-games") {
    for (const GameRow& g : store.ListGames()) {
      std::string error;
      auto tests = ParseAbTests(g.abTests, &error);
      // Stored tests that do not parse are listed as 0, so one such game does not stop the
      // listing.
      out << g.id << "\t" << g.name << "\tab-tests=" << (tests ? tests->size() : 0) << "\n";
    }
    return 0;
  }
  int64_t id = 0;
  // The commands below all need an id, so it is checked before the command name: an unknown
  // command without --id gets the id message.
  if (!GetGameId(a, "id", err, id)) return 2;
  if (cmd == "create-game" || cmd == "set-secret") {
    std::string secret;
    if (!GetSecret(a, in, err, secret)) return 2;
    // Only the hash goes on to the store; the secret itself stays in this block.
    SecretHash hash = HashSecret(secret);
    if (cmd == "set-secret") {
      if (!store.SetSecret(id, hash, nowMs)) {
        err << "no game " << id << "\n";
        return 1;
      }
      out << "secret of game " << id << " replaced\n";
      return 0;
    }
    GameRow g;
    g.id = id;
    g.name = a.options.count("name") ? a.options["name"] : "game " + std::to_string(id);
    g.secret = hash;
    g.gameSettings = kDefaultGameSettings;
    if (!store.CreateGame(g, nowMs)) {
      err << "game " << id << " already exists\n";
      return 1;
    }
    out << "game " << id << " created\n";
    return 0;
  }
  if (cmd == "set-game-settings" || cmd == "set-remote-settings" || cmd == "set-ab-tests") {
    auto file = a.options.find("file");
    std::string text;
    if (file == a.options.end() || !ReadFile(file->second, text)) {
      err << "--file must name a readable JSON file\n";
      return 2;
    }
    std::string error;
    bool ok;
    std::string normalized;
    if (cmd == "set-game-settings") {
      auto j = ParseGameSettings(text, &error);
      if (j) normalized = j->dump();
      // The && keeps text that failed to parse away from the store. What is stored is the dump,
      // with sorted keys and no spaces: {"speed": 3} becomes {"speed":3}.
      ok = j && store.SetGameSettings(id, normalized, nowMs);
    } else if (cmd == "set-remote-settings") {
      auto j = ParseJsonObject(text, &error);
      if (j) normalized = j->dump();
      ok = j && store.SetRemoteSettings(id, normalized, nowMs);
    } else {
      auto tests = ParseAbTests(text, &error);
      // ParseAbTests yields the tests rather than JSON text, so the accepted input is parsed again
      // to get its compact form.
      if (tests) normalized = json::parse(text).dump();
      ok = tests && store.SetAbTests(id, normalized, nowMs);
    }
    if (!ok) {
      // An empty error means the text was accepted and the store refused, which is reported as a
      // missing game with code 1; a parse error gives 2.
      err << (error.empty() ? "no game " + std::to_string(id) : error) << "\n";
      return error.empty() ? 1 : 2;
    }
    // Cuts the leading "set-", so set-ab-tests reports "ab-tests of game 5 stored".
    out << cmd.substr(4) << " of game " << id << " stored\n";
    return 0;
  }
  err << "unknown admin command '" << cmd << "'\n";
  Usage(err);
  return 2;
}

int RunReport(Store& store, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty() || (args[0] != "funnel" && args[0] != "sessions" && args[0] != "installs")) {
    err << kReportUsage;
    return 2;
  }
  Args a = ParseOptions(args, 1);
  if (!a.error.empty()) {
    err << a.error << "\n";
    return 2;
  }
  int64_t game = 0;
  if (!GetGameId(a, "game", err, game)) return 2;
  // Checked first so that an unknown game fails instead of giving a report with headings and no
  // rows.
  if (!store.GetGame(game)) {
    err << "no game " << game << "\n";
    return 1;
  }
  char line[256];
  if (args[0] == "funnel") {
    out << "level\tattempts\twins\twin_rate\tmedian_seconds\n";
    for (const FunnelRow& r : store.Funnel(game)) {
      // A level without attempts gets a rate of 0 rather than a division by zero; 2 wins in 5
      // attempts print as 0.400.
      double rate = r.attempts ? static_cast<double>(r.wins) / r.attempts : 0.0;
      std::snprintf(line, sizeof line, "%s\t%lld\t%lld\t%.3f\t%.1f\n", r.stepName.c_str(),
                    static_cast<long long>(r.attempts), static_cast<long long>(r.wins), rate, r.medianSeconds);
      out << line;
    }
  } else if (args[0] == "sessions") {
    out << "day\tsessions\tavg_seconds\tad_revenue\n";
    for (const SessionDay& d : store.Sessions(game)) {
      std::snprintf(line, sizeof line, "%s\t%lld\t%.1f\t%.4f\n", d.day.c_str(), static_cast<long long>(d.sessions),
                    d.averageSeconds, d.adRevenue);
      out << line;
    }
  } else {
    out << "source\tinstalls\n";
    for (const InstallSource& s : store.Installs(game)) out << s.source << "\t" << s.installs << "\n";
  }
  return 0;
}

// The paths from the environment are returned without a look at the disk, while the candidates
// below must exist as regular files. An executable at /opt/x/bin/server leads to /opt/x/bin/assets
// and then /opt/x/share/deephaul/assets.
std::string DefaultSettingsPath() {
  if (const char* p = std::getenv("DH_SETTINGS"); p && *p) return p;
  if (const char* a = std::getenv("DH_ASSETS"); a && *a) return std::string(a) + "/settings.json";
  // Beside the executable (an installed copy), else where the build found them, so the server
  // finds the game's settings from whatever folder it is started in.
  std::vector<std::filesystem::path> candidates;
  // The error_code overloads turn a failed lookup into a skipped candidate instead of an
  // exception.
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    candidates.push_back(exe.parent_path() / "assets");
    candidates.push_back(exe.parent_path().parent_path() / "share" / "deephaul" / "assets");
  }
#ifdef DH_BUILD_ASSETS_DIR
  candidates.push_back(DH_BUILD_ASSETS_DIR);
#endif
  for (const auto& dir : candidates) {
    auto file = dir / "settings.json";
    if (std::filesystem::is_regular_file(file, ec)) return file.string();
  }
  return "assets/settings.json";
}

void PrintAdminUsage(std::ostream& out) { Usage(out); }

const char* const kReportUsage = "usage: hq-server report funnel|sessions|installs --game ID\n";

bool EnsureDevGame(Store& store, const std::string& settingsPath, int64_t fallbackId, std::ostream& log,
                   int64_t nowMs) {
  json settings = json::object();
  std::string text;
  // A file that cannot be read is not an error by itself: the settings stay empty and the
  // environment may still supply the secret.
  if (ReadFile(settingsPath, text)) {
    // With exceptions off, broken JSON gives a discarded value, which is not an object either, so
    // both cases end in the message below.
    settings = json::parse(text, nullptr, false);
    if (!settings.is_object()) {
      log << "dev game: " << settingsPath << " is not a JSON object\n";
      return false;
    }
  }
  // A non-empty environment variable comes before the file. Integers become text, so 101 and "101"
  // name the same game; other JSON types count as absent.
  auto value = [&](const char* key, const char* env) -> std::optional<std::string> {
    if (const char* v = std::getenv(env); v && *v) return std::string(v);
    auto it = settings.find(key);
    if (it == settings.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
    return std::nullopt;
  };
  auto secret = value("hq_secret_key", "DH_SETTING_HQ_SECRET_KEY");
  if (!secret || secret->empty() || secret->size() > 256) {
    log << "dev game: no usable \"hq_secret_key\" in " << settingsPath << " or DH_SETTING_HQ_SECRET_KEY\n";
    return false;
  }
  int64_t id = fallbackId;
  if (auto idText = value("hq_game_id", "DH_SETTING_HQ_GAME_ID")) {
    auto parsed = ParseInt(*idText);
    // An id that is not a positive integer keeps `fallbackId`: "dev-game" with a fallback of 1
    // gives game 1.
    if (parsed && *parsed > 0) id = *parsed;
  }
  // An existing game returns true whether or not its key matches, and nothing is written to it, so
  // this can run at every start.
  if (auto existing = store.GetGame(id)) {
    // The game may be a real one that shares the id: its key is the admin's, never the file's.
    if (!VerifySecret(*secret, existing->secret)) {
      log << "warning: game " << id << " exists with another secret key than the settings' one; left as it is "
          << "(hq-server admin set-secret changes it)\n";
    }
    return true;
  }
  GameRow g;
  g.id = id;
  g.name = "development";
  g.secret = HashSecret(*secret);
  g.gameSettings = kDefaultGameSettings;
  store.CreateGame(g, nowMs);
  log << "dev game " << id << " created (secret key from the settings)\n";
  return true;
}

}  // namespace hqserver
