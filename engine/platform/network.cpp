/*
 * Reports which kind of network link is up by reading the small text files that Linux keeps for
 * each interface. A lookup starts at the override, a function-local static behind one accessor,
 * and reaches the folder scan only when neither it nor the environment decides. Results are not
 * cached, so each scan reads the files afresh.
 */
#include "engine/platform/network.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

namespace engine {
namespace {

std::optional<NetworkReachability>& CurrentOverride() {
  static std::optional<NetworkReachability> value;
  return value;
}

// A file that cannot be read gives an empty line, so an interface without a readable operstate
// counts as not up.
std::string FirstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Mobile data links: the modem interfaces of desktop Linux and of phones.
bool IsCarrierInterface(const std::string& name) {
  return StartsWith(name, "wwan") || StartsWith(name, "rmnet") || StartsWith(name, "ccmni");
}

constexpr const char* kLoopbackType = "772";  // ARPHRD_LOOPBACK

}  // namespace

NetworkReachability Network::InternetReachability() {
  if (auto& o = CurrentOverride()) return *o;
  if (const char* offline = std::getenv("DH_OFFLINE"); offline && std::strcmp(offline, "1") == 0)
    return NetworkReachability::NotReachable;
  return ReachabilityOf("/sys/class/net");
}

void Network::SetOverride(std::optional<NetworkReachability> reachability) { CurrentOverride() = reachability; }

std::optional<NetworkReachability> Network::Override() { return CurrentOverride(); }

NetworkReachability Network::ReachabilityOf(const std::filesystem::path& interfaces) {
  bool carrier = false;
  std::error_code ec;
  // The error_code overloads keep a missing folder from throwing; the scan then ends with whatever
  // it has found.
  for (std::filesystem::directory_iterator it(interfaces, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name == "lo" || FirstLine(it->path() / "type") == kLoopbackType) continue;
    if (FirstLine(it->path() / "operstate") != "up") continue;
    // One such link settles the answer, while a modem is only noted, since a later entry may still
    // outrank it.
    if (!IsCarrierInterface(name)) return NetworkReachability::ReachableViaLocalAreaNetwork;
    carrier = true;
  }
  return carrier ? NetworkReachability::ReachableViaCarrierDataNetwork : NetworkReachability::NotReachable;
}

}  // namespace engine
