/*
 * Loads fixture scenes through World::LoadScene, with SceneLoader installed first, to check what a
 * load builds, keeps, replaces and reports.
 */
#include "engine/assets/scene_loader.h"

#include <gtest/gtest.h>

#include "engine/assets/test_components.h"

using namespace engine;
using namespace assets_test;

TEST_F(AssetsTest, SceneLoadBuildsEveryRootWithSharedIds) {
  SceneLoader::Install(world);
  GameObject* kept = world.CreateGameObject("Kept");
  world.DontDestroyOnLoad(kept);
  GameObject* stale = world.CreateGameObject("Stale");
  // A Ptr can be asked about its object after the load has destroyed it; the raw pointer can't.
  Ptr<GameObject> staleRef(stale);

  ASSERT_TRUE(world.LoadScene("Sample"));
  EXPECT_EQ(world.ActiveScene(), "Sample");
  EXPECT_FALSE(staleRef);
  EXPECT_NE(world.Find("Kept"), nullptr);
  GameObject* controllers = world.Find("Controllers");
  GameObject* button = world.Find("Button");
  ASSERT_TRUE(controllers && button);
  EXPECT_EQ(controllers->Scene(), "Sample");
  // References across roots, set before either woke.
  EXPECT_TRUE(controllers->GetComponent<Counter>()->sawPeerAtAwake);
  EXPECT_TRUE(button->GetComponent<Counter>()->sawPeerAtAwake);
  EXPECT_TRUE(Errors().empty());

  // Loading it again replaces the scene's objects, not adds to them.
  std::size_t count = world.ObjectCount();
  ASSERT_TRUE(world.LoadScene("Sample"));
  // The count includes Kept, which survives both loads, so equality means the old scene objects
  // went as the new ones came.
  EXPECT_EQ(world.ObjectCount(), count);
  world.RunFrames(2);
}

TEST_F(AssetsTest, BadScenesFailWithOneError) {
  SceneLoader::Install(world);
  struct Case {
    const char* name;
    const char* error;
  };
  const Case cases[] = {
      {"Missing", "scenes/Missing.json: not found"},
      {"Broken", "scenes/Broken.json: malformed JSON: "},
      {"../Resources/Test/Inner", "Scene '../Resources/Test/Inner' couldn't be loaded: invalid scene name."},
  };
  for (const auto& c : cases) {
    log.Clear();
    EXPECT_FALSE(world.LoadScene(c.name)) << c.name;
    ASSERT_EQ(Errors().size(), 1u) << c.name;
    // A prefix test, since the parser's text follows "malformed JSON: ".
    EXPECT_EQ(Errors()[0].rfind(c.error, 0), 0u) << Errors()[0];
  }
  // All three loads failed before an object was created, so the world is still empty.
  EXPECT_EQ(world.ObjectCount(), 0u);
}
