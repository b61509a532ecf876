/*
 * Runs material tweens in a world stepped by hand and checks the colours part way and at the end,
 * for tweens on renderers and on a shared material.
 */
#include "engine/render/render_tweens.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"

using namespace engine;

TEST(RenderTweensTest, RendererFadeWritesItsOwnCopyAndStopsWithTheRenderer) {
  World world;
  auto shared = Material::Create(Color(0.2f, 0.4f, 0.6f, 1));
  GameObject* a = world.CreateGameObject("a");
  GameObject* b = world.CreateGameObject("b");
  auto* ra = a->AddComponent<MeshRenderer>(shared);
  auto* rb = b->AddComponent<MeshRenderer>(shared);
  TweenMaterialFade(ra, 0, 1).WithEase(Ease::Linear);
  TweenHandle colour = TweenMaterialColor(rb, Color(1, 0, 0, 1), 1).WithEase(Ease::Linear);
  // Half of a one-second linear tween: alpha goes from 1 to 0.5, and red from 0.2 towards 1
  // reaches 0.2 + 0.8 * 0.5 = 0.6.
  world.RunFor(0.5f, 0.05f);
  EXPECT_NEAR(ra->GetMaterial()->GetColor().a, 0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(ra->GetMaterial()->GetColor().r, 0.2f) << "a fade leaves the colour alone";
  EXPECT_NEAR(rb->GetMaterial()->GetColor().r, 0.6f, 1e-3f);
  EXPECT_EQ(shared->GetColor(), Color(0.2f, 0.4f, 0.6f, 1)) << "the shared original is untouched";
  Object::Destroy(b);
  // Runs past the end of the fade, while the colour tween has lost its renderer with b.
  world.RunFor(1, 0.05f);
  EXPECT_FALSE(colour.IsActive());
  EXPECT_FLOAT_EQ(ra->GetMaterial()->GetColor().a, 0);
}

TEST(RenderTweensTest, SharedMaterialTweensTargetTheMaterial) {
  World world;
  auto m = Material::Create(Color::White());
  TweenMaterialColor(m, Color::Black(), 1);
  TweenMaterialFade(m, 0, 1);
  world.RunFor(0.25f, 0.05f);
  // Both tweens are found by the material's address. Both write alpha, so the final 0 is the
  // fade's value.
  EXPECT_EQ(CompleteTweens(m.get()), 2);
  EXPECT_EQ(m->GetColor(), Color(0, 0, 0, 0));
}
