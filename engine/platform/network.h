#pragma once
// Network reachability as the game sees it: whether any network is up and of
// which kind. It says nothing about whether a server answers.
#include <filesystem>
#include <optional>

namespace engine {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

class Network {
 public:
  // The override if one is set, else NotReachable when DH_OFFLINE=1, else
  // what the system's interfaces say.
  static NetworkReachability InternetReachability();
  // For tests and the debug tools; nothing returns to the system's value.
  static void SetOverride(std::optional<NetworkReachability> reachability);
  static std::optional<NetworkReachability> Override();

  // The reachability that a folder laid out like /sys/class/net describes:
  // interfaces whose operstate is "up", loopback excluded; a local network
  // wins over a mobile data link.
  static NetworkReachability ReachabilityOf(const std::filesystem::path& interfaces);
};

}  // namespace engine
