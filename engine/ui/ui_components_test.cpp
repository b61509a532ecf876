// The UI as scene data describes it: registered fields, enumerations by
// name, asset paths and a button's click wired to a method.
#include "engine/ui/ui_components.h"

#include <gtest/gtest.h>

#include "engine/assets/resources.h"
#include "engine/ui/button.h"
#include "engine/ui/mask.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_test_support.h"

using namespace engine;
using namespace engine::testing;

namespace {

// Registration is repeated before each test, after the base set-up, so no test depends on another
// having run first.
class UiComponentsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    RegisterUiComponents();
  }
};

// One scene exercises the kinds of binding together: raw fields, accessor properties, enumerations
// by name, a font path, and a click aimed at another object by its id.
TEST_F(UiComponentsTest, ScenesDescribeCanvasesRectsGraphicsAndClicks) {
  const Json tree = Json::parse(R"({
    "name": "HUD",
    "components": [{"type": "Canvas", "sortingOrder": 3, "matchWidthOrHeight": 1}],
    "children": [
      {"name": "Panel", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-20, -20]},
        {"type": "Image", "color": "#FF000080", "raycastTarget": false},
        {"type": "Mask", "showMaskGraphic": false}]},
      {"name": "Label", "id": "label", "components": [
        {"type": "RectTransform", "anchoredPosition": [10, 20], "sizeDelta": [300, 50], "pivot": [0, 1]},
        {"type": "Text", "text": "<b>Hi</b>", "fontSize": 30, "alignment": "MiddleCenter",
         "font": "fonts/DejaVuSans", "horizontalOverflow": "Overflow"}]},
      {"name": "Button", "components": [
        {"type": "RectTransform", "sizeDelta": [200, 80]},
        {"type": "Image", "imageType": "Filled", "fillAmount": 0.5},
        {"type": "Button", "onClick": [{"target": "#label", "method": "SetText", "arg": "clicked"}]}]}
    ]})");
  // The capture starts before the scene is built, so whatever is logged during the build is caught
  // and turned into a failure carrying its message.
  LogCapture log;
  GameObject* hud = Resources::InstantiateJson(tree, "hud.json");
  ASSERT_NE(hud, nullptr);
  for (const auto& e : log.Entries()) ADD_FAILURE() << e.message;

  auto* c = hud->GetComponent<Canvas>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->SortingOrder(), 3);
  EXPECT_FLOAT_EQ(c->MatchWidthOrHeight(), 1);

  GameObject* panel = hud->GetTransform()->Find("Panel")->GetGameObject();
  // The cast yields null if the object kept a plain Transform, so this also proves that the
  // RectTransform entry took the place of the object's transform.
  auto* prt = dynamic_cast<RectTransform*>(panel->GetTransform());
  ASSERT_NE(prt, nullptr);
  EXPECT_EQ(prt->AnchorMax(), Vector2(1, 1));
  EXPECT_EQ(prt->SizeDelta(), Vector2(-20, -20));
  auto* image = panel->GetComponent<Image>();
  EXPECT_FALSE(image->RaycastTarget());
  // The last two hex digits of "#FF000080" are the alpha: 0x80 is 128, and 128 / 255 is about
  // 0.502.
  EXPECT_NEAR(image->GetColor().a, 128 / 255.0f, 1e-4f);
  EXPECT_FALSE(panel->GetComponent<Mask>()->ShowMaskGraphic());

  auto* label = hud->GetTransform()->Find("Label")->GetGameObject()->GetComponent<Text>();
  EXPECT_EQ(label->GetText(), "<b>Hi</b>");
  EXPECT_EQ(label->FontSize(), 30);
  EXPECT_EQ(label->Alignment(), TextAnchor::MiddleCenter);
  EXPECT_EQ(label->HorizontalOverflow(), HorizontalWrapMode::Overflow);
  // Loading the same path again has to compare equal to the label's font, which shows that the
  // path in the data reached the font loader.
  EXPECT_EQ(label->GetFont(), Font::LoadAsset("fonts/DejaVuSans"));
  EXPECT_EQ(label->GetRectTransform()->Pivot(), Vector2(0, 1));
  EXPECT_EQ(label->GetRectTransform()->AnchoredPosition(), Vector2(10, 20));

  auto* button = hud->GetTransform()->Find("Button")->GetGameObject()->GetComponent<Button>();
  EXPECT_EQ(button->GetComponent<Image>()->GetType(), Image::Type::Filled);
  EXPECT_FLOAT_EQ(button->GetComponent<Image>()->FillAmount(), 0.5f);
  // The press follows the onClick entry: "#label" finds the object with that id, and "SetText"
  // resolves through the method listed in Text::Reflect. A break in either lookup leaves the old
  // text in place.
  button->Press();
  EXPECT_EQ(label->GetText(), "clicked");
}

TEST_F(UiComponentsTest, MissingSpritesAndFontsAreNamedAndReplaced) {
  const Json tree = Json::parse(R"({
    "name": "Broken", "components": [{"type": "Canvas"}],
    "children": [
      {"name": "Icon", "components": [{"type": "Image", "sprite": "Sprites/NoSuchIcon"}]},
      {"name": "Label", "components": [{"type": "Text", "text": "x", "font": "fonts/NoSuchFont"}]}
    ]})");
  LogCapture log;
  GameObject* root = Resources::InstantiateJson(tree, "broken.json");
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(log.Contains(LogType::Error, "NoSuchIcon"));
  EXPECT_TRUE(log.Contains(LogType::Error, "NoSuchFont"));
  auto* icon = root->GetTransform()->Find("Icon")->GetGameObject()->GetComponent<Image>();
  // Checked first because the next line reads through the sprite. The sprite exists since the
  // loader wraps the placeholder texture in one.
  ASSERT_TRUE(icon->GetSprite());
  EXPECT_EQ(icon->GetSprite()->texture, Texture::Placeholder());
  // The frame's Render phase fills the draw list. The image gives one quad and the one-character
  // text "x" gives the other, hence two.
  world.Frame(1.0f / 60);
  EXPECT_EQ(world.Get<UiDrawList>().Size(), 2u);  // the placeholder picture and a placeholder box
}

}  // namespace
