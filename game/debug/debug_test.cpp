// The debug options on the real stat store of the booted game, the creative
// presets of every shipped level, and the cart stress test under real
// physics; all on the manual clock.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/scene_loader.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/debug_ui/debug_options.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/settings.h"
#include "engine/platform/test_temp_dir.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/ui/pointer_input.h"
#include "engine/ui/text.h"
#include "framework/stats/player_data.h"
#include "framework/stats/player_stats.h"
#include "game/boot/game_test_support.h"
#include "game/debug/creative_controller.h"
#include "game/debug/dh_debug_options.h"
#include "game/debug/rigidbody_cart_stress.h"
#include "game/flow/game_controller.h"
#include "game/flow/in_game_controller.h"
#include "services/analytics/vtx_analytics_controller.h"

namespace game {
namespace {

// Rows in the preference store's file, read past the store itself.
int StoredRows(const std::string& path) {
  sqlite3* db = nullptr;
  // Stays -1 if the file cannot be opened or the query fails, so that a failed read is not taken
  // for an empty table when a test expects 0.
  int rows = -1;
  // Opened read-only, so that the check neither creates a missing file nor changes the one under
  // test.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM prefs", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      rows = sqlite3_column_int(st, 0);
    // The statement has to be finalized before the close, or SQLite would refuse to close the
    // connection. Finalizing null does nothing, which covers a failed prepare.
    sqlite3_finalize(st);
  }
  // Also reached when the open failed, since SQLite usually hands back a handle to be closed even
  // then.
  sqlite3_close(db);
  return rows;
}

// SetUp opens the store and registers the options but builds no world. Tests call Boot or make a
// world of their own, which lets one test end a session and start the next launch on the same
// file.
class DebugTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Nothing listens there: the game starts as it does offline.
    engine::Settings::Set("hq_base_url", "http://127.0.0.1:1/hq");
    ASSERT_TRUE(testing_support::OpenGame(prefsPath));
    // The options container is one object for the whole process, so the registry is emptied first
    // and each test starts with it registered once.
    engine::DebugOptionsRegistry::Reset();
    DhDebugOptions::OnStartup();
  }
  void TearDown() override {
    // A test may finish with world already null, as the read-only options test does, so CloseGame
    // has to accept that.
    testing_support::CloseGame(world);
    engine::DebugOptionsRegistry::Reset();
    engine::RenderSettings::Reset();
    engine::Settings::Unset("hq_base_url");
  }
  // The boot scene, run until the first level is built.
  void Boot() {
    world = std::make_unique<engine::World>();
    engine::SceneLoader::Install(*world);
    ASSERT_TRUE(world->LoadScene("Boot"));
    // Stops as soon as a level exists, and gives up after 600 frames, ten seconds of game time.
    // Instance() is checked first because there may be no controller yet in the early frames.
    for (int i = 0; i < 600 && !(InGameController::Instance() && InGameController::Instance()->CurrentLevel()); ++i)
      world->Frame(1.0f / 60);
    ASSERT_TRUE(InGameController::Instance()->CurrentLevel());
  }
  // Looks the option up afresh on every call. A missing name is recorded as a failure and answered
  // with an action that does nothing, so the caller has an option to work with and the test goes
  // on to report the rest.
  static engine::DebugOption Option(const std::string& name) {
    auto o = engine::DebugOptionsRegistry::Find(name);
    EXPECT_TRUE(o) << name;
    return o ? *o : engine::DebugOption::Action(name, nullptr);
  }

  engine::testing::TempDir dir;
  // Has to stay below dir, because members are initialized in the order they are declared and this
  // one uses it.
  std::string prefsPath = dir.File("prefs.sqlite");
  std::unique_ptr<engine::World> world;
};

TEST_F(DebugTest, TheOptionsReadAndWriteThePlayersStatsClampedToTheirRanges) {
  Boot();
  vtx::PlayerData& data = vtx::PlayerData::Instance();
  // One list for each of the two events, so that the test can compare the names and their order.
  std::vector<std::string> changed, standard;
  auto own = DhDebugOptions::Current().PropertyChanged.Add(
      [&](DhDebugOptions* sender, const std::string& name) {
        EXPECT_EQ(sender, &DhDebugOptions::Current());
        changed.push_back(name);
      });
  auto standardToken = DhDebugOptions::Current().PropertyChangedEvent.Add(
      [&](engine::INotifyPropertyChanged*, const engine::PropertyChangedEventArgs& e) { standard.push_back(e.PropertyName); });

  // typed goes in through the option and stored is what must come out. read asks PlayerData
  // directly, so an option that merely remembered its own number would not pass.
  struct Case {
    const char* option;
    double typed;
    int stored;
    int (*read)();
  };
  // Each option gets a value inside its range, one below and one above. League runs from 0 to 4,
  // so 9 is stored as 4 and -2 as 0; the 1e12 for Level also lies far beyond what an int holds.
  for (const Case& c : std::vector<Case>{
           {"Level", 12, 12, [] { return vtx::PlayerData::Instance().PlayerLevel(); }},
           {"Level", 0, 1, [] { return vtx::PlayerData::Instance().PlayerLevel(); }},
           {"Level", 1e12, 9999, [] { return vtx::PlayerData::Instance().PlayerLevel(); }},
           {"League", 3, 3, [] { return vtx::PlayerData::Instance().LeaderboardLeagueIndex(); }},
           {"League", 9, 4, [] { return vtx::PlayerData::Instance().LeaderboardLeagueIndex(); }},
           {"League", -2, 0, [] { return vtx::PlayerData::Instance().LeaderboardLeagueIndex(); }},
           {"PositionInTheLeague", 17, 17, [] { return vtx::PlayerData::Instance().LeaderboardPosition(); }},
           {"PositionInTheLeague", 0, 1, [] { return vtx::PlayerData::Instance().LeaderboardPosition(); }},
           {"PositionInTheLeague", 5000, 200, [] { return vtx::PlayerData::Instance().LeaderboardPosition(); }},
       }) {
    Option(c.option).SetNumber(c.typed);
    EXPECT_EQ(c.read(), c.stored) << c.option << " = " << c.typed;
    // Read back through a newly found option, which shows that the value comes from the stat and
    // not from the option object that was just written.
    EXPECT_EQ(Option(c.option).NumberValue(), c.stored) << c.option;
  }
  // Nine writes give exactly nine notices in the order of the writes, clamped values included.
  EXPECT_EQ(changed, (std::vector<std::string>{"Level", "Level", "Level", "League", "League", "League",
                                                "PositionInTheLeague", "PositionInTheLeague",
                                                "PositionInTheLeague"}));
  EXPECT_EQ(standard, changed) << "the standard notification too";
  // The container outlives this test and both handlers write to its local vectors, so they must be
  // removed before those vectors go out of scope.
  DhDebugOptions::Current().PropertyChanged.Remove(own);
  DhDebugOptions::Current().PropertyChangedEvent.Remove(standardToken);

  int money = data.CurrencyAmount();
  Option("IncreaseMoney").Invoke();
  EXPECT_EQ(data.CurrencyAmount(), money + 10000);
  // Five below the maximum, 2147483647, so a step of 10000 cannot fit in an int and has to stop at
  // the top.
  data.SetCurrencyAmount(std::numeric_limits<std::int32_t>::max() - 5);
  Option("IncreaseMoney").Invoke();
  EXPECT_EQ(data.CurrencyAmount(), std::numeric_limits<std::int32_t>::max()) << "no overflow into the negative";

  // What was written is in the store for the next launch.
  vtx::PlayerStats::SaveDirtyStats(engine::PlayerPrefs::Lock::Wait);
  // World, game state and store are all dropped before the file is opened again, so the values
  // checked below can only have come from the file.
  world.reset();
  game::testing_support::ResetGame();
  engine::PlayerPrefs::Close();
  ASSERT_TRUE(engine::PlayerPrefs::Open(prefsPath));
  Boot();
  // The last values written above, both clamped ones: 1e12 became 9999 and 5000 became 200.
  EXPECT_EQ(data.PlayerLevel(), 9999);
  EXPECT_EQ(data.LeaderboardPosition(), 200);
}

TEST_F(DebugTest, TheReadOnlyOptionsShowTheBuildTheBackendAndTheLeagues) {
  Boot();
  EXPECT_EQ(Option("ItemName").TextValue(), "DeepHaulAndroid");
  EXPECT_EQ(Option("BuildNumber").TextValue(), "55");
  EXPECT_EQ(Option("BuildParameters").TextValue(),
            "Is Debug Mode: false\nIs Log Mode: false\nIs Local Mode: false\nIs App Bundle: True");
  // The player id is 0 while HQ has given none, and the option shows this text in place of the
  // number.
  EXPECT_EQ(Option("PlayerId").TextValue(), "Not Initialized yet.") << "offline: HQ gave no id";
  EXPECT_EQ(Option("ConnectedServer").TextValue(), "HQ : http://127.0.0.1:1/hq");
  std::string leagues = Option("LeagueData").TextValue();
  // rfind with position 0 looks only at the start of the text, so this is a "starts with" test.
  EXPECT_EQ(leagues.rfind("\nLeague Name: BRONZE\nTotal Competitors: 50\nMin Progress: ", 0), 0u) << leagues;
  EXPECT_NE(leagues.find("\nLeague Name: DIAMOND\nTotal Competitors: 200\n"), std::string::npos) << leagues;
  EXPECT_EQ(leagues.back(), '\n');
  // With the world gone there is no panel to read the leagues from, and the option has to return
  // empty text instead of failing.
  world.reset();
  EXPECT_EQ(Option("LeagueData").TextValue(), "") << "no game-over panel, no league data";
}

TEST_F(DebugTest, TheTestEventsReachTheAnalyticsWithTheirParameters) {
  Boot();
  std::vector<std::pair<std::string, std::string>> sent;
  vtx::VtxAnalyticsController::ReportSent.Add(
      [&](const std::string& name, std::optional<float> value, const vtx::AnalyticsParameters& parameters) {
        // Both events are sent without a number; only the parameters carry data.
        EXPECT_FALSE(value);
        sent.emplace_back(name, parameters ? parameters->dump() : "none");
      });
  Option("SendStringAndIntParameter").Invoke();
  Option("SendOnlyStringParameter").Invoke();
  ASSERT_EQ(sent.size(), 2u);
  // Compared as whole JSON text, so the order of the keys counts as well as their values. The int
  // must appear as 33 without quotes.
  EXPECT_EQ(sent[0], (std::pair<std::string, std::string>{"Test Event 1", R"({"TestKey1":"TestValue1","TestKey2":33})"}));
  EXPECT_EQ(sent[1],
            (std::pair<std::string, std::string>{"Test Event 2", R"({"TestKey1":"TestValue1","TestKey2":"TestValue2"})"}));
}

TEST_F(DebugTest, ClearingTheStoredPreferencesDeletesEverythingAndQuitsWithNothingWrittenBack) {
  Boot();
  vtx::PlayerData::Instance().SetPlayerLevel(7);
  // Written out now so that the file has rows to lose; otherwise the zero expected further down
  // would prove nothing.
  vtx::PlayerStats::SaveDirtyStats(engine::PlayerPrefs::Lock::Wait);
  ASSERT_GT(StoredRows(prefsPath), 3);

  // Offline, the A/B actions can reach no one: nothing is deleted.
  Option("UpdateAbTest").Invoke();
  Option("ClearAbTest").Invoke();
  // One more frame, in case a request to quit shows only after the actions have returned.
  world->Frame(1.0f / 60);
  EXPECT_FALSE(world->QuitRequested());
  EXPECT_GT(StoredRows(prefsPath), 3);

  vtx::PlayerData::Instance().SetCurrencyAmount(4321);  // dirty: the quit would save it
  Option("ClearStoredPreferences").Invoke();
  EXPECT_TRUE(world->QuitRequested());
  // Counted while the store is still open: the first deletion takes effect at once and does not
  // wait for the close.
  EXPECT_EQ(StoredRows(prefsPath), 0);
  // The application's quit: every behaviour's quit saves, then the last save.
  world->Quit();
  // The level and money in memory can put rows back after that first deletion, and only the
  // deletion at the close removes them again.
  vtx::PlayerStats::SaveDirtyStats(engine::PlayerPrefs::Lock::Wait);
  engine::PlayerPrefs::Close();
  EXPECT_EQ(StoredRows(prefsPath), 0) << "the quit's own saves were deleted as the store closed";

  // The next launch is a fresh install, and a later close deletes nothing.
  world.reset();
  game::testing_support::ResetGame();
  ASSERT_TRUE(engine::PlayerPrefs::Open(prefsPath));
  Boot();
  // Level 1 and not the 7 saved earlier, so nothing of the old player came back.
  EXPECT_EQ(vtx::PlayerData::Instance().PlayerLevel(), 1);
  vtx::PlayerStats::SaveDirtyStats(engine::PlayerPrefs::Lock::Wait);
  world.reset();
  engine::PlayerPrefs::Close();
  // The deletion at the close has to be used up by one close. If it stayed set, this ordinary save
  // and close would leave the table empty again.
  EXPECT_GT(StoredRows(prefsPath), 0);
}

TEST(CreativeControllerIndexTest, UpdateIndexStepsAndWrapsToTheFirst) {
  struct Case {
    int index, count, next;
  };
  // -1 is the state before any preset is chosen, and steps to 0. With a single preset the index
  // stays at 0, and an index already past the end, 5 of 3, also goes to the first.
  for (Case c : std::vector<Case>{{-1, 4, 0}, {0, 4, 1}, {2, 4, 3}, {3, 4, 0}, {0, 1, 0}, {5, 3, 0}}) {
    int index = c.index;
    // The index is passed by reference and changed in place; the case keeps the old value for the
    // message.
    CreativeController::UpdateIndex(index, c.count);
    EXPECT_EQ(index, c.next) << c.index << " of " << c.count;
  }
}

// Uses the store and options of DebugTest but skips the boot scene, so that levels can be tried
// one by one without playing up to them.
class CreativeTest : public DebugTest {
 protected:
  // The level alone, as the game builds it, in a world of its own.
  CreativeController* Level(const std::string& name) {
    world = std::make_unique<engine::World>();
    engine::World::SetCurrent(world.get());
    auto level = engine::Resources::Load("Levels/Level_" + name);
    EXPECT_TRUE(level) << name;
    // A fatal ASSERT cannot be used in a function that returns a value, so the failure is recorded
    // above and null is returned for the caller to assert on.
    if (!level) return nullptr;
    engine::Resources::Instantiate(level, nullptr, world.get());
    // Gives the new objects one frame before the controller is looked up. The pointer returned
    // belongs to the world and is good only until that world is reset.
    world->Frame(1.0f / 60);
    return world->FindObjectOfType<CreativeController>();
  }
  // Searches the direct children only and returns the first with that name, or null. Objects
  // switched off are found too, which the tests need since sea and buildings start inactive.
  static engine::GameObject* Child(engine::GameObject* root, const std::string& name) {
    for (int i = 0; i < root->GetTransform()->ChildCount(); ++i)
      if (root->GetTransform()->GetChild(i)->GetGameObject()->Name() == name)
        return root->GetTransform()->GetChild(i)->GetGameObject();
    return nullptr;
  }
};

TEST_F(CreativeTest, EveryLevelCyclesThroughItsPresetsOnTheKeyAndEachSetsSkySeaBuildingsAndFog) {
  for (const char* name : {"A", "B", "C"}) {
    SCOPED_TRACE(name);
    CreativeController* creative = Level(name);
    ASSERT_TRUE(creative);
    engine::GameObject* root = creative->GetGameObject();
    engine::GameObject* sea = Child(root, "Sea");
    engine::GameObject* buildings = Child(root, "Buildings");
    ASSERT_TRUE(sea && buildings);
    EXPECT_FALSE(sea->ActiveSelf()) << "a level plays with its own look";
    EXPECT_FALSE(buildings->ActiveSelf());
    const auto& presets = creative->Presets();
    ASSERT_GE(presets.size(), 4u) << "three presets and the level's own look";
    int withSea = 0, withBuildings = 0;
    std::set<const engine::Material*> skies;
    for (std::size_t k = 0; k < presets.size(); ++k) {
      // In round k the index is still k - 1, from -1 in the first, and a key other than C must
      // leave it there.
      CreativeController::PressKey('x');
      EXPECT_EQ(creative->PresetIndex(), static_cast<int>(k) - 1) << "another key changes nothing";
      // A capital here and a small letter after the loop, so both forms of the key are covered.
      CreativeController::PressKey('C');
      ASSERT_EQ(creative->PresetIndex(), static_cast<int>(k));
      const CreativePreset& p = presets[k];
      SCOPED_TRACE(p._name);
      EXPECT_EQ(sea->ActiveSelf(), p._hasSea);
      EXPECT_EQ(buildings->ActiveSelf(), p._hasBuildings);
      EXPECT_EQ(engine::RenderSettings::Fog(), p._hasFog);
      // The colour is compared only when the preset has fog; without fog it is not seen.
      if (p._hasFog) {
        EXPECT_EQ(engine::RenderSettings::FogColor(), p._fogColor);
      }
      ASSERT_TRUE(p._skyboxMaterial);
      EXPECT_EQ(engine::RenderSettings::Skybox(), p._skyboxMaterial);
      // Collected by address, so two presets that share one sky material count once and the sizes
      // compared after the loop would differ.
      skies.insert(p._skyboxMaterial.get());
      if (p._hasSea) {
        ++withSea;
        for (auto* r : sea->GetComponentsInChildren<engine::MeshRenderer>())
          EXPECT_EQ(r->SharedMaterial(), p._seaMaterial);
      }
      if (p._hasBuildings) {
        ++withBuildings;
        auto blocks = Child(buildings, "InsideBuildings")->GetComponentsInChildren<engine::MeshRenderer>();
        EXPECT_GT(blocks.size(), 20u);
        for (auto* r : blocks) EXPECT_EQ(r->SharedMaterial(), p._buildingMaterial);
        // The blocks above are checked by which material they share, the ground by its colour,
        // because a preset names a material for the one and only a colour for the other.
        for (auto* r : Child(buildings, "BuildingsGround")->GetComponentsInChildren<engine::MeshRenderer>())
          EXPECT_EQ(r->GetMaterial()->GetColor(), p._buildingsGroundColor);
      }
    }
    // The checks inside the two branches run only for presets that have a sea or buildings; these
    // counts make sure they ran.
    EXPECT_GE(withSea, 2);
    EXPECT_GE(withBuildings, 2);
    EXPECT_EQ(skies.size(), presets.size()) << "a sky of its own for each";
    CreativeController::PressKey('c');
    EXPECT_EQ(creative->PresetIndex(), 0) << "after the last, the first";
    // Dropped before the next round, since Level() builds the new world before its assignment
    // would destroy the old one.
    world.reset();
  }
}

// Loads the stress scene in place of the boot scene, with no level and no InGameController to wait
// for.
class StressTest : public DebugTest {
 protected:
  void SetUp() override {
    DebugTest::SetUp();
    // Set before the scene loads, so that the press at 270, 500 lies on a screen of known size, in
    // the middle of its width.
    engine::Screen::SetSize(540, 1170);
    world = std::make_unique<engine::World>(engine::World::ClockMode::Manual);
    engine::SceneLoader::Install(*world);
    ASSERT_TRUE(world->LoadScene("StressTestForRigidbodyCart"));
    world->Frame(1.0f / 60);
    stress = world->FindObjectOfType<StressTestForRigidbodyCart>();
    ASSERT_TRUE(stress);
  }
  // The press and the release each get a frame of their own; set within the same frame, the press
  // could be missed. One tap therefore costs two frames.
  void Tap() {
    engine::PointerInput::Down(0, {270, 500});
    world->Frame(1.0f / 60);
    engine::PointerInput::Up(0, {270, 500});
    world->Frame(1.0f / 60);
  }
  // Whole frames only: 0.3 seconds runs 18 frames and 3 seconds runs 180.
  void Run(float seconds) {
    for (int i = static_cast<int>(seconds * 60); i > 0; --i) world->Frame(1.0f / 60);
  }
  // Reads the first Text found in the world, so the scene's counter has to be the one this search
  // returns.
  std::string Counter() { return world->FindObjectOfType<engine::Text>()->GetText(); }
  StressTestForRigidbodyCart* stress = nullptr;
};

TEST_F(StressTest, EachPressDropsAnObstacleIntoTheCartAndRestingOnesAreFrozenAndCounted) {
  engine::LogCapture log;
  for (int i = 0; i < 4; ++i) {
    Tap();
    Run(0.3f);
  }
  EXPECT_EQ(stress->SpawnedCount(), 4);
  ASSERT_EQ(stress->Tracking().size(), 4u);
  // The bodies are noted down now because Tracking() is empty once the items rest, and the checks
  // at the end still need them.
  std::vector<engine::Rigidbody*> bodies;
  for (const auto& t : stress->Tracking()) bodies.push_back(t.RB.Get());
  for (auto* rb : bodies) EXPECT_FALSE(rb->IsKinematic()) << "falling under physics";
  EXPECT_EQ(stress->RestingCount(), 0);

  // Four rounds of 2 + 18 frames take about 1.3 seconds, so the oldest item is now some 4.3
  // seconds old. After the next run even the youngest is past 6, so all four must have turned to
  // resting in between.
  Run(3.0f);  // all still in the cart, but the first not yet five seconds old
  EXPECT_EQ(stress->RestingCount(), 0);
  Run(3.0f);
  EXPECT_EQ(stress->RestingCount(), 4);
  EXPECT_TRUE(stress->Tracking().empty());
  for (auto* rb : bodies) {
    EXPECT_TRUE(rb->IsKinematic()) << "frozen";
    engine::Vector3 p = rb->GetTransform()->Position();
    // The limits are the cart's inside, in world units: an item that bounced over a wall fails on
    // x or z, one that fell through the floor fails on y.
    EXPECT_LT(std::abs(p.x), 0.9f) << "in the cart";
    EXPECT_LT(std::abs(p.z), 1.2f) << "in the cart";
    EXPECT_GT(p.y, 0.4f) << "on its floor, not through it";
    EXPECT_LT(p.y, 1.6f);
  }
  EXPECT_EQ(Counter().rfind("Resting items: 4\n", 0), 0u) << Counter();
  // The capture was opened before the first tap, so an error logged at any point of the run fails
  // the test.
  for (const auto& e : log.OfType(engine::LogType::Error)) ADD_FAILURE() << e.message;
}

}  // namespace
}  // namespace game
