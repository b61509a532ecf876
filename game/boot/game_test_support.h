#pragma once
// What the tests of the whole game share: the game's components registered,
// its statics put back to where a fresh process has them, a preference store
// of the test's own, and the boot scene in a world of the test's own.
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/assets/scene_loader.h"
#include "engine/core/debug.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/platform/player_prefs.h"
#include "engine/ui/pointer_input.h"
#include "game/boot/game_components.h"

namespace game::testing_support {

// Quiet unless DH_TEST_LOG is set. False when the store cannot be opened.
[[nodiscard]] inline bool OpenGame(const std::string& prefsPath) {
  engine::Debug::SetConsoleOutput(std::getenv("DH_TEST_LOG") != nullptr);
  // A test program run by hand (outside ctest) reaches no HQ but one its
  // test names: never a developer's server on the shipped address.
  setenv("DH_SETTING_HQ_BASE_URL", "http://127.0.0.1:1/hq", 0);
  RegisterGameComponents();
  ResetGameStatics();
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
  ResetGameStatics();
  engine::PlayerPrefs::Close();
  engine::Debug::SetConsoleOutput(true);
}

}  // namespace game::testing_support
