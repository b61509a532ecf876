/*
 * Tests the log, the singleton base, dates, the device id and the connection monitor, with an
 * engine world stepped by hand where one is needed. The log switch and tap, the static events and
 * the reachability override are static and outlast a test, so the tests that use them set them up
 * first and put them back at the end.
 */
#include <gtest/gtest.h>

#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "engine/platform/device_bridge.h"
#include "engine/platform/network.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/date_time_extensions.h"
#include "framework/runtime/device_utility.h"
#include "framework/runtime/internet_connection_controller.h"
#include "framework/runtime/singleton_behaviour.h"
#include "framework/runtime/vtx_log.h"

using namespace vtx;
using engine::LogCapture;
using engine::LogType;

namespace {
// Silences the console for one scope. The destructor turns output on again even when a failed
// assertion leaves the test early.
struct MutedConsole {
  MutedConsole() { engine::Debug::SetConsoleOutput(false); }
  ~MutedConsole() { engine::Debug::SetConsoleOutput(true); }
};
}  // namespace

TEST(VtxLogTest, LevelsFormatAndTheMasterSwitch) {
  MutedConsole muted;
  LogCapture log;
  VtxLog stats("PlayerStats", DebugLevels::None);
  VtxLog::IsDebugModeOn = false;
  std::vector<std::pair<DebugLevels, std::string>> tapped;
  // The line is copied into a string because a view need not stay valid after the call.
  VtxLog::Tap = [&](DebugLevels level, std::string_view line) { tapped.emplace_back(level, std::string(line)); };
  stats.Error("lost");
  EXPECT_TRUE(log.Entries().empty()) << "nothing at all while the switch is off";
  EXPECT_EQ(tapped, (std::vector<std::pair<DebugLevels, std::string>>{{DebugLevels::Error, "[PlayerStats] : lost"}}))
      << "only the tap hears it";
  VtxLog::IsDebugModeOn = true;
  stats.Debug("saved", "SaveToPrefs");
  stats.Info("loaded");
  stats.Warning("odd");
  stats.Error("bad");
  VtxLog anonymous("", DebugLevels::None);
  anonymous.Info("x", "Tag");
  anonymous.Info("y");
  // A logger's level is a threshold: this one drops d and i and lets w through, while the one at
  // Special drops even an error. None, used above, lets everything through.
  VtxLog warningOnly("W", DebugLevels::Warning);
  warningOnly.Debug("d");
  warningOnly.Info("i");
  warningOnly.Warning("w");
  VtxLog special("S", DebugLevels::Special);
  special.Error("e");
  VtxLog::IsDebugModeOn = false;
  EXPECT_EQ(tapped.size(), 1u) << "with the switch on, the console has the lines; the tap none";
  // The tap refers to a local vector, so it must be gone before the test returns.
  VtxLog::Tap = nullptr;
  std::vector<std::pair<LogType, std::string>> got;
  for (auto& e : log.Entries()) got.push_back({e.type, e.message});
  EXPECT_EQ(got, (std::vector<std::pair<LogType, std::string>>{
                     {LogType::Warning, "[DEBUG] [PlayerStats] [SaveToPrefs]: saved"},
                     {LogType::Log, "[PlayerStats] : loaded"},
                     {LogType::Warning, "[PlayerStats] : odd"},
                     {LogType::Error, "[PlayerStats] : bad"},
                     {LogType::Log, "[Tag]: x"},
                     {LogType::Log, ": y"},
                     {LogType::Warning, "[W] : w"},
                 }));
}

namespace {
class Boss : public SingletonBehaviour<Boss> {
 public:
  // Shared by all instances, so an OnAwake run by the second copy would show here as 2.
  static inline int awakenings = 0;
  void OnAwake() override { ++awakenings; }
};
// Asks for the singleton in its own Awake, to test a caller that wakes first.
class Reader : public engine::Behaviour {
 public:
  Boss* seen = nullptr;
  void Awake() override { seen = Boss::Instance(); }
};
}  // namespace

TEST(SingletonTest, OneInstanceOneOnAwakeAndSecondCopyRemovesItself) {
  MutedConsole muted;
  engine::World world;
  // The count is static and would carry over when the test is repeated in one process.
  Boss::awakenings = 0;
  LogCapture log;
  // With no Boss in the world, Instance returns null and logs an error, and does not create one.
  EXPECT_EQ(Boss::Instance(), nullptr);
  EXPECT_TRUE(log.Contains(LogType::Error, "An instance of (anonymous namespace)::Boss is needed in the scene, but there is none."));
  Boss* first = nullptr;
  Reader* reader = nullptr;
  {
    // The reader wakes before the boss and pulls its OnAwake forward.
    engine::World::AwakeBatch batch(world);
    reader = world.CreateGameObject("Reader")->AddComponent<Reader>();
    // Both objects wake when the batch ends, in the order they were made, so Reader calls Instance
    // before the Boss has had its own Awake. OnAwake must still run just once.
    first = world.CreateGameObject("Boss")->AddComponent<Boss>();
  }
  EXPECT_EQ(reader->seen, first);
  EXPECT_EQ(Boss::awakenings, 1);
  // Held by an engine pointer, which tests false once the object is destroyed; a raw pointer could
  // not show that.
  engine::Ptr<engine::GameObject> second = world.CreateGameObject("Boss2");
  second->AddComponent<Boss>();
  // The check comes after a full frame, which gives the removal of the second copy time to take
  // effect.
  world.Frame();
  EXPECT_FALSE(second);
  EXPECT_EQ(Boss::Instance(), first);
  EXPECT_EQ(Boss::awakenings, 1);
}

TEST(DateTimeTest, UnixTimestamps) {
  using namespace DateTimeExtensions;
  EXPECT_EQ(FromUnixTimestamp(std::int32_t{0}), MinValue());
  EXPECT_EQ(FromUnixTimestamp(std::int64_t{0}), MinValue());
  EXPECT_EQ(FromUnixTimestamp(std::int32_t{-5}), MinValue());
  EXPECT_EQ(ToString(MinValue()), "0001-01-01 00:00:00.000");
  EXPECT_EQ(ToString(FromUnixTimestamp(std::int32_t{1})), "1970-01-01 00:00:01.000");
  // One second and 1000 milliseconds are the same date, which pins the unit of each overload.
  EXPECT_EQ(FromUnixTimestamp(std::int32_t{1}), FromUnixTimestamp(std::int64_t{1000}));
  // 1767052800 seconds are exactly 20452 days, so the time of day is midnight and only the 123
  // milliseconds remain.
  EXPECT_EQ(ToString(FromUnixTimestamp(std::int64_t{1767052800123})), "2025-12-30 00:00:00.123");
}

TEST(DeviceUtilityTest, UniqueIdGoesThroughTheBridge) {
  engine::DeviceBridge::ClearCalls();
  std::string id = DeviceUtility::GetDeviceUniqueId();
  EXPECT_EQ(id, DeviceUtility::GetDeviceUniqueId()) << "stable per machine and user";
  EXPECT_FALSE(id.empty());
  const auto& calls = engine::DeviceBridge::Calls();
  // Two requests at three recorded calls each: the activity, the resolver and the setting. Nothing
  // is cached between them.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0].member, "currentActivity");
  EXPECT_EQ(calls[1].member, "getContentResolver");
  EXPECT_EQ(calls[2].target, "android.provider.Settings$Secure");
  EXPECT_EQ(calls[2].member, "getString");
  EXPECT_EQ(calls[2].arguments.back(), "android_id");
}

TEST(InternetConnectionTest, PollsReachabilityAndRunsActionsOnReconnect) {
  MutedConsole muted;
  // Handlers left by earlier tests would otherwise hear this one's events.
  engine::StaticEvents::ClearAll();
  engine::World world;  // a context of its own
  using engine::NetworkReachability;
  engine::Network::SetOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
  std::vector<bool> changes;
  InternetConnectionController::StatusChanged.Add([&](bool c) { changes.push_back(c); });
  // The state starts as not reachable, so the first reading is already a flip to true. The polling
  // routine then reads the same value and raises nothing, and the second Initialize does nothing.
  InternetConnectionController::Initialize();
  InternetConnectionController::Initialize();
  EXPECT_EQ(changes, (std::vector<bool>{true})) << "a connected device reports at initialisation";
  EXPECT_EQ(CoroutineController::Coroutines().size(), 1u) << "one polling routine";
  EXPECT_EQ(CoroutineController::Coroutines().count("InternetConnectionControllerPollRoutine"), 1u);

  engine::Network::SetOverride(NetworkReachability::NotReachable);
  // 70 frames of 1/60 second are about 1.17 seconds, enough for the one-second wait between polls
  // to run out once.
  world.RunFrames(70, 1.0f / 60);
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
  int ran = 0;
  // The connection is down by now, so the action waits for the next one.
  InternetConnectionController::DoAfterConnectionAvailable([&] { ++ran; });
  engine::Network::SetOverride(NetworkReachability::ReachableViaCarrierDataNetwork);
  world.RunFrames(70, 1.0f / 60);
  engine::Network::SetOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
  world.RunFrames(70, 1.0f / 60);
  EXPECT_EQ(changes, (std::vector<bool>{true, false, true})) << "carrier to LAN without a gap raises nothing";
  // A second loss and return. The action left the latch when it ran on the carrier network, so the
  // count stays at 1.
  engine::Network::SetOverride(NetworkReachability::NotReachable);
  world.RunFrames(70, 1.0f / 60);
  engine::Network::SetOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
  world.RunFrames(70, 1.0f / 60);
  EXPECT_EQ(ran, 1);
  engine::Network::SetOverride(std::nullopt);
  // The handler added above refers to a local vector and must not outlive it.
  engine::StaticEvents::ClearAll();
}
