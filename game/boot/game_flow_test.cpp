// The game spine played on the manual clock: the real boot scene and level
// templates, a real preference store, the level loop driven by AutoPlay.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/assets/scene_loader.h"
#include "engine/audio/audio.h"
#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/settings.h"
#include "engine/platform/test_temp_dir.h"
#include "engine/ui/back_button.h"
#include "engine/ui/rect_transform.h"
#include "framework/navigation/nav.h"
#include "framework/navigation/popup_manager.h"
#include "framework/stats/int_stat.h"
#include "framework/stats/player_data.h"
#include "framework/stats/player_stats.h"
#include "game/boot/game_test_support.h"
#include "game/debug/auto_play.h"
#include "game/debug/bot_player.h"
#include "game/digging/fragments.h"
#include "game/digging/shovel_behaviour.h"
#include "game/digging/soil_ball_behaviour.h"
#include "game/flow/crossfade_behaviour.h"
#include "game/flow/game_controller.h"
#include "game/flow/in_game_controller.h"
#include "game/flow/level_behaviour.h"
#include "game/player/player_behaviour.h"
#include "game/screens/common_ui_controller.h"
#include "game/screens/game_over_panel_params.h"
#include "game/screens/in_game_panel.h"
#include "game/tutorial/tap_tutorial.h"
#include "services/analytics/vtx_analytics_controller.h"
#include "sdks/engine_analytics/engine_analytics.h"
#include "services/hq/vtx_hq.h"

using namespace game;

namespace {

class GameFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Nothing listens there: the game starts as it would offline.
    engine::Settings::Set("hq_base_url", "http://127.0.0.1:1/hq");
    ASSERT_TRUE(testing_support::OpenGame(prefsPath));
  }
  void TearDown() override {
    testing_support::CloseGame(world);
    engine::Settings::Unset("hq_base_url");
  }

  // Boots the boot scene in a new world and records what the loop does.
  // `beforeScene` runs in the new world before its boot scene loads.
  void Boot(AutoPlay::Result result, const std::function<void()>& beforeScene = nullptr) {
    world = std::make_unique<engine::World>();
    if (beforeScene) beforeScene();
    engine::SceneLoader::Install(*world);
    InGameController::GameStarted.Add([this] {
      levels.push_back(InGameController::Instance()->CurrentLevel()->GetGameObject()->Name());
    });
    DhLevelBehaviour::LevelCompleted.Add([this](bool won) { results.push_back(won); });
    ASSERT_TRUE(world->LoadScene("Boot"));
    VertexNavigation::Nav::Panel()->ActiveViewChanged.Add([this](const std::string&) {
      if (auto p = std::dynamic_pointer_cast<GameOverPanelParams>(VertexNavigation::Nav::Panel()->ActiveParams()))
        coins.push_back(p->EarnedCoin);
    });
    world->CreateGameObject("_AutoPlay")->AddComponent<AutoPlay>(result, 2.0f);
  }
  // The crossfade covers the screen before a level is built: a second is enough.
  void Settle() { world->RunFrames(60, 1.0f / 60); }
  // Plays until `count` levels have ended and their game-over panels were left.
  void PlayLevels(int count) {
    int ended = 0;
    auto token = InGameController::GameEnded.Add([&](bool) { ++ended; });
    for (int frame = 0; frame < 60 * 60 && ended < count; ++frame) world->Frame(1.0f / 60);
    InGameController::GameEnded.Remove(token);
    ASSERT_EQ(ended, count);
  }
  int PlayerLevel() { return vtx::PlayerData::Instance().PlayerLevel(); }

  engine::testing::TempDir dir;
  std::string prefsPath = dir.File("prefs.sqlite");
  std::unique_ptr<engine::World> world;
  std::vector<std::string> levels;
  std::vector<bool> results;
  std::vector<int> coins;

  // What the boot scene's analytics dispatcher handed to the engine's service.
  static int EngineEventsNamed(const std::string& name) {
    int n = 0;
    for (const auto& call : sdk::EngineAnalytics::Instance().Calls()) n += call.Args["name"] == name;
    return n;
  }
};

}  // namespace

TEST_F(GameFlowTest, LevelsCycleAndOnlyAWinRaisesThePlayerLevel) {
  Boot(AutoPlay::Result::Alternate);  // won, lost, won, lost, won
  PlayLevels(5);
  Settle();
  // Player levels 1, 2, 2, 3, 3, 4 over the list [A, B, C].
  EXPECT_EQ(levels, (std::vector<std::string>{"@Level_A", "@Level_B", "@Level_B", "@Level_C", "@Level_C", "@Level_A"}));
  EXPECT_EQ(results, (std::vector<bool>{true, false, true, false, true}));
  EXPECT_EQ(PlayerLevel(), 4);
  // No HQ answers here: every attempt waits in the progress records, one
  // per level and result, after the time from the first launch.
  std::vector<std::string> finished, running;
  for (const auto& [key, record] : vtx::VtxHq::PlayerProgress().Finalized()) finished.push_back(key);
  for (const auto& [key, record] : vtx::VtxHq::PlayerProgress().NonFinalized()) running.push_back(key);
  EXPECT_EQ(finished, (std::vector<std::string>{"GameStart1", "L0011", "L0020", "L0021", "L0030", "L0031"}))
      << "one stop per attempt, after its start";
  EXPECT_EQ(running, (std::vector<std::string>{"L004"})) << "the sixth attempt is running";
  EXPECT_EQ(EngineEventsNamed("FirstLevelCompleted"), 1);
  ASSERT_EQ(coins.size(), 5u);
  for (int c : coins) {
    EXPECT_GE(c, 100);
    EXPECT_LE(c, 199);
  }
  EXPECT_EQ(world->FindObjectsOfType<DhLevelBehaviour>().size(), 1u) << "each attempt's level object is destroyed";
  // Each ended level sounds its result.
  EXPECT_EQ(engine::Audio::Recorder()->Count("win"), 3);
  EXPECT_EQ(engine::Audio::Recorder()->Count("lose"), 2);
}

TEST_F(GameFlowTest, FirstCompletedLevelIsReportedOnceEvenWhenLost) {
  Boot(AutoPlay::Result::Lost);
  PlayLevels(3);
  Settle();
  EXPECT_EQ(PlayerLevel(), 1);
  EXPECT_EQ(levels, (std::vector<std::string>{"@Level_A", "@Level_A", "@Level_A", "@Level_A"}));
  EXPECT_EQ(EngineEventsNamed("FirstLevelCompleted"), 1);
  EXPECT_TRUE(vtx::PlayerData::Instance().FirstLevelCompleted());
}

TEST_F(GameFlowTest, TheTapHintOfALevelStartIsStoppedWhenTheLevelCompletes) {
  engine::LogCapture log;
  Boot(AutoPlay::Result::Won);
  // The boot scene's tap view; each level's start shows it, and AutoPlay
  // never touches the screen, so only the level's end takes it away.
  auto* tap = world->FindObjectOfType<TapTutorial>(true);
  ASSERT_NE(tap, nullptr);
  engine::GameObject* view = tap->GetGameObject();
  std::vector<bool> shownAtEnd, hiddenAtNextStart;
  DhLevelBehaviour::LevelCompleted.Add([&](bool) { shownAtEnd.push_back(view->ActiveSelf()); });
  InGameController::GameStarted.Add([&] { hiddenAtNextStart.push_back(!view->ActiveSelf()); });
  PlayLevels(2);
  Settle();
  EXPECT_EQ(shownAtEnd, (std::vector<bool>{true, true})) << "each level showed its hint to its end";
  EXPECT_EQ(hiddenAtNextStart, std::vector<bool>(hiddenAtNextStart.size(), true))
      << "and the next level started with none left over";
  EXPECT_TRUE(view->ActiveSelf()) << "the third level's hint";
  EXPECT_FALSE(log.Contains(engine::LogType::Error, "tutorial")) << "one hint at a time, never refused";
}

TEST_F(GameFlowTest, LevelCompleteCountsOnlyTheFirstCall) {
  Boot(AutoPlay::Result::Won);
  Settle();
  auto* level = dynamic_cast<DhLevelBehaviour*>(InGameController::Instance()->CurrentLevel());
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->GetGameObject()->Name(), "@Level_A");
  level->LevelComplete(true, 1);
  level->LevelComplete(false, 0);
  world->RunFrames(150, 1.0f / 60);
  EXPECT_EQ(results, (std::vector<bool>{true}));
  EXPECT_EQ(coins.size(), 1u) << "one game-over panel";
}

TEST_F(GameFlowTest, LevelChoiceRepeatsTheListInACycle) {
  Boot(AutoPlay::Result::Won);
  auto* controller = InGameController::Instance();
  controller->SetLevels({"A", "B", "C"});
  const std::pair<int, const char*> cases[] = {{1, "A"}, {2, "B"}, {3, "C"}, {4, "A"}, {7, "A"}, {8, "B"}};
  for (auto [playerLevel, name] : cases)
    EXPECT_EQ(controller->GetLevelToLoad(playerLevel), std::string("Levels/Level_") + name) << playerLevel;
}

TEST_F(GameFlowTest, StatsSurviveARestartAndPauseSavesButResumeDoesNot) {
  Boot(AutoPlay::Result::Won);
  PlayLevels(2);
  ASSERT_EQ(PlayerLevel(), 3);
  const int earned = vtx::PlayerData::Instance().CurrencyAmount();
  EXPECT_GT(earned, 0) << "both rewards were claimed";
  world->SetPaused(true);
  vtx::PlayerData::Instance().SetCurrencyAmount(77);
  world->SetPaused(false);  // resuming saves nothing
  // A process that dies here keeps what the pause saved.
  world.reset();
  game::testing_support::ResetGame();
  engine::PlayerPrefs::Close();
  ASSERT_TRUE(engine::PlayerPrefs::Open(prefsPath));
  levels.clear();
  Boot(AutoPlay::Result::Won);
  Settle();
  EXPECT_EQ(PlayerLevel(), 3);
  EXPECT_EQ(vtx::PlayerData::Instance().CurrencyAmount(), earned);
  EXPECT_EQ(levels, (std::vector<std::string>{"@Level_C"}));
  vtx::PlayerData::Instance().SetCurrencyAmount(55);
  world->Quit();  // quitting saves
  world.reset();
  game::testing_support::ResetGame();
  engine::PlayerPrefs::Close();
  ASSERT_TRUE(engine::PlayerPrefs::Open(prefsPath));
  Boot(AutoPlay::Result::Won);
  EXPECT_EQ(vtx::PlayerData::Instance().CurrencyAmount(), 55);
}

TEST_F(GameFlowTest, AReloadedBootSceneLeavesNoHandlerOfTheOldControllers) {
  Boot(AutoPlay::Result::Won);
  Settle();
  const std::size_t ended = InGameController::GameEnded.Count();
  const std::size_t restarted = InGamePanel::LevelRestarted.Count();
  const std::size_t completed = LevelBehaviour::Completed.Count();
  ASSERT_TRUE(world->LoadScene("Boot"));
  Settle();
  EXPECT_EQ(InGameController::GameEnded.Count(), ended);
  EXPECT_EQ(InGamePanel::LevelRestarted.Count(), restarted);
  EXPECT_EQ(LevelBehaviour::Completed.Count(), completed);
  results.clear();
  world->CreateGameObject("_AutoPlay")->AddComponent<AutoPlay>(AutoPlay::Result::Won, 2.0f);
  PlayLevels(1);
  EXPECT_EQ(results, (std::vector<bool>{true}));
}

// A boot scene that lacks the crossfade or the in-game controller: the piece
// is taken out as the scene is built, before anything wakes (the crossfade
// with its full-screen image, which would cover the claim button).
TEST_F(GameFlowTest, ABootSceneWithoutACrossfadeOrLevelControllerSaysSoOnceAndRuns) {
  struct Case {
    const char* what;
    std::function<engine::Behaviour*(engine::World&)> find;
    const char* error;
    int levels;
  };
  const Case cases[] = {
      {"no crossfade", [](engine::World& w) -> engine::Behaviour* { return w.FindObjectOfType<CrossfadeBehaviour>(true); },
       "no crossfade", 2},
      {"no in-game controller",
       [](engine::World& w) -> engine::Behaviour* { return w.FindObjectOfType<InGameController>(true); },
       "InGameController", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine::LogCapture log;
    world = std::make_unique<engine::World>();
    world->SetSceneLoader([&](engine::World& w, const std::string& name) {
      bool ok = engine::SceneLoader::Load(w, name);
      if (engine::Behaviour* piece = c.find(w)) {
        if (dynamic_cast<CrossfadeBehaviour*>(piece))
          engine::Object::DestroyImmediate(piece->GetGameObject());
        else
          engine::Object::DestroyImmediate(piece);
      }
      return ok;
    });
    int ended = 0;
    InGameController::GameEnded.Add([&](bool) { ++ended; });
    ASSERT_TRUE(world->LoadScene("Boot"));
    world->CreateGameObject("_AutoPlay")->AddComponent<AutoPlay>(AutoPlay::Result::Won, 2.0f);
    for (int frame = 0; frame < 60 * 30 && ended < 2; ++frame) world->Frame(1.0f / 60);
    EXPECT_EQ(ended, c.levels);
    std::vector<std::string> errors;
    for (const auto& e : log.OfType(engine::LogType::Error)) errors.push_back(e.message);
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors.back());
    EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    world.reset();
    game::testing_support::ResetGame();
  }
}

// The bot, which looks for the level every frame, in a boot scene without
// the in-game controller: the missing piece is reported once, not per frame.
TEST_F(GameFlowTest, ABootSceneWithoutALevelControllerSaysSoOnceToTheBot) {
  engine::LogCapture log;
  world = std::make_unique<engine::World>();
  world->SetSceneLoader([](engine::World& w, const std::string& name) {
    bool ok = engine::SceneLoader::Load(w, name);
    if (auto* controller = w.FindObjectOfType<InGameController>(true)) engine::Object::DestroyImmediate(controller);
    return ok;
  });
  ASSERT_TRUE(world->LoadScene("Boot"));
  world->CreateGameObject("_Bot")->AddComponent<BotPlayer>();
  world->RunFrames(600, 1.0f / 60);
  std::vector<std::string> errors;
  for (const auto& e : log.OfType(engine::LogType::Error)) errors.push_back(e.message);
  ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors.back());
  EXPECT_NE(errors[0].find("InGameController"), std::string::npos) << errors[0];
}

// Values at the ends of the int range (the debug options reach them; a
// damaged store holds anything, past the stats' own bounds): a won level
// plays through, the level stays at the top instead of wrapping back to 1,
// and an income factor below 1 pays as 1 rather than taking money away.
TEST_F(GameFlowTest, NumbersAtTheEndsOfTheirRangesPlayAWonLevelThrough) {
  constexpr int Max = std::numeric_limits<int>::max(), Min = std::numeric_limits<int>::min();
  using Keys = vtx::PlayerData::StatKeys;
  struct Case {
    const char* what;
    std::string_view key;
    int value;
    int levelAfter;  // after one won level
  };
  const Case cases[] = {
      {"level-top", Keys::PlayerLevel, Max, Max},     {"level-bottom", Keys::PlayerLevel, Min, Min + 1},
      {"shovel-top", Keys::ShovelPower, Max, 2},      {"shovel-bottom", Keys::ShovelPower, Min, 2},
      {"cart-top", Keys::CartPower, Max, 2},          {"cart-bottom", Keys::CartPower, Min, 2},
      {"income", Keys::IncomeFactor, -1000, 2},       {"rank", Keys::LeaderboardPosition, Max, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.reset();
    game::testing_support::ResetGame();
    engine::PlayerPrefs::Close();
    ASSERT_TRUE(engine::PlayerPrefs::Open(dir.File(std::string(c.what) + ".sqlite")));
    // The stat table is the world's: replaced in the world that boots.
    Boot(AutoPlay::Result::Won,
         [&] { vtx::PlayerData::Stats().Replace(c.key, std::make_unique<vtx::IntStat>(Min, Max, c.value)); });
    PlayLevels(1);
    ASSERT_EQ(results, std::vector<bool>{true});
    results.clear();
    EXPECT_EQ(PlayerLevel(), c.levelAfter);
    ASSERT_EQ(coins.size(), 1u);
    EXPECT_GT(coins[0], 0);
    coins.clear();
    EXPECT_GT(vtx::PlayerData::Instance().CurrencyAmount(), 0) << "the reward was paid";
  }
}

// An update-required answer opens a popup only a person can act on: the
// unattended players (the bot and the timed debug player) say so in one line
// and ask the run to quit instead of waiting for ever.
TEST_F(GameFlowTest, AnUnattendedRunThatMeetsTheUpdatePopupSaysSoOnceAndQuits) {
  for (bool bot : {true, false}) {
    SCOPED_TRACE(bot ? "bot" : "timed player");
    world = std::make_unique<engine::World>();
    engine::SceneLoader::Install(*world);
    ASSERT_TRUE(world->LoadScene("Boot"));
    BotPlayer* botPlayer = bot ? world->CreateGameObject("_Bot")->AddComponent<BotPlayer>() : nullptr;
    AutoPlay* timed = bot ? nullptr : world->CreateGameObject("_AutoPlay")->AddComponent<AutoPlay>(AutoPlay::Result::Won, 2.0f);
    Settle();
    ASSERT_FALSE(world->QuitRequested());
    engine::LogCapture log;
    // What the common screens do with HQ's update-required event.
    VertexNavigation::Nav::Popup()->Register(CommonUiController::UpdateRequiredPopupType,
                                             VertexNavigation::NavigationType::Stack);
    world->RunFrames(120, 1.0f / 60);
    EXPECT_TRUE(world->QuitRequested());
    EXPECT_TRUE(bot ? botPlayer->StoppedForUpdate() : timed->StoppedForUpdate());
    std::vector<std::string> errors;
    for (const auto& e : log.OfType(engine::LogType::Error)) errors.push_back(e.message);
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors.back());
    EXPECT_NE(errors[0].find("update-required"), std::string::npos) << errors[0];
    world.reset();
    game::testing_support::ResetGame();
  }
}

// The boot scene wires the device's back button to the game's own rule:
// during a level it closes nothing (the navigation's rule, with no main menu
// defined, emptied the panel manager and left the player stuck).
TEST_F(GameFlowTest, TheBackButtonReachesTheNavigationThroughTheScene) {
  Boot(AutoPlay::Result::Won);
  Settle();
  auto* panels = VertexNavigation::Nav::Panel();
  ASSERT_TRUE(panels->CompareActiveContentType(GameContentTypes::InGamePanel));
  ASSERT_NE(VertexNavigation::Nav::Popup(), nullptr);
  ASSERT_NE(VertexNavigation::Nav::Overlay(), nullptr);
  engine::BackButton::Press();
  Settle();
  EXPECT_TRUE(panels->CompareActiveContentType(GameContentTypes::InGamePanel));
}

TEST_F(GameFlowTest, EachLevelsDataIsLoadedByTheFrameBeforeItsBuild) {
  Boot(AutoPlay::Result::Won);
  struct Build {
    std::string level;
    bool ready;
    std::string preloaded;
    std::vector<std::string> loaded;
  };
  std::vector<Build> builds;
  const LevelBehaviour* current = nullptr;
  for (int frame = 0; frame < 60 * 60 && builds.size() < 2; ++frame) {
    // As the frame before the build left it: the build's own frame should
    // have nothing left to load.
    const LevelPreloader& preloader = InGameController::Instance()->Preloader();
    Build before{"", preloader.Done(), preloader.Level(), preloader.Loaded()};
    world->Frame(1.0f / 60);
    const LevelBehaviour* now = InGameController::Instance()->CurrentLevel();
    if (now && now != current) {
      before.level = now->GetGameObject()->Name();
      builds.push_back(before);
    }
    current = now;
  }
  ASSERT_EQ(builds.size(), 2u);
  for (const Build& b : builds) {
    SCOPED_TRACE(b.level);
    EXPECT_TRUE(b.ready);
    EXPECT_EQ("@" + b.preloaded.substr(b.preloaded.rfind('/') + 1), b.level);
  }
  auto has = [](const std::vector<std::string>& list, const std::string& path) {
    return std::find(list.begin(), list.end(), path) != list.end();
  };
  for (const char* path : {"Levels/Level_A", "Creative/Backdrop_A", "Characters/Runner", "Models/Character",
                           "Models/Tree", "Fractured/Shovel"})
    EXPECT_TRUE(has(builds[0].loaded, path)) << path;
  EXPECT_TRUE(has(builds[1].loaded, "Creative/Backdrop_B"));
}

TEST_F(GameFlowTest, ThePlayersTriggersPassOverTheGroundAndFragmentsYetMeetTheFinishAndTheItems) {
  Boot(AutoPlay::Result::Won);
  for (int frame = 0; frame < 600 && !world->FindObjectOfType<PlayerBehaviour>(); ++frame) world->Frame(1.0f / 60);
  auto* player = world->FindObjectOfType<PlayerBehaviour>();
  auto* shovel = world->FindObjectOfType<ShovelBehaviour>();
  ASSERT_TRUE(player && shovel) << "a level was built";
  engine::GameObject* ball = engine::Resources::Instantiate(engine::Resources::Load("Props/SoilBall"), nullptr, world.get());
  ASSERT_NE(ball, nullptr);
  engine::GameObject* ground = world->Find("Ground_00");
  engine::GameObject* finish = world->Find("Finish");
  engine::GameObject* item = world->Find("Gold");
  ASSERT_TRUE(ground && finish && item);
  for (engine::GameObject* go : {player->GetGameObject(), shovel->GetGameObject(), ball}) {
    auto* trigger = go->GetComponent<engine::Collider>();
    ASSERT_TRUE(trigger && trigger->IsTrigger()) << go->Name();
    EXPECT_TRUE(engine::Physics::GetIgnoreLayerCollision(go->Layer(), ground->Layer())) << go->Name();
    EXPECT_FALSE(engine::Physics::GetIgnoreLayerCollision(go->Layer(), finish->Layer())) << go->Name();
    EXPECT_FALSE(engine::Physics::GetIgnoreLayerCollision(go->Layer(), item->Layer())) << go->Name();
  }
  // The bodies still land on the ground.
  EXPECT_FALSE(engine::Physics::GetIgnoreLayerCollision(item->Layer(), ground->Layer()));

  // A burst's fragments pass through the player's triggers, and still land and knock one another.
  engine::Transform* pieces = ball->GetTransform()->Find("Fractured");
  ASSERT_NE(pieces, nullptr);
  engine::GameObject* fractured = pieces->GetGameObject();
  GiveFragmentsBodies(fractured);
  std::vector<engine::Rigidbody*> fragments;
  fractured->CollectInChildren(fragments, true);
  ASSERT_FALSE(fragments.empty());
  for (engine::Rigidbody* fragment : fragments) {
    const int layer = fragment->GetGameObject()->Layer();
    EXPECT_TRUE(engine::Physics::GetIgnoreLayerCollision(layer, ball->Layer()));
    EXPECT_TRUE(engine::Physics::GetIgnoreLayerCollision(layer, player->GetGameObject()->Layer()));
    EXPECT_FALSE(engine::Physics::GetIgnoreLayerCollision(layer, ground->Layer()));
    EXPECT_FALSE(engine::Physics::GetIgnoreLayerCollision(layer, layer));
    EXPECT_FALSE(engine::Physics::GetIgnoreLayerCollision(layer, item->Layer())) << "the cart's pile";
  }
}
