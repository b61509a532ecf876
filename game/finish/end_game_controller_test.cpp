// The finish picture on the manual clock: a level root with a picture of
// real pieces (the shipped piece materials and puff), a real preference
// store, and obstacles whose items are handed over as the cart hands them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/assets/resources.h"
#include "engine/assets/type_info.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/test_temp_dir.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_components.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/test_context.h"
#include "framework/runtime/vtx_log.h"
#include "game/finish/end_game_controller.h"
#include "game/digging/obstacle_list.h"
#include "game/flow/level_behaviour.h"

namespace game {
namespace {

constexpr float kDt = 1.0f / 60;
constexpr engine::Color kGhost{0, 1, 1, 0.1f};

class EndGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetConsoleOutput(false);
    engine::RegisterRenderComponents();
    engine::ComponentRegistry::Register<DhLevelBehaviour>();
    engine::ComponentRegistry::Register<EndGameController>();
    ASSERT_TRUE(engine::PlayerPrefs::Open(dir.File("prefs.sqlite")));
    vtx::testing::ResetFramework();
    vtx::VtxLog::IsDebugModeOn = true;
    engine::World::SetCurrent(&world);
    DhLevelBehaviour::LevelCompleted.Add([this](bool won) { results.push_back(won); });
  }
  void TearDown() override {
    vtx::testing::ResetFramework();
    vtx::VtxLog::IsDebugModeOn = false;
    engine::PlayerPrefs::Close();
    engine::Debug::SetConsoleOutput(true);
  }

  // A level whose picture has `pieces` pieces, built after the stored
  // picture is set, as a new level is.
  EndGameController* BuildLevel(int pieces) {
    if (level) engine::Object::DestroyImmediate(level);
    engine::Json picture = {{"name", "Picture"},
                            {"components", engine::Json::array({{{"type", "EndGameController"},
                                                                 {"_poofParticle", "Particles/PiecePoof"},
                                                                 {"_paintedMaterials", {"Materials/PiecePainted"}},
                                                                 {"_pieces", engine::Json::array()}}})},
                            {"children", engine::Json::array()}};
    for (int i = 0; i < pieces; ++i) {
      std::string id = "p" + std::to_string(i);
      picture["components"][0]["_pieces"].push_back("#" + id);
      picture["children"].push_back({{"name", "Piece" + std::to_string(i)},
                                     {"id", id},
                                     {"transform", {{"position", {i * 0.5, 2.0, 4.0}}}},
                                     {"components", engine::Json::array({{{"type", "MeshFilter"}, {"mesh", "Cube"}},
                                                                         {{"type", "MeshRenderer"},
                                                                          {"material", "Materials/Picture"}}})}});
    }
    engine::Json tree = {{"name", "Level"},
                         {"components", engine::Json::array({{{"type", "DhLevelBehaviour"}}})},
                         {"children", engine::Json::array({picture})}};
    level = engine::Resources::InstantiateJson(tree, "finish test", nullptr, &world);
    EXPECT_NE(level, nullptr);
    controller = EndGameController::Instance();
    EXPECT_NE(controller, nullptr);
    return controller;
  }
  // An obstacle of the level whose item is already in the cart.
  ObstacleBehaviour* CartItem(ItemType type) {
    engine::GameObject* holder = world.CreateGameObject("Obstacle", level->GetTransform());
    engine::GameObject* model = world.CreateGameObject("Item", holder->GetTransform());
    model->GetTransform()->SetPosition({0, 1, -3});
    auto* obstacle = holder->AddComponent<ObstacleBehaviour>();
    obstacle->Item.ItemModel = model;
    obstacle->Item.ItemType = type;
    return obstacle;
  }
  engine::Color ColourOf(int piece) const {
    return controller->Pieces()[piece]->GetGameObject()->GetComponent<engine::MeshRenderer>()->SharedMaterial()->GetColor();
  }
  static void Store(const std::string& data) { engine::PlayerPrefs::SetString(EndGameController::PiecesDataKey, data); }
  static std::string Stored() { return engine::PlayerPrefs::GetString(EndGameController::PiecesDataKey, "<none>"); }
  // Frames until `done`, at most `limit`.
  int FramesUntil(const std::function<bool()>& done, int limit = 120) {
    int n = 0;
    while (!done() && n < limit) {
      world.Frame(kDt);
      ++n;
    }
    return n;
  }

  engine::testing::TempDir dir;
  engine::World world{engine::World::ClockMode::Manual};
  engine::GameObject* level = nullptr;
  EndGameController* controller = nullptr;
  std::vector<bool> results;
};

bool Near(engine::Color a, engine::Color b) {
  return std::abs(a.r - b.r) < 1e-3f && std::abs(a.g - b.g) < 1e-3f && std::abs(a.b - b.b) < 1e-3f &&
         std::abs(a.a - b.a) < 1e-3f;
}

TEST_F(EndGameTest, AStoredPictureIsShownAndTheNextPlacementTakesTheFirstFreePiece) {
  Store("1C,1Y,0C");
  BuildLevel(3);
  EXPECT_EQ(ColourOf(0), EndGameController::Cyan);
  EXPECT_EQ(ColourOf(1), EndGameController::Yellow);
  EXPECT_TRUE(Near(ColourOf(2), kGhost)) << "a faint cyan ghost";
  EXPECT_EQ(controller->CurrentIndex(), 1);
  controller->PlacePieces({CartItem(ItemType::Diamond)});
  FramesUntil([&] { return !results.empty(); });
  EXPECT_EQ(ColourOf(2), EndGameController::Cyan);
  EXPECT_EQ(Stored(), "1C,1Y,1C");
}

// Gold, tech and diamond paint two pieces 0.15 s apart, the tech part is
// passed over without a wait, and the level is won once the last has landed.
TEST_F(EndGameTest, GoldAndDiamondsPaintPiecesInTurnAndWinTheLevel) {
  Store("");
  BuildLevel(4);
  ObstacleBehaviour* gold = CartItem(ItemType::Gold);
  ObstacleBehaviour* tech = CartItem(ItemType::Tech);
  ObstacleBehaviour* diamond = CartItem(ItemType::Diamond);
  controller->PlacePieces({gold, tech, diamond});
  auto painted = [&](int piece) { return ColourOf(piece).a == 1.0f; };
  const int first = FramesUntil([&] { return painted(0); });
  EXPECT_EQ(first, 9) << "0.15 s of flight at 60 frames a second, and not a frame more";
  EXPECT_EQ(ColourOf(0), EndGameController::Yellow);
  EXPECT_FALSE(gold->ItemTransform()->GetGameObject()->ActiveSelf()) << "the item is gone into its piece";
  EXPECT_TRUE(tech->ItemTransform()->GetGameObject()->ActiveSelf()) << "tech parts stay in the cart";
  EXPECT_FALSE(painted(1));
  EXPECT_TRUE(results.empty());
  // The next flight starts in the frame the 0.15 s wait ends, and that
  // frame's time counts toward it, as for any tween started within a frame.
  const int second = FramesUntil([&] { return painted(1); });
  EXPECT_EQ(second, 8);
  EXPECT_EQ(ColourOf(1), EndGameController::Cyan);
  EXPECT_LE(FramesUntil([&] { return !results.empty(); }), 1);
  EXPECT_EQ(results, std::vector<bool>{true});
  EXPECT_EQ(Stored(), "1Y,1C,0Y,0Y") << "unpainted pieces are not opaque and not pure cyan";
  EXPECT_NE(world.Find("PiecePoof"), nullptr) << "a puff where a piece was painted";
  FramesUntil([] { return false; }, 150);
  EXPECT_EQ(world.Find("PiecePoof"), nullptr) << "and it goes once it has faded";
}

TEST_F(EndGameTest, AFullPictureWinsAtTheFirstPlacementAndStartsAgain) {
  Store("1C,1Y,1C");
  BuildLevel(3);
  const engine::Color authored = engine::Resources::LoadAsset<engine::Material>("Materials/Picture")->GetColor();
  ObstacleBehaviour* gold = CartItem(ItemType::Gold);
  controller->PlacePieces({gold, CartItem(ItemType::Diamond)});
  EXPECT_EQ(results, std::vector<bool>{true}) << "won at once";
  EXPECT_EQ(Stored(), "");
  world.RunFrames(30, kDt);
  EXPECT_EQ(results.size(), 1u);
  EXPECT_EQ(Stored(), "") << "nothing painted after the picture ran out";
  // The next level shows the pieces as authored.
  BuildLevel(3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ColourOf(i), authored) << i;
  EXPECT_EQ(controller->CurrentIndex(), -1);
}

TEST_F(EndGameTest, AnEmptyCartWinsTheLevelAtOnce) {
  BuildLevel(3);
  controller->PlacePieces({});
  EXPECT_EQ(results, std::vector<bool>{true});
  EXPECT_EQ(Stored(), "<none>") << "nothing painted, nothing stored";
}

// The cart's items as the finish gets them: an item destroyed since it
// landed (its level unloaded, a fragment that broke off) reads as gone, not as
// an address that no longer holds an item, and is left out of the placing.
TEST_F(EndGameTest, ACartItemDestroyedSinceItLandedIsLeftOut) {
  BuildLevel(3);
  ObstacleList cart;
  ObstacleBehaviour* gold = CartItem(ItemType::Gold);
  ObstacleBehaviour* lost = CartItem(ItemType::Diamond);
  ObstacleBehaviour* diamond = CartItem(ItemType::Diamond);
  for (ObstacleBehaviour* item : {gold, lost, diamond}) cart.push_back(item);
  engine::Object::DestroyImmediate(lost->GetGameObject());
  EXPECT_EQ(cart.size(), 3u);
  EXPECT_EQ(cart[1], nullptr);
  std::vector<ObstacleBehaviour*> seen(cart.begin(), cart.end());
  EXPECT_EQ(seen, (std::vector<ObstacleBehaviour*>{gold, nullptr, diamond}));
  EXPECT_EQ(cart.Live(), (std::vector<ObstacleBehaviour*>{gold, diamond}));
  controller->PlacePieces(cart.Live());
  FramesUntil([&] { return !results.empty(); }, 600);
  EXPECT_EQ(results, std::vector<bool>{true});
  EXPECT_EQ(ColourOf(0), EndGameController::Yellow);
  EXPECT_EQ(ColourOf(1), EndGameController::Cyan) << "the diamond after the gold, none for the lost one";
  EXPECT_NE(ColourOf(2), EndGameController::Cyan);
}

// A damaged picture is read as far as it goes, with one warning.
TEST_F(EndGameTest, ABadStoredPictureIsReadAsFarAsItGoesWithOneWarning) {
  struct Case {
    const char* stored;
    std::vector<bool> painted;
    int currentIndex;
  };
  const Case cases[] = {
      {"1C,1Y,0C,1C,1Y", {true, true, false}, 1},  // more tokens than pieces
      {"1Y", {true, false, false}, 0},              // fewer
      {"1,1Y,C", {false, true, false}, 0},          // too short
      {",,,", {false, false, false}, -1},
      {"2C,1C,xx", {false, true, false}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Store(c.stored);
    engine::LogCapture log;
    BuildLevel(3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ColourOf(i).a == 1.0f, c.painted[i]) << i;
    EXPECT_EQ(controller->CurrentIndex(), c.currentIndex);
    EXPECT_EQ(log.OfType(engine::LogType::Warning).size(), 1u);
    EXPECT_TRUE(log.OfType(engine::LogType::Error).empty());
  }
  engine::LogCapture log;
  Store("1C,0C,0C");
  BuildLevel(3);
  EXPECT_TRUE(log.OfType(engine::LogType::Warning).empty()) << "a sound picture says nothing";
}

}  // namespace
}  // namespace game
