#pragma once
// What the tests of the whole game share: the game's components registered,
// its statics put back to where a fresh process has them, a preference store
// of the test's own, and the boot scene in a world of the test's own.
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/assets/scene_loader.h"
#include "engine/audio/audio.h"
#include "engine/core/debug.h"
#include "engine/core/event.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/platform/http_client.h"
#include "engine/platform/player_prefs.h"
#include "engine/ui/pointer_input.h"
#include "framework/runtime/test_context.h"
#include "game/boot/game_components.h"
#include "sdks/ads/ads.h"
#include "sdks/advertising_id/advertising_id.h"
#include "sdks/attribution/attribution.h"
#include "sdks/engine_analytics/engine_analytics.h"
#include "sdks/outside_analytics/outside_analytics.h"
#include "sdks/social/social.h"
#include "sdks/tracking_consent/tracking_consent.h"

namespace game::testing_support {

// What a run leaves behind, put back as a fresh process has it: every static
// event's handlers (first, so that nothing a test subscribed hears the rest
// go), the current context (the framework's and the services' state, keyed
// routines stopped), and what stays process-wide below it: the speakers, the
// HTTP connections, and the SDK stand-ins of the current world (the
// process's own with none current). The screens' wiring to the flow is not
// among it: RegisterGameComponents hands them sources, not subscriptions, so
// it holds across resets.
inline void ResetGame() {
  engine::StaticEvents::ClearAll();
  vtx::testing::ResetFramework();
  engine::Audio::Reset();
  engine::HttpClient::Reset();
  sdk::EngineAnalytics::Instance().Reset();
  sdk::OutsideAnalytics::Instance().Reset();
  sdk::Attribution::Instance().Reset();
  sdk::Social::Instance().Reset();
  sdk::TrackingConsent::Instance().Reset();
  sdk::AdvertisingId::Instance().Reset();
  sdk::Ads::Instance().Reset();
}

// Quiet unless DH_TEST_LOG is set. False when the store cannot be opened.
[[nodiscard]] inline bool OpenGame(const std::string& prefsPath) {
  engine::Debug::SetConsoleOutput(std::getenv("DH_TEST_LOG") != nullptr);
  // A test program run by hand (outside ctest) reaches no HQ but one its
  // test names: never a developer's server on the shipped address.
  setenv("DH_SETTING_HQ_BASE_URL", "http://127.0.0.1:1/hq", 0);
  RegisterGameComponents();
  ResetGame();
  return engine::PlayerPrefs::Open(prefsPath);
}

// A world on the manual clock, made current, with the boot scene loaded on a
// phone-shaped screen. Null when the scene does not load.
[[nodiscard]] inline std::unique_ptr<engine::World> BootOnManualClock(int width = 540, int height = 1170) {
  auto world = std::make_unique<engine::World>(engine::World::ClockMode::Manual);
  engine::World::SetCurrent(world.get());
  engine::SceneLoader::Install(*world);
  engine::Screen::SetSize(width, height);
  if (!world->LoadScene("Boot")) return nullptr;
  return world;
}

// Undoes OpenGame, and drops the world (and any touch still down) first.
inline void CloseGame(std::unique_ptr<engine::World>& world) {
  engine::PointerInput::Clear();
  world.reset();
  ResetGame();
  engine::PlayerPrefs::Close();
  engine::Debug::SetConsoleOutput(true);
}

}  // namespace game::testing_support
