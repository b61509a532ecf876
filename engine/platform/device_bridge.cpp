/*
 * Stands in for the Java side on a desktop by turning classes and objects into dotted names and
 * appending each call to one process-wide record. A chain of GetStatic, Call and CallStaticString
 * passes those names along; only the android_id lookup gets a real answer, a hash of machine id
 * and user id unless an override is set. OpenURL records first, then checks the link, and starts
 * something only when launching is switched on. All of this shares one static state without a
 * lock, so calls belong on one thread.
 */
#include "engine/platform/device_bridge.h"

#include <SDL_error.h>
#include <SDL_misc.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#if !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
#include <spawn.h>
#endif

#include <cctype>
#include <fstream>
#include <string>

#include "engine/core/debug.h"
#include "engine/platform/keyed_hash.h"
#include "engine/platform/settings.h"

extern char** environ;

namespace engine {
namespace {

struct BridgeState {
  std::vector<BridgeCall> calls;
  std::optional<std::string> deviceIdOverride;
  std::vector<std::string> openedUrls;
  // Children started by LaunchWith and not yet waited for; ReapOpeners takes them out.
  std::vector<pid_t> openers;
  bool launchesUrls = false;
};

// Built on first use, so it is ready even for calls made while other files' statics are being set
// up.
BridgeState& State() {
  static BridgeState state;
  return state;
}

std::string ArgumentText(const JavaArgument& argument) {
  if (const auto* text = std::get_if<std::string>(&argument)) return *text;
  const auto& object = std::get<JavaObject>(argument);
  return object.IsNull() ? "null" : object.Name();
}

// A file that cannot be opened leaves the line empty, so the caller treats missing and blank files
// alike. Trailing whitespace, such as the carriage return of a CRLF file, is cut so that it cannot
// change the hash made from the text.
std::string FirstLineOf(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

std::string MachineId() {
  // The first source with text wins, so changing the order would change the id of a machine whose
  // two files differ.
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::string id = FirstLineOf(path);
    if (!id.empty()) return id;
  }
  char host[256] = {};
  // One byte less than the buffer is offered, so the zeroed last byte ends the name even when it
  // is cut short.
  if (gethostname(host, sizeof(host) - 1) == 0 && host[0]) return host;
  return "unknown-machine";
}

// Opener processes that have ended are collected, so none lingers as a zombie.
void ReapOpeners(bool wait) {
  auto& openers = State().openers;
  for (auto it = openers.begin(); it != openers.end();) {
    int status = 0;
    // Zero comes back only with WNOHANG, for a child still running, which stays listed for a later
    // pass. The child's pid, or -1 for an error, drops the entry.
    pid_t done = waitpid(*it, &status, wait ? 0 : WNOHANG);
    if (done == 0) {
      ++it;
    } else {
      it = openers.erase(it);
    }
  }
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

// A call on null is recorded with the target "null" and gives null again, so a chain runs on to
// its end. Otherwise the name grows: "A.b" calling "c" gives "A.b.c()".
JavaObject JavaObject::Call(std::string_view method) const {
  DeviceBridge::Record({BridgeCall::Kind::Call, IsNull() ? "null" : _name, std::string(method), {}});
  if (IsNull()) return {};
  return JavaObject(_name + "." + std::string(method) + "()");
}

std::string JavaObject::CallString(std::string_view method) const {
  DeviceBridge::Record({BridgeCall::Kind::Call, IsNull() ? "null" : _name, std::string(method), {}});
  return {};
}

// The dot alone keeps the name from being empty, so the result is never null, whatever field is
// asked for.
JavaObject JavaClass::GetStatic(std::string_view field) const {
  DeviceBridge::Record({BridgeCall::Kind::GetStatic, _name, std::string(field), {}});
  return JavaObject(_name + "." + std::string(field));
}

std::string JavaClass::CallStaticString(std::string_view method, const std::vector<JavaArgument>& arguments) const {
  BridgeCall call{BridgeCall::Kind::CallStatic, _name, std::string(method), {}};
  for (const auto& argument : arguments) call.arguments.push_back(ArgumentText(argument));
  DeviceBridge::Record(call);

  // The secure-settings lookup of the device id, with a content resolver.
  const bool secureIdLookup = _name == "android.provider.Settings$Secure" && method == "getString" &&
                              arguments.size() == 2 && std::holds_alternative<JavaObject>(arguments[0]) &&
                              !std::get<JavaObject>(arguments[0]).IsNull() &&
                              std::holds_alternative<std::string>(arguments[1]) &&
                              std::get<std::string>(arguments[1]) == "android_id";
  // The order of the tests above matters: the count is checked before indexing, and the held type
  // before std::get, which throws on the wrong one.
  if (secureIdLookup) return DeviceBridge::DesktopDeviceId();
  Debug::LogWarning("DeviceBridge: no desktop answer for " + _name + "." + std::string(method));
  return {};
}

// This is the live record, not a copy: later calls grow it and ClearCalls empties it.
const std::vector<BridgeCall>& DeviceBridge::Calls() { return State().calls; }
void DeviceBridge::ClearCalls() {
  State().calls.clear();
  State().openedUrls.clear();
}
void DeviceBridge::Record(BridgeCall call) { State().calls.push_back(std::move(call)); }

std::string DeviceBridge::DesktopDeviceId() {
  if (auto& o = State().deviceIdOverride) return *o;
  return DeviceIdFor(MachineId(), static_cast<std::uint32_t>(getuid()));
}

bool DeviceBridge::IsOpenableUrl(std::string_view url) {
  std::size_t rest = 0;
  if (StartsWithNoCase(url, "https://")) rest = 8;
  else if (StartsWithNoCase(url, "http://")) rest = 7;
  else return false;
  if (url.size() == rest || url[rest] == '/') return false;  // no host
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

#if !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
namespace {
bool LaunchWith(std::string opener, const std::string& url) {
  // The link is one argument of the opener, started directly: nothing in it
  // reaches a shell.
  std::vector<char*> argv{opener.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  // Searches PATH when the name has no slash, and returns the error number instead of setting
  // errno.
  int rc = posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    Debug::LogError("DeviceBridge: '" + opener + "' could not be started to open a link (error " +
                    std::to_string(rc) + ")");
    return false;
  }
  // Success means the program started, not that it managed to open the link.
  State().openers.push_back(pid);
  return true;
}
}  // namespace
#endif

bool DeviceBridge::OpenURL(const std::string& url) {
  Record({BridgeCall::Kind::CallStatic, kPlayerClass, "openURL", {url}});
  if (!IsOpenableUrl(url)) {
    Debug::LogWarning("DeviceBridge: only http and https links are opened here, not '" + url + "'");
    return false;
  }
  State().openedUrls.push_back(url);
  if (!State().launchesUrls) return true;
#ifdef __EMSCRIPTEN__
  // A page starts no programs: the browser opens the link in a new tab, one
  // that cannot reach back into the game's page (SDL's opener lets it).
  EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, url.c_str());
  return true;
#else
#ifndef __ANDROID__
  // Collects openers of earlier links without blocking, so ended ones do not pile up while the
  // game runs.
  ReapOpeners(false);
  // The setting is a program name, not a command line: a space in it is part of the name and does
  // not begin an argument.
  std::string opener = Settings::GetString("url_opener", "");
  if (!opener.empty()) return LaunchWith(opener, url);
#endif
  // The system's own handler: the activity's intent on a phone, the
  // desktop's default browser.
  if (SDL_OpenURL(url.c_str()) != 0) {
    Debug::LogError(std::string("DeviceBridge: the system could not open a link: ") + SDL_GetError());
    return false;
  }
  return true;
#endif
}


void DeviceBridge::SetLaunchesUrls(bool launches) { State().launchesUrls = launches; }
bool DeviceBridge::LaunchesUrls() { return State().launchesUrls; }
const std::vector<std::string>& DeviceBridge::OpenedUrls() { return State().openedUrls; }
void DeviceBridge::WaitForLaunches() { ReapOpeners(true); }

void DeviceBridge::SetDeviceIdOverride(std::optional<std::string> id) { State().deviceIdOverride = std::move(id); }

std::string DeviceBridge::DeviceIdFor(std::string_view machineId, std::uint32_t uid) {
  // A fixed, public key: this only spreads the machine id into the shape of
  // a device id; it is not meant to hide it.
  static const KeyedHash::ShortKey key = KeyedHash::ShortKeyOf(0x646565706861756cULL, 0x6465766963652d69ULL);
  // The colon keeps the two parts distinct: without it, machine "a1" with user 2 and machine "a"
  // with user 12 would both hash "a12".
  std::string input = std::string(machineId) + ":" + std::to_string(uid);
  std::uint64_t h = KeyedHash::Short(key, input);
  static const char digits[] = "0123456789abcdef";
  std::string out(16, '0');
  // Fills from the right, lowest four bits first, so leading zeros survive: 0x2a gives fourteen
  // zeros and then "2a".
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = digits[h & 0xf];
  return out;
}

}  // namespace engine
