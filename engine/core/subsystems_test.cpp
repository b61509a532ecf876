// Subsystems: one per type, made on first use, destroyed newest first (one
// made inside another's constructor goes after it), and a world's go after
// its objects.
#include "engine/core/subsystems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"

using namespace engine;

namespace {
std::vector<std::string> g_ends;

struct First {
  ~First() { g_ends.push_back("First"); }
};
struct Second {
  ~Second() { g_ends.push_back("Second"); }
};
// Asks for First while it is being built.
struct NeedsFirst {
  explicit NeedsFirst(Subsystems& set) : first(set.Get<First>()) {}
  ~NeedsFirst() { g_ends.push_back("NeedsFirst"); }
  First& first;
};
// Asks for a subsystem while the set is being cleared.
struct LateAsker {
  explicit LateAsker(Subsystems& set) : set(set) {}
  ~LateAsker() {
    g_ends.push_back("LateAsker");
    set.Get<Second>();
  }
  Subsystems& set;
};

TEST(SubsystemsTest, OnePerTypeMadeOnFirstUse) {
  Subsystems set;
  EXPECT_EQ(set.Find<First>(), nullptr);
  First& a = set.Get<First>();
  EXPECT_EQ(&set.Get<First>(), &a);
  EXPECT_EQ(set.Find<First>(), &a);
  EXPECT_EQ(set.Find<Second>(), nullptr) << "types are told apart";
  EXPECT_EQ(set.Count(), 1u);
  g_ends.clear();
}

TEST(SubsystemsTest, DestroyedNewestFirstAndABuilderBeforeWhatItAskedFor) {
  g_ends.clear();
  {
    Subsystems set;
    set.Get<Second>();
    set.Get<NeedsFirst>(set);  // makes First, which is recorded before it
    EXPECT_EQ(set.Count(), 3u);
  }
  EXPECT_EQ(g_ends, (std::vector<std::string>{"NeedsFirst", "First", "Second"}));
}

TEST(SubsystemsTest, OneMadeWhileClearingGoesToo) {
  g_ends.clear();
  Subsystems set;
  set.Get<LateAsker>(set);
  set.Clear();
  EXPECT_EQ(set.Count(), 0u);
  EXPECT_EQ(g_ends, (std::vector<std::string>{"LateAsker", "Second"}));
  EXPECT_EQ(set.Find<LateAsker>(), nullptr);
}

// A world's subsystem, built from the world.
struct Registry {
  explicit Registry(World& w) : world(&w) {}
  ~Registry() { g_ends.push_back("Registry, objects left " + std::to_string(world->ObjectCount())); }
  World* world;
};

class Member : public Behaviour {
 public:
  void OnDestroy() override {
    // The world's subsystems are still there while its objects go.
    if (GetGameObject()->GetWorld()->Find<Registry>()) g_ends.push_back("Member");
  }
};

TEST(SubsystemsTest, AWorldsSubsystemsGoAfterItsObjects) {
  g_ends.clear();
  {
    World world;
    Registry& r = world.Get<Registry>();
    EXPECT_EQ(r.world, &world);
    world.CreateGameObject("A")->AddComponent<Member>();
  }
  EXPECT_EQ(g_ends, (std::vector<std::string>{"Member", "Registry, objects left 0"}));
}

}  // namespace
