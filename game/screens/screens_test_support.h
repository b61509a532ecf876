#pragma once
// The fixture of the screens' tests: the real stat store on a fresh file, the
// boot scene's canvas (1125 x 2436 reference, scaled to the screen) in the
// fixture's own world, and the panels built from their shipped templates.
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/resources.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_components.h"
#include "framework/stats/int_stat.h"
#include "framework/stats/test_store.h"
#include "game/economy/economy_components.h"
#include "game/leaderboard/leaderboard_components.h"
#include "game/screens/game_over_panel.h"
#include "game/screens/screens_components.h"

namespace game::testing {

class ScreensTest : public vtx::testing::StoreTest {
 protected:
  void SetUp() override {
    vtx::testing::StoreTest::SetUp();
    engine::RegisterUiComponents();
    RegisterLeaderboardComponents();
    RegisterEconomyComponents();
    RegisterScreensComponents();
    engine::Random::InitState(77);
    GameOverPanel::SetCartValueSource(nullptr);
    vtx::PlayerStats::Initialize(vtx::PlayerData::Stats());
  }
  void TearDown() override {
    GameOverPanel::SetCartValueSource(nullptr);
    vtx::testing::StoreTest::TearDown();
  }

  engine::GameObject* Canvas(int width = 540, int height = 1170) {
    if (canvas) return canvas;
    engine::Screen::SetSize(width, height);
    canvas = world.CreateGameObject("Canvas");
    auto* c = canvas->AddComponent<engine::Canvas>();
    c->SetScaleMode(engine::Canvas::ScaleMode::ScaleWithScreenSize);
    c->SetReferenceResolution({1125, 2436});
    return canvas;
  }

  // The level behind the panels, for the offscreen tests: a sky-blue backdrop
  // over the whole canvas.
  engine::GameObject* SkyBackdrop() {
    engine::GameObject* backdrop = world.CreateGameObject("Level");
    backdrop->AddComponent<engine::Image>()->SetColor({0.52f, 0.78f, 0.96f, 1});
    auto* rt = engine::RectTransform::Ensure(backdrop);
    rt->SetParent(Canvas()->GetTransform(), false);
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    return backdrop;
  }

  // A template, optionally edited first (flags of the root's view).
  engine::GameObject* Build(const std::string& path, const std::function<void(engine::Json&)>& edit = nullptr) {
    auto tree = engine::Resources::ReadJson(path);
    EXPECT_TRUE(tree.has_value()) << path;
    if (!tree) return nullptr;
    if (edit) edit(*tree);
    engine::LogCapture log;
    engine::GameObject* go = engine::Resources::InstantiateJson(*tree, path, Canvas()->GetTransform(), &world);
    for (const auto& e : log.OfType(engine::LogType::Error)) ADD_FAILURE() << e.message;
    return go;
  }

  // The view component (the second of the root) of a panel template.
  static void SetViewField(engine::Json& tree, const std::string& field, engine::Json value) {
    for (auto& c : tree["components"])
      if (c.contains("type") && c["type"] == "GameOverPanel") c[field] = std::move(value);
  }

  engine::GameObject* Find(engine::GameObject* root, const std::string& name) const {
    engine::Transform* t = FindIn(root->GetTransform(), name);
    EXPECT_NE(t, nullptr) << name;
    return t ? t->GetGameObject() : nullptr;
  }

  static int Money() { return vtx::PlayerData::Instance().CurrencyAmount(); }

  engine::GameObject* canvas = nullptr;

 private:
  static engine::Transform* FindIn(engine::Transform* t, const std::string& name) {
    if (t->GetGameObject()->Name() == name) return t;
    for (int i = 0; i < t->ChildCount(); ++i)
      if (engine::Transform* found = FindIn(t->GetChild(i), name)) return found;
    return nullptr;
  }
};

}  // namespace game::testing
