// What the UI hands the renderer: quads in screen pixels, canvases by sorting
// order, graphics in hierarchy order, clipped by masks.
#include <gtest/gtest.h>

#include "engine/ui/mask.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_test_support.h"

using namespace engine;
using namespace engine::testing;

namespace {

// Graphics are told apart by colour here, and geometry is checked in screen pixels on the
// fixture's canvas, where one unit is two pixels.
class UiDrawTest : public UiTest {
 protected:
  // Runs one frame and returns a reference to the world's own list. The next frame clears and
  // refills that list, so a test that needs its quads beyond another call has to copy them.
  const std::vector<UiQuad>& Draw() {
    world.Frame(1.0f / 60);
    return world.Get<UiDrawList>().Quads();
  }
  // Reduces the quads to their red channels. When each image has its own red, one vector
  // comparison checks both which graphics were drawn and in what order.
  static std::vector<float> Reds(const std::vector<UiQuad>& quads) {
    std::vector<float> out;
    for (const auto& q : quads) out.push_back(q.color.r);
    return out;
  }
};

// Anchors and pivot sit in the middle, with no offset and a size of 100 x 100 units. The ordering
// tests share it because the place of a rectangle does not matter to them.
const RectSpec kCentre{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}};

TEST_F(UiDrawTest, QuadsCoverTheRectInPixelsWithTheGraphicsColour) {
  AddImage("img", {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}}, nullptr, Color(1, 0, 0, 0.5f));
  const auto& quads = Draw();
  ASSERT_EQ(quads.size(), 1u);
  const UiQuad& q = quads[0];
  // With two pixels to a unit, the offset (10, 20) lands at (20, 40) and the size (100, 50)
  // becomes 200 x 100, so the far corner is (220, 140). Corners run from bottom left to top left,
  // top right and bottom right.
  EXPECT_TRUE(Near(q.position[0], {20, 40}));
  EXPECT_TRUE(Near(q.position[1], {20, 140}));
  EXPECT_TRUE(Near(q.position[2], {220, 140}));
  EXPECT_TRUE(Near(q.position[3], {220, 40}));
  EXPECT_EQ(q.color, Color(1, 0, 0, 0.5f));
  EXPECT_EQ(q.texture, nullptr);
  EXPECT_FALSE(q.clip.has_value());
}

TEST_F(UiDrawTest, CanvasesDrawBySortingOrderThenGraphicsByHierarchy) {
  // Reds encode the expected drawing position.
  Image* a = AddImage("a", kCentre, nullptr, Color(0.3f, 0, 0));
  AddImage("a-child", kCentre, a->GetTransform(), Color(0.4f, 0, 0));
  AddImage("b", kCentre, nullptr, Color(0.5f, 0, 0));

  // The canvas with the higher order is created first, so creation order alone cannot produce the
  // expected result.
  GameObject* topObj = world.CreateGameObject("top canvas");
  topObj->AddComponent<Canvas>()->SetSortingOrder(10);
  AddImage("top", kCentre, topObj->GetTransform(), Color(0.9f, 0, 0));
  GameObject* lowObj = world.CreateGameObject("low canvas");
  lowObj->AddComponent<Canvas>()->SetSortingOrder(-1);
  AddImage("low", kCentre, lowObj->GetTransform(), Color(0.1f, 0, 0));

  // The canvas with order -1 comes first and the one with order 10 last. Between them, the child
  // 0.4 follows its parent 0.3 and precedes the sibling 0.5, because the walk finishes a subtree
  // before moving on.
  EXPECT_EQ(Reds(Draw()), (std::vector<float>{0.1f, 0.3f, 0.4f, 0.5f, 0.9f}));

  // Sibling order is drawing order.
  a->GetTransform()->SetAsLastSibling();
  // The child moves along with its parent: the pair 0.3, 0.4 now comes after 0.5 and keeps its
  // inner order.
  EXPECT_EQ(Reds(Draw()), (std::vector<float>{0.1f, 0.5f, 0.3f, 0.4f, 0.9f}));
}

// Covers both states of a nested canvas: first as an ordinary part of its parent's walk, then as a
// draw root of its own.
TEST_F(UiDrawTest, NestedCanvasThatOverridesSortingDrawsInItsOwnOrder) {
  AddImage("base", kCentre, nullptr, Color(0.2f, 0, 0));
  GameObject* popup = world.CreateGameObject("popup", canvasObject->GetTransform());
  auto* nested = popup->AddComponent<Canvas>();
  AddImage("popup image", kCentre, popup->GetTransform(), Color(0.8f, 0, 0));
  AddImage("after", kCentre, nullptr, Color(0.5f, 0, 0));
  // Not overriding: part of the parent, in hierarchy order.
  EXPECT_EQ(Reds(Draw()), (std::vector<float>{0.2f, 0.8f, 0.5f}));
  nested->SetOverrideSorting(true);
  nested->SetSortingOrder(5);
  // The parent's walk now skips the popup, and the popup's own walk draws it later because of
  // order 5. Its 0.8 appears once, so it is not drawn by both.
  EXPECT_EQ(Reds(Draw()), (std::vector<float>{0.2f, 0.5f, 0.8f}));
  // It lays out in its parent, scaled as its root is.
  EXPECT_FLOAT_EQ(nested->ScaleFactor(), 2.0f);
}

// Each image but the last is hidden in a different way: inactive itself, below an inactive parent,
// component disabled, or fully transparent.
TEST_F(UiDrawTest, HiddenDisabledAndInvisibleGraphicsDrawNothing) {
  Image* inactive = AddImage("inactive", kCentre);
  Image* parentOff = AddImage("parent", kCentre);
  // This object stays active itself. It disappears because the walk turns back at its inactive
  // parent.
  AddImage("child of inactive", kCentre, parentOff->GetTransform());
  Image* disabled = AddImage("disabled", kCentre);
  // Zero alpha is filtered quad by quad in Emit, after the graphic has been collected.
  AddImage("invisible", kCentre, nullptr, Color(1, 1, 1, 0));
  AddImage("visible", kCentre, nullptr, Color(0.6f, 0, 0));
  inactive->GetGameObject()->SetActive(false);
  parentOff->GetGameObject()->SetActive(false);
  disabled->SetEnabled(false);
  EXPECT_EQ(Reds(Draw()), (std::vector<float>{0.6f}));
  // The list holds one frame's quads, not a growing history.
  EXPECT_EQ(Draw().size(), 1u);
  // A disabled canvas drops out of DrawOrder, so even its visible image is not reached.
  canvas->SetEnabled(false);
  EXPECT_TRUE(Draw().empty());
}

TEST_F(UiDrawTest, DrawingCanBeTurnedOffForHeadlessRuns) {
  AddImage("img", kCentre);
  UiSystem::For(world).SetDrawingEnabled(false);
  // The render hook still clears the list while drawing is off, so the result is an empty list and
  // not the quads of an earlier frame.
  EXPECT_TRUE(Draw().empty());
  UiSystem::For(world).SetDrawingEnabled(true);
  EXPECT_EQ(Draw().size(), 1u);
}

TEST_F(UiDrawTest, MasksClipMaskableChildrenAndNestedMasksIntersect) {
  // Mask: 200 x 200 units at the bottom left, offset 50 -> pixels (100..500).
  Image* frame = AddImage("frame", {{0, 0}, {0, 0}, {0, 0}, {50, 50}, {200, 200}}, nullptr, Color(0.1f, 0, 0));
  frame->GetGameObject()->AddComponent<Mask>();
  // Starts at 50 + 150 = 200 units, which is pixel 400, and runs to pixel 800, well past the
  // mask's edge at 500. The quad keeps its full size; only the clip stored with it limits what
  // shows.
  AddImage("inside", {{0, 0}, {0, 0}, {0, 0}, {150, 150}, {200, 200}}, frame->GetTransform(), Color(0.2f, 0, 0));
  Image* free = AddImage("unmasked", {{0, 0}, {0, 0}, {0, 0}, {150, 150}, {200, 200}}, frame->GetTransform(),
                         Color(0.3f, 0, 0));
  // Turning this off leaves the quad without a clip, although the image is still a child of the
  // mask.
  free->SetMaskable(false);
  // A second mask inside: 100 x 100 units starting 150 units in.
  Image* inner = AddImage("inner", {{0, 0}, {0, 0}, {0, 0}, {150, 150}, {100, 100}}, frame->GetTransform(),
                          Color(0.4f, 0, 0));
  // The hidden graphic must not disable the mask: its child "deep" is still clipped by it.
  inner->GetGameObject()->AddComponent<Mask>()->SetShowMaskGraphic(false);
  AddImage("deep", kCentre, inner->GetTransform(), Color(0.5f, 0, 0));

  const auto& quads = Draw();
  // The inner mask's own graphic is hidden.
  ASSERT_EQ(Reds(quads), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.5f}));
  EXPECT_FALSE(quads[0].clip.has_value());  // a mask does not clip itself
  ASSERT_TRUE(quads[1].clip.has_value());
  // The clip is the whole rectangle of the mask, not the part of it that the image overlaps.
  EXPECT_FLOAT_EQ(quads[1].clip->xMin, 100);
  EXPECT_FLOAT_EQ(quads[1].clip->yMin, 100);
  EXPECT_FLOAT_EQ(quads[1].clip->xMax, 500);
  EXPECT_FLOAT_EQ(quads[1].clip->yMax, 500);
  EXPECT_FALSE(quads[2].clip.has_value());
  // Outer (100..500) and inner (400..600) meet in 400..500.
  ASSERT_TRUE(quads[3].clip.has_value());
  EXPECT_FLOAT_EQ(quads[3].clip->xMin, 400);
  EXPECT_FLOAT_EQ(quads[3].clip->xMax, 500);
  EXPECT_FLOAT_EQ(quads[3].clip->yMin, 400);
  EXPECT_FLOAT_EQ(quads[3].clip->yMax, 500);

  // Masks that do not overlap leave nothing to draw.
  inner->GetRectTransform()->SetAnchoredPosition({400, 400});
  // The inner mask now starts at 50 + 400 = 450 units, or pixel 900, beyond the outer edge at 500.
  // The intersection has its minimum above its maximum, so Emit skips "deep" altogether.
  EXPECT_EQ(Reds(Draw()), (std::vector<float>{0.1f, 0.2f, 0.3f}));
}

// Uses plain TEST because it needs control over when each world begins and ends. The inner scope
// destroys the first world before the second exists.
TEST(UiSystemTest, TheUiGoesWithItsWorld) {
  Debug::SetConsoleOutput(false);
  {
    World first;
    first.CreateGameObject("Canvas")->AddComponent<Canvas>();
    // Adding a canvas is enough to bring the world's UI into being; nothing here asks for it by
    // name.
    ASSERT_NE(UiSystem::Find(first), nullptr);
  }
  // A later world, perhaps at the same address, starts with no canvases.
  World second;
  second.Get<UiDrawList>().Clear();
  // Find only looks and does not create, and asking for the draw list does not create a UiSystem
  // either. A frame without any UI must therefore leave the list empty.
  EXPECT_EQ(UiSystem::Find(second), nullptr);
  second.Frame(1.0f / 60);
  EXPECT_EQ(second.Get<UiDrawList>().Size(), 0u);
  GameObject* c = second.CreateGameObject("Canvas");
  c->AddComponent<Canvas>();
  GameObject* img = second.CreateGameObject("img", c->GetTransform());
  img->AddComponent<Image>();
  second.Frame(1.0f / 60);
  EXPECT_EQ(second.Get<UiDrawList>().Size(), 1u);
  second.Get<UiDrawList>().Clear();
  Debug::SetConsoleOutput(true);
}

// Follows one image through sprite mapping, partial fill from either end, zero fill and a lost
// texture.
TEST_F(UiDrawTest, ImagesMapTheirSpriteAndFill) {
  auto texture = std::make_shared<Texture>(64, 32);
  auto sprite = std::make_shared<Sprite>();
  sprite->texture = texture;
  sprite->x = 16;
  sprite->y = 8;
  sprite->width = 32;
  sprite->height = 16;
  Image* img = AddImage("img", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 40}});
  img->SetSprite(sprite);
  auto quads = Draw();
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].texture, texture);
  // The sprite begins at (16, 8) in a 64 x 32 texture, so the low corner is 16/64 = 0.25 and 8/32
  // = 0.25. The high corner is 48/64 and 24/32, both 0.75.
  EXPECT_TRUE(Near(quads[0].uv[0], {0.25f, 0.25f}));
  EXPECT_TRUE(Near(quads[0].uv[2], {0.75f, 0.75f}));

  img->SetType(Image::Type::Filled);
  img->SetFillAmount(0.25f);
  quads = Draw();
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_TRUE(Near(quads[0].position[2], {50, 80}));  // a quarter of 200 px
  // The picture is cut, not squeezed: the sprite spans 0.5 in u, a quarter of that is 0.125, and
  // 0.25 + 0.125 = 0.375.
  EXPECT_TRUE(Near(quads[0].uv[2], {0.375f, 0.75f}));
  img->SetFillOrigin(1);
  quads = Draw();
  // Origin 1 fills from the opposite end, so the 50 px strip begins at 200 - 50 = 150.
  EXPECT_TRUE(Near(quads[0].position[0], {150, 0}));
  img->SetFillAmount(0);
  // A zero fill adds no quad at all, instead of one with no width.
  EXPECT_TRUE(Draw().empty());

  // A sprite whose texture is gone draws the placeholder, not nothing.
  sprite->texture = nullptr;
  img->SetType(Image::Type::Simple);
  quads = Draw();
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].texture, Texture::Placeholder());
}

TEST_F(UiDrawTest, RawImageDrawsItsUvRect) {
  GameObject* go = world.CreateGameObject("raw", canvasObject->GetTransform());
  auto* raw = go->AddComponent<RawImage>();
  auto texture = std::make_shared<Texture>(8, 8);
  raw->SetTexture(texture);
  raw->SetUvRect({0.5f, 0, 0.5f, 1});
  const auto& quads = Draw();
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].texture, texture);
  EXPECT_TRUE(Near(quads[0].uv[0], {0.5f, 0}));
  // The far corner is the start plus the size: 0.5 + 0.5 = 1 in u and 0 + 1 = 1 in v.
  EXPECT_TRUE(Near(quads[0].uv[2], {1, 1}));
}

}  // namespace
