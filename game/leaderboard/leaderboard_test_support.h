#pragma once
// The fixture of the league table's tests: the real stat store on a fresh
// preference file (the persisted league and rank), a screen-space canvas in
// the fixture's own world, and the table built from its real template, so
// the rows, the mask frame, the flags and the indicators are the game's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_components.h"
#include "framework/stats/test_store.h"
#include "game/leaderboard/leaderboard_components.h"
#include "game/leaderboard/leaderboard_table_element.h"

namespace game::testing {

class LeaderboardTest : public vtx::testing::StoreTest {
 protected:
  void SetUp() override {
    vtx::testing::StoreTest::SetUp();
    engine::RegisterUiComponents();
    RegisterLeaderboardComponents();
    engine::Random::InitState(1234);
    vtx::PlayerStats::Initialize(vtx::PlayerData::Stats());
  }

  // The table under a canvas of `scale` pixels per unit on a screen of the
  // given size.
  LeaderboardTableElement* BuildTable(int width = 540, int height = 720, float scale = 1.5f) {
    engine::Screen::SetSize(width, height);
    engine::GameObject* canvasObject = world.CreateGameObject("Canvas");
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    canvas->SetScaleMode(engine::Canvas::ScaleMode::ConstantPixelSize);
    canvas->SetConstantScaleFactor(scale);
    engine::LogCapture log;
    engine::GameObject* go = engine::Resources::Instantiate(engine::Resources::Load("Leaderboard/LeaderboardTable"),
                                                            canvasObject->GetTransform(), &world);
    EXPECT_NE(go, nullptr);
    // The shipped template, its sprites and its flags load without a fault.
    for (const auto& e : log.OfType(engine::LogType::Error)) ADD_FAILURE() << e.message;
    table = go ? go->GetComponent<LeaderboardTableElement>() : nullptr;
    frame = table ? table->CompetitorsFrame() : nullptr;
    return table;
  }

  // Leagues whose ranges hold one value each, so every gain is known.
  static std::vector<LeagueData> FixedLeagues() {
    return {{"BRONZE", 50, 4, 4}, {"SILVER", 75, 6, 6}, {"GOLD", 100, 9, 9}};
  }

  void SetStored(int leagueIndex, int position) {
    vtx::PlayerData::Instance().SetLeaderboardLeagueIndex(leagueIndex);
    vtx::PlayerData::Instance().SetLeaderboardPosition(position);
  }
  static int StoredLeague() { return vtx::PlayerData::Instance().LeaderboardLeagueIndex(); }
  static int StoredPosition() { return vtx::PlayerData::Instance().LeaderboardPosition(); }

  // The rows from top to bottom as they stand in the frame: rank text and
  // whether it is the player's.
  std::vector<std::string> RowsTopToBottom() const {
    std::vector<std::pair<float, std::string>> rows;
    for (const auto& e : frame->CompetitorElements()) {
      std::string label = e->PositionText()->GetText();
      if (e->IsPlayer()) label = "YOU " + label;
      rows.emplace_back(e->SelfRectTransform()->AnchoredPosition().y, label);
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> out;
    for (auto& r : rows) out.push_back(r.second);
    return out;
  }

  // Frames of 1/60 s until `done` or `seconds` have passed.
  void RunUntil(const bool& done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60) && !done; ++i) world.Frame(1.0f / 60);
  }

  LeaderboardTableElement* table = nullptr;
  LeaderboardCompetitorsFrame* frame = nullptr;
};

}  // namespace game::testing
