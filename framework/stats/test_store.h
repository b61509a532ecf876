#pragma once
// The fixture of the stat store tests: a real preference store in a fresh
// temporary file, a world on the manual clock to run the save loop, and the
// framework's state put back (ResetFramework) before and after each test and
// at each relaunch.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/obscured_prefs.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/test_temp_dir.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/test_context.h"
#include "framework/runtime/vtx_log.h"
#include "framework/stats/player_data.h"
#include "framework/stats/player_stats.h"
#include "framework/stats/temp_stats.h"

namespace vtx::testing {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetConsoleOutput(false);
    ResetFramework();
    VtxLog::IsDebugModeOn = true;
    ASSERT_TRUE(engine::PlayerPrefs::Open(path));
  }
  void TearDown() override {
    ResetFramework();
    engine::PlayerPrefs::Close();
    engine::Time::SetTimeScale(1.0f);
    VtxLog::IsDebugModeOn = false;
    engine::Debug::SetConsoleOutput(true);
  }

  // The next launch: the store file is reopened and the defaults are fresh.
  void Relaunch() {
    ResetFramework();
    engine::PlayerPrefs::Close();
    ASSERT_TRUE(engine::PlayerPrefs::Open(path));
  }

  static std::int32_t StoredInt(std::string_view key) { return engine::ObscuredPrefs::GetInt(key, -12345); }

  engine::testing::TempDir dir;
  std::string path = dir.File("prefs.sqlite");
  engine::World world;
};

}  // namespace vtx::testing
