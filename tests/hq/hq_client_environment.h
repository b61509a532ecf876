#pragma once
// The process-wide state an end-to-end test of the HQ client sets up around
// each case: a reachable network, a preference store, the client's settings
// for the test server's game, the network's clock stepped with the test's
// frames, and the console quiet unless DH_TEST_LOG is set.
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/core/debug.h"
#include "engine/platform/http_client.h"
#include "engine/platform/http_client_clock.h"
#include "engine/platform/network.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/settings.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/internet_connection_controller.h"
#include "framework/runtime/test_context.h"
#include "framework/runtime/vtx_log.h"
#include "services/hq/vtx_hq.h"
#include "services/hq/vtx_hq_controller_base.h"
#include "tests/hq/hq_test_support.h"

namespace hqtest {

// False when the preference store does not open.
inline bool EnterClientEnvironment(const std::string& prefsFile) {
  engine::Debug::SetConsoleOutput(std::getenv("DH_TEST_LOG") != nullptr);
  engine::Network::SetOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  // Time-outs and retry intervals count the manual clock's seconds, so a test
  // waits for none of them in real time.
  engine::HttpClientClock::FollowFrames();
  if (!engine::PlayerPrefs::Open(prefsFile)) return false;
  engine::Settings::Set("hq_game_id", "1");
  engine::Settings::Set("hq_secret_key", HqServer::Secret);
  engine::Settings::Set("application_version", "0.1");
  return true;
}

inline void LeaveClientEnvironment() {
  engine::PlayerPrefs::Close();
  for (const char* key : {"hq_game_id", "hq_secret_key", "hq_base_url", "application_version"})
    engine::Settings::Unset(key);
  engine::Network::SetOverride(std::nullopt);
  engine::HttpClientClock::UseRealTime();
  vtx::VtxLog::IsDebugModeOn = false;
  engine::Debug::SetConsoleOutput(true);
}

// The client's statics as a new process has them: what a relaunch resets.
inline void ResetClientStatics() {
  vtx::testing::ResetFramework();
  engine::HttpClient::Reset();
}

}  // namespace hqtest
