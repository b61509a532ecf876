/*
 * Checks the clamped aspect ratio as plain arithmetic, then its effect on a live hierarchy whose
 * holder is switched on and off.
 */
#include "game/screens/ui_scale_utility.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"

namespace {

TEST(UIScaleUtility, TheFactorIsTheAspectAgainstTheReferenceClamped) {
  const engine::Vector2 reference{1125, 2436};
  struct Case {
    int width, height;
    float expected;
  };
  // 1536 x 2048 has aspect 0.75 against the reference's 0.462 or so, which gives about 1.624 and
  // needs no clamp. 400 x 2436 gives about 0.356 and is raised to 0.5, and an empty screen counts
  // as 1.
  const Case cases[] = {
      {1125, 2436, 1.0f},
      {1080, 1920, (1080.0f / 1920) / (1125.0f / 2436)},
      {1536, 2048, (1536.0f / 2048) / (1125.0f / 2436)},
      {2048, 1536, 1.7f},  // a landscape tablet would pass 1.7
      {400, 2436, 0.5f},
      {0, 0, 1.0f},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(game::UIScaleUtility::AspectFactor(c.width, c.height, reference, 1.7f), c.expected)
        << c.width << " x " << c.height;
}

TEST(UIScaleUtility, ScalesTheFirstChildWhileEnabledAndRestoresItWhenDisabled) {
  engine::World world{engine::World::ClockMode::Manual};
  engine::World::CurrentScope scope(world);
  engine::Screen::SetSize(1536, 2048);
  auto* holder = world.CreateGameObject("Holder");
  // Kept inactive until the scaler is configured, so that activation finds _scaleContent already
  // set.
  holder->SetActive(false);
  auto* content = world.CreateGameObject("Content", holder->GetTransform());
  content->GetTransform()->SetLocalScale(engine::Vector3(2, 2, 2));
  auto* scaler = holder->AddComponent<game::UIScaleUtility>();
  scaler->_scaleContent = true;
  holder->SetActive(true);
  const float factor = (1536.0f / 2048) / (1125.0f / 2436);
  EXPECT_FLOAT_EQ(content->GetTransform()->LocalScale().x, 2 * factor);
  EXPECT_FLOAT_EQ(holder->GetTransform()->LocalScale().x, 1);
  holder->SetActive(false);
  EXPECT_FLOAT_EQ(content->GetTransform()->LocalScale().x, 2);
  // The screen size is static and outlives this world, so later tests get the reference size back.
  engine::Screen::SetSize(1125, 2436);
}

}  // namespace
