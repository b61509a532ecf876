/*
 * Checks the interface scan against made-up folders, and the precedence of override, environment
 * and system. Lay writes each table row to disk in the layout that ReachabilityOf reads, so those
 * rows do not depend on the machine's own links. The second test changes process-wide state and
 * clears the override before it compares with the real folder.
 */
#include "engine/platform/network.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "engine/platform/test_temp_dir.h"

namespace engine {
namespace {

using engine::testing::ScopedEnv;
using engine::testing::TempDir;
using R = NetworkReachability;

struct Interface {
  const char* name;
  const char* operstate;
  // Rows may omit the type; a value other than the loopback's 772 keeps the interface in the scan.
  const char* type = "1";
};

void Lay(const TempDir& dir, const std::vector<Interface>& interfaces) {
  for (const auto& i : interfaces) {
    auto folder = dir.Path() / i.name;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "operstate") << i.operstate << "\n";
    std::ofstream(folder / "type") << i.type << "\n";
  }
}

TEST(NetworkTest, ReachabilityFollowsTheInterfacesThatAreUp) {
  struct Case {
    const char* name;
    std::vector<Interface> interfaces;
    R expected;
  };
  const Case cases[] = {
      {"nothing", {}, R::NotReachable},
      {"loopback only", {{"lo", "unknown", "772"}, {"lo2", "up", "772"}}, R::NotReachable},
      {"cable down", {{"lo", "unknown", "772"}, {"eth0", "down"}}, R::NotReachable},
      {"cable up", {{"lo", "unknown", "772"}, {"eth0", "up"}}, R::ReachableViaLocalAreaNetwork},
      {"wifi up", {{"wlan0", "up"}}, R::ReachableViaLocalAreaNetwork},
      {"modem only", {{"wwan0", "up"}, {"wlan0", "dormant"}}, R::ReachableViaCarrierDataNetwork},
      {"phone data", {{"rmnet_data0", "up"}}, R::ReachableViaCarrierDataNetwork},
      {"wifi beats the modem", {{"wwan0", "up"}, {"wlan0", "up"}}, R::ReachableViaLocalAreaNetwork},
      {"state unknown", {{"tun0", "unknown"}}, R::NotReachable},
  };
  for (const auto& c : cases) {
    // Each row needs a fresh folder, or interfaces laid for earlier rows would still be found.
    TempDir dir;
    Lay(dir, c.interfaces);
    EXPECT_EQ(Network::ReachabilityOf(dir.Path()), c.expected) << c.name;
  }
  EXPECT_EQ(Network::ReachabilityOf("/no/such/folder"), R::NotReachable);
}

TEST(NetworkTest, OverrideWinsThenTheOfflineSwitch) {
  {
    ScopedEnv offline("DH_OFFLINE", "1");
    EXPECT_EQ(Network::InternetReachability(), R::NotReachable);
    Network::SetOverride(R::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(Network::InternetReachability(), R::ReachableViaCarrierDataNetwork);
    // The override is static and would otherwise outlast this block and hide the comparison below.
    Network::SetOverride(std::nullopt);
    EXPECT_FALSE(Network::Override().has_value());
  }
  // Only the exact text "1" switches the network off, so "0" falls through to the scan.
  ScopedEnv online("DH_OFFLINE", "0");
  EXPECT_EQ(Network::InternetReachability(), Network::ReachabilityOf("/sys/class/net"));
}

}  // namespace
}  // namespace engine
