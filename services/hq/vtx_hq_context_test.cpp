// The client's session belongs to the world that runs the game: two worlds
// in one process have their own, and a new world starts from nothing, with
// no reset list to keep.
#include <gtest/gtest.h>

#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/test_temp_dir.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/test_context.h"
#include "services/hq/vtx_hq.h"
#include "services/hq/vtx_hq_controller_base.h"
#include "services/hq/vtx_hq_game_settings.h"

namespace {

TEST(VtxHqContextTest, EachWorldHasItsOwnSessionAndANewWorldStartsClean) {
  engine::Debug::SetConsoleOutput(false);
  engine::testing::TempDir dir;
  ASSERT_TRUE(engine::PlayerPrefs::Open(dir.File("prefs.sqlite")));
  {
    engine::World game(engine::World::ClockMode::Manual);
    // Both worlds are alive at once, so a session kept in a process-wide variable would show up in
    // the viewer.
    engine::World viewer(engine::World::ClockMode::Manual);
    {
      engine::World::CurrentScope scope(game);
      vtx::VtxHq::Construct(vtx::VtxHqGameSettings("6478120953", false, false, false));
      vtx::VtxHqControllerBase::SetIsInitialized(true);
      // An assertion, not an expectation: unless the game world has a session, finding none in the
      // viewer would prove nothing.
      ASSERT_NE(vtx::VtxHq::Reporting(), nullptr);
    }
    {
      engine::World::CurrentScope scope(viewer);
      EXPECT_EQ(vtx::VtxHq::Reporting(), nullptr);
      EXPECT_EQ(vtx::VtxHq::LiveTune(), nullptr);
      EXPECT_FALSE(vtx::VtxHqControllerBase::IsInitialized());
      EXPECT_TRUE(vtx::VtxHq::GameSettings().AppStoreId().empty());
    }
    // Back in the first world after the other was current: its reporters, store id and open gate
    // must be as they were left. Declared after both worlds, this scope is also destroyed before
    // them.
    engine::World::CurrentScope scope(game);
    EXPECT_NE(vtx::VtxHq::LiveTune(), nullptr);
    EXPECT_EQ(vtx::VtxHq::GameSettings().AppStoreId(), "6478120953");
    EXPECT_TRUE(vtx::VtxHqControllerBase::IsInitialized());
  }
  // Created once the two earlier worlds are destroyed, so anything found here would have outlived
  // its world.
  engine::World next(engine::World::ClockMode::Manual);
  engine::World::CurrentScope scope(next);
  EXPECT_EQ(vtx::VtxHq::Reporting(), nullptr) << "the session ended with its world";
  EXPECT_EQ(vtx::VtxHq::Status(), vtx::VtxHq::InitializationStatus::NotStarted);
  EXPECT_FALSE(vtx::VtxHqControllerBase::IsInitialized());
  // Framework state is reset while the preferences are still open and this world is still current.
  vtx::testing::ResetFramework();
  engine::PlayerPrefs::Close();
  engine::Debug::SetConsoleOutput(true);
}

}  // namespace
