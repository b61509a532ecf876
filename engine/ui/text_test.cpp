/*
 * Draws labels through a real world, canvas and frame, then checks the quads that reach the draw
 * list: how many there are, where they sit, their colour and their texture. Most label tests
 * change one setting, draw again and compare the two frames, so constant offsets such as side
 * bearings cancel out. Positions are screen pixels with y growing upwards, while label sizes and
 * preferred sizes are canvas units, two pixels each at the fixture's starting scale. The later
 * part damages copies of the shipped font in memory and expects either a refusal with placeholder
 * boxes or glyph reads that stay within the data.
 */
#include "engine/ui/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/assets/resources.h"
#include "engine/core/random.h"
#include "engine/ui/font_check.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/ui_test_support.h"

using namespace engine;
using namespace engine::testing;

namespace {

// Bounds in screen pixels: (x0, y0) is the lower left corner and (x1, y1) the upper right, since y
// grows upwards.
struct Box {
  float x0, y0, x1, y1;
};

// Starts from the first corner and widens over all four, so the result does not depend on the
// order in which a quad stores its corners.
Box BoxOf(const UiQuad& q) {
  Box b{q.position[0].x, q.position[0].y, q.position[0].x, q.position[0].y};
  for (const auto& p : q.position) {
    b.x0 = std::min(b.x0, p.x);
    b.y0 = std::min(b.y0, p.y);
    b.x1 = std::max(b.x1, p.x);
    b.y1 = std::max(b.y1, p.y);
  }
  return b;
}

// Needs at least one quad: at(0) throws on an empty list, so a label that drew nothing fails its
// test instead of yielding a made-up box.
Box BoundsOf(const std::vector<UiQuad>& quads) {
  Box b = BoxOf(quads.at(0));
  for (const auto& q : quads) {
    Box c = BoxOf(q);
    b = {std::min(b.x0, c.x0), std::min(b.y0, c.y0), std::max(b.x1, c.x1), std::max(b.y1, c.y1)};
  }
  return b;
}

class TextTest : public UiTest {
 protected:
  // The size is in canvas units, so {400, 200} covers 800 x 400 pixels at scale 2. The dull colour
  // matters too: it differs from the markup colours used below, which lets a test tell a styled
  // quad from a plain one.
  Text* AddText(const std::string& content, Vector2 size = {600, 300}, int fontSize = 20) {
    GameObject* go = world.CreateGameObject("text", canvasObject->GetTransform());
    auto* text = go->AddComponent<Text>();
    Place(go, {{0, 0}, {0, 0}, {0, 0}, {100, 100}, size});
    text->SetText(content);
    text->SetFontSize(fontSize);
    text->SetColor(Color(0.1f, 0.2f, 0.3f, 1));
    return text;
  }
  // Runs one whole frame, so changed settings take effect only here. The quads are returned by
  // value and stay comparable after later frames. They cover the whole draw list, so a label left
  // active from an earlier step would be counted as well.
  std::vector<UiQuad> Draw() {
    world.Frame(1.0f / 60);
    return world.Get<UiDrawList>().Quads();
  }
};

TEST_F(TextTest, OneQuadPerVisibleCharacterFromTheFontAtlas) {
  Text* text = AddText("Hello World");
  auto quads = Draw();
  // Eleven characters, but the space has no quad.
  ASSERT_EQ(quads.size(), 10u);
  auto font = Font::Default();
  ASSERT_TRUE(font->IsValid()) << "the default font ships in assets/fonts";
  for (std::size_t i = 0; i < quads.size(); ++i) {
    EXPECT_EQ(quads[i].texture, font->Atlas());
    EXPECT_EQ(quads[i].color, text->GetColor());
    // Strictly growing left edges show that quads come in reading order, which the other tests
    // rely on when they pick a glyph by index.
    if (i > 0) {
      EXPECT_GT(BoxOf(quads[i]).x0, BoxOf(quads[i - 1]).x0);
    }
  }
  EXPECT_EQ(text->LineCount(), 1);
  // Glyph bitmaps really are in the atlas.
  const auto& px = font->Atlas()->Pixels();
  EXPECT_TRUE(std::any_of(px.begin(), px.end(), [](std::uint8_t v) { return v > 128; }));
}

TEST_F(TextTest, LineBreaksStackLinesByTheFontsLineHeight) {
  Text* text = AddText("HH\nHH\n\nHH");
  auto quads = Draw();
  // Quads 0 and 1 are the first line, 2 and 3 the second, 4 and 5 the fourth; the empty third line
  // adds none.
  ASSERT_EQ(quads.size(), 6u);
  EXPECT_EQ(text->LineCount(), 4);
  // Font size 20 on a canvas of scale 2 is rasterised at 40 pixels.
  float line = Font::Default()->GetMetrics(40).LineHeight();
  // All letters are the same H, so side bearings and glyph heights are equal and the box edges can
  // stand in for the line start and the baseline.
  EXPECT_NEAR(BoxOf(quads[0]).x0, BoxOf(quads[2]).x0, 1e-3f);
  EXPECT_NEAR(BoxOf(quads[0]).y0 - BoxOf(quads[2]).y0, line, 1e-2f);
  // The empty line still takes its height.
  EXPECT_NEAR(BoxOf(quads[2]).y0 - BoxOf(quads[4]).y0, 2 * line, 1e-2f);
  text->SetLineSpacing(1.5f);
  quads = Draw();
  EXPECT_NEAR(BoxOf(quads[0]).y0 - BoxOf(quads[2]).y0, 1.5f * line, 1e-2f);
}

TEST_F(TextTest, WrapsBetweenWordsAndBreaksWordsLongerThanTheLine) {
  Text* text = AddText("aaa bbb");
  float twoWords = text->PreferredWidth();
  // The half unit of slack keeps rounding from pushing "bbb" down, yet is far too little for a
  // third word.
  text->GetRectTransform()->SetSizeDelta({twoWords + 0.5f, 300});
  text->SetText("aaa bbb ccc");
  auto quads = Draw();
  // Spaces have no quads, so index 6 is the first "c".
  ASSERT_EQ(quads.size(), 9u);
  EXPECT_EQ(text->LineCount(), 2);
  // "ccc" starts the second line at the left edge, under "aaa".
  EXPECT_NEAR(BoxOf(quads[6]).x0, BoxOf(quads[0]).x0, 3);  // the glyphs' side bearings differ
  // With y upwards, the top of "ccc" has to be lower than the bottom of "aaa".
  EXPECT_LT(BoxOf(quads[6]).y1, BoxOf(quads[0]).y0);

  text->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
  Draw();
  EXPECT_EQ(text->LineCount(), 1);

  text->SetHorizontalOverflow(HorizontalWrapMode::Wrap);
  text->SetText("abcdefghijkl");
  // Half the width of seven characters leaves room for only a few letters. The twelve letters hold
  // no space, so the wrap has to happen inside the word.
  text->GetRectTransform()->SetSizeDelta({twoWords / 2, 300});
  quads = Draw();
  EXPECT_EQ(quads.size(), 12u);  // nothing lost
  EXPECT_GE(text->LineCount(), 3);
  Rect r = text->GetRectTransform()->WorldRect();
  for (const auto& q : quads) EXPECT_LE(BoxOf(q).x1, r.x + r.width + 1) << "a glyph ran past the right edge";
}

TEST_F(TextTest, AlignmentPlacesTheBlockInTheRect) {
  Text* text = AddText("Hi there", {400, 200});
  // The preferred sizes come in canvas units and are doubled to match the pixel boxes.
  const float w = text->PreferredWidth() * 2;  // pixels
  const float h = text->PreferredHeight() * 2;
  const float W = 800, H = 400;
  text->SetAlignment(TextAnchor::UpperLeft);
  // Each case is measured as a shift from this upper left layout. If the text were 160 pixels
  // wide, centring it in 800 would shift it by (800 - 160) / 2 = 320. Vertical shifts are negative
  // because moving down lowers y.
  Box base = BoundsOf(Draw());
  struct Case {
    TextAnchor anchor;
    float dx, dy;
  } cases[] = {
      {TextAnchor::UpperCenter, (W - w) / 2, 0},  {TextAnchor::UpperRight, W - w, 0},
      {TextAnchor::MiddleLeft, 0, -(H - h) / 2},  {TextAnchor::MiddleCenter, (W - w) / 2, -(H - h) / 2},
      {TextAnchor::LowerRight, W - w, -(H - h)},
  };
  for (const auto& c : cases) {
    text->SetAlignment(c.anchor);
    Box b = BoundsOf(Draw());
    EXPECT_NEAR(b.x0 - base.x0, c.dx, 0.05f) << static_cast<int>(c.anchor);
    EXPECT_NEAR(b.y0 - base.y0, c.dy, 0.05f) << static_cast<int>(c.anchor);
  }
  // Upper left starts at the rect's corner (give or take the side bearing).
  Rect r = text->GetRectTransform()->WorldRect();
  EXPECT_NEAR(base.x0, r.x, 6);
  EXPECT_LE(base.y1, r.y + r.height + 0.01f);
}

TEST_F(TextTest, RichTextColoursBoldAndSizes) {
  Text* text = AddText("<color=#FF0000>ab</color>cd");
  auto quads = Draw();
  ASSERT_EQ(quads.size(), 4u);
  // The markup colour replaces the label's colour rather than tinting it.
  EXPECT_EQ(quads[0].color, Color(1, 0, 0, 1));
  EXPECT_EQ(quads[1].color, Color(1, 0, 0, 1));
  EXPECT_EQ(quads[2].color, text->GetColor());

  // The label's alpha still applies to a coloured run.
  text->SetColor(Color(0.1f, 0.2f, 0.3f, 0.5f));
  text->SetText("<color=#00FF0080>x</color>");
  quads = Draw();
  ASSERT_EQ(quads.size(), 1u);
  // Hex 80 is 128, so the alpha is 128 / 255 * 0.5, about 0.251. Only alpha is multiplied: green
  // stays at 1 although the label's own green is 0.2.
  EXPECT_NEAR(quads[0].color.a, (128.0f / 255.0f) * 0.5f, 1e-4f);
  EXPECT_EQ(quads[0].color.g, 1);

  // This has to stop the test when it fails, because the bold atlas is dereferenced below.
  auto bold = Font::Default()->BoldFace();
  ASSERT_TRUE(bold) << "DejaVuSans-Bold.ttf sits beside the regular face";
  text->SetText("<b>ab</b>cd");
  quads = Draw();
  ASSERT_EQ(quads.size(), 4u);
  // Each face has its own atlas, so one label can produce quads with different textures.
  EXPECT_EQ(quads[0].texture, bold->Atlas());
  EXPECT_EQ(quads[2].texture, Font::Default()->Atlas());

  text->SetText("<size=40>H</size>H");
  quads = Draw();
  ASSERT_EQ(quads.size(), 2u);
  // The label's size is 20, so the H at 40 should be twice as tall; the tolerance absorbs the
  // whole-texel sizes of the bitmaps.
  float big = BoxOf(quads[0]).y1 - BoxOf(quads[0]).y0, small = BoxOf(quads[1]).y1 - BoxOf(quads[1]).y0;
  EXPECT_NEAR(big / small, 2.0f, 0.1f);
  // Both stand on the same baseline.
  EXPECT_NEAR(BoxOf(quads[0]).y0, BoxOf(quads[1]).y0, 1.5f);
}

// Rejected markup is counted character by character. "<size=0>x</size>" gives 8 + 1 + 7 = 16
// quads, while in the crossed case the accepted colour tags vanish and "<b>", "x" and "</b>" leave
// 3 + 1 + 4 = 8.
TEST_F(TextTest, MarkupThatIsNotValidIsShownAsText) {
  struct Case {
    const char* text;
    std::size_t quads;
    // From this index on, every quad up to the last is expected to be styled.
    int firstBoldOrColouredQuad;  // -1: none
  } cases[] = {
      {"<i>x</i>", 8, -1},                          // unknown tag
      {"<b>x", 4, -1},                              // never closed
      {"x</b>", 5, -1},                             // never opened
      {"<color=#GG0000>x</color>", 24, -1},         // not a colour
      {"<color=red>x</color>", 20, -1},             // names are not colours here
      {"<size=abc>x</size>", 18, -1},               // not a number
      {"<size=0>x</size>", 16, -1},
      {"<b><color=#FF0000>x</b></color>", 8, 3},    // crossed: only the colour pairs, "x</b>" is red
      {"<<b>x</b>", 2, 1},                          // a stray '<' before a good tag
      {"a <b >b</b>", 9, -1},                       // a space makes it another tag
      {"<", 1, -1},
      {"<>", 2, -1},
  };
  for (const auto& c : cases) {
    Text* text = AddText(c.text);
    auto quads = Draw();
    EXPECT_EQ(quads.size(), c.quads) << c.text;
    for (std::size_t i = 0; i < quads.size(); ++i) {
      // A colour shows as a changed quad colour, bold as a different atlas; either one counts as
      // styled.
      bool styled = quads[i].color != text->GetColor() || quads[i].texture != Font::Default()->Atlas();
      bool expected = c.firstBoldOrColouredQuad >= 0 && static_cast<int>(i) >= c.firstBoldOrColouredQuad;
      EXPECT_EQ(styled, expected) << c.text << " quad " << i;
    }
    // Takes this label out of the next round's draw list, which would otherwise hold its quads
    // too.
    text->GetGameObject()->SetActive(false);
  }
  // With rich text off, tags are just characters.
  Text* plain = AddText("<b>x</b>");
  plain->SetSupportRichText(false);
  EXPECT_EQ(Draw().size(), 8u);
}

TEST_F(TextTest, AnyInputLaysOutWithoutFault) {
  // The pieces are chosen to collide: half-open tags, complete tags, stray bytes that are not
  // valid UTF-8, and control characters.
  const std::string alphabet[] = {"<", ">", "/", "=", "#", "b", "color", "size", "FF", "0", "9", " ", "\n",
                                  "A", "\xC3\xA9", "\xff", "\xE2\x82", "\t", "</b>", "<b>", "<size=", "=#"};
  // A fixed seed makes every run build the same strings, so a failure can be repeated.
  Random::InitState(7);
  Text* text = AddText("");
  for (int round = 0; round < 300; ++round) {
    std::string s;
    int n = Random::Range(0, 40);
    for (int i = 0; i < n; ++i) s += alphabet[Random::Range(0, static_cast<int>(std::size(alphabet)))];
    text->SetText(s);
    auto quads = Draw();
    // Drawing without a crash is the main check. The bound is in bytes, not characters, and the
    // extra one keeps it above zero for an empty string.
    EXPECT_LE(quads.size(), s.size() * 2 + 1) << s;  // at most a doubled (fake bold) glyph per byte
  }
}

TEST_F(TextTest, MissingFontLogsOnceAndDrawsPlaceholderBoxes) {
  Font::ClearCache();  // the error is once per process and path
  // The capture has to exist before the load, which is when the error may be logged.
  LogCapture log;
  auto missing = Font::Load("/nonexistent/Missing.ttf");
  Text* a = AddText("AB C");
  a->SetFont(missing);
  Text* b = AddText("D");
  // A second load of the same path has to stay silent, which the error count below confirms.
  b->SetFont(Font::Load("/nonexistent/Missing.ttf"));
  auto quads = Draw();
  // Three boxes for "AB C", whose space has none, and one for "D".
  ASSERT_EQ(quads.size(), 4u);
  for (const auto& q : quads) {
    EXPECT_EQ(q.texture, nullptr);  // solid boxes
    Box bx = BoxOf(q);
    EXPECT_GT(bx.x1 - bx.x0, 1);
    EXPECT_GT(bx.y1 - bx.y0, 1);
  }
  // Another frame before counting shows that drawing with a missing font does not log again.
  Draw();
  auto errors = log.OfType(LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].message.find("Missing.ttf"), std::string::npos);
  // A font name from data may not leave the assets folder.
  LogCapture log2;
  EXPECT_FALSE(Font::LoadAsset("../../etc/passwd")->IsValid());
  EXPECT_TRUE(log2.Contains(LogType::Error, "invalid font name"));
}

TEST_F(TextTest, GlyphsAreRasterisedAtTheSizeTheyAreDrawn) {
  AddText("H");
  Box at2 = BoxOf(Draw().at(0));
  // Halving the scale between two frames means the same label now needs its glyph at 20 pixels
  // instead of 40.
  Screen::SetSize(1125, 2436);  // scale 1
  Box at1 = BoxOf(Draw().at(0));
  EXPECT_NEAR((at2.y1 - at2.y0) / (at1.y1 - at1.y0), 2.0f, 0.1f);
}

TEST_F(TextTest, AScaleAnimationStretchesGlyphsWithoutRasterisingNewOnes) {
  Text* text = AddText("Pop");
  Box full = BoundsOf(Draw());
  auto atlas = text->GetFont()->Atlas();
  // The atlas's version is recorded after the full-size draw; an unchanged number at the end means
  // the animation put no new bitmaps in it.
  const auto version = atlas->Version();
  for (float s : {0.3f, 0.55f, 0.8f}) {
    text->GetTransform()->SetLocalScale({s, s, 1});
    Box b = BoundsOf(Draw());
    // The text shrinks on screen in proportion to the scale even though its bitmaps stay the same.
    EXPECT_NEAR((b.y1 - b.y0) / (full.y1 - full.y0), s, 0.02f);
  }
  EXPECT_EQ(text->GetFont()->Atlas(), atlas);
  EXPECT_EQ(atlas->Version(), version);
}

TEST_F(TextTest, SmallTextIsDrawnTexelForPixelAndOnAPixelPerfectCanvasOnWholePixels) {
  // A phone-sized screen: the canvas's scale (390 / 1125) is no whole
  // number, and a 20-unit label is a raster size of about 6.9 px rounded.
  Screen::SetSize(390, 844);
  Text* text = AddText("Rank #47 Wilson", {600, 300}, 20);
  // Corners 0 and 2 are diagonal opposites, so their uv span times the texture's size is the
  // bitmap's size in texels.
  auto texelSize = [](const UiQuad& q) {
    return Vector2{(q.uv[2].x - q.uv[0].x) * static_cast<float>(q.texture->Width()),
                   (q.uv[2].y - q.uv[0].y) * static_cast<float>(q.texture->Height())};
  };
  auto expectTexelForPixel = [&](const std::vector<UiQuad>& quads) {
    for (const UiQuad& q : quads) {
      // The texture is dereferenced by texelSize, so a missing one has to end the check here. The
      // assertion leaves only this lambda, not the whole test.
      ASSERT_TRUE(q.texture);
      Box b = BoxOf(q);
      Vector2 texels = texelSize(q);
      EXPECT_NEAR(b.x1 - b.x0, texels.x, 1e-3f);
      EXPECT_NEAR(b.y1 - b.y0, texels.y, 1e-3f);
    }
  };
  auto onWholePixels = [](const std::vector<UiQuad>& quads) {
    for (const UiQuad& q : quads)
      for (const Vector2& p : q.position)
        if (std::fabs(p.x - std::round(p.x)) > 1e-3f || std::fabs(p.y - std::round(p.y)) > 1e-3f) return false;
    return true;
  };
  const std::vector<UiQuad> free = Draw();
  ASSERT_GT(free.size(), 10u);
  expectTexelForPixel(free);
  // Guards the comparison: had the free label landed on whole pixels by chance, the snapped result
  // would prove nothing.
  EXPECT_FALSE(onWholePixels(free)) << "the label happened to start on a whole pixel; the case shows nothing";

  canvas->SetPixelPerfect(true);
  const std::vector<UiQuad> snapped = Draw();
  ASSERT_EQ(snapped.size(), free.size());
  expectTexelForPixel(snapped);
  EXPECT_TRUE(onWholePixels(snapped));
  for (std::size_t i = 0; i < free.size(); ++i) {
    // Snapping goes to the nearest pixel, so a corner moves by at most half a pixel: 34.67 would
    // become 35, a move of 0.33.
    EXPECT_NEAR(snapped[i].position[0].x, free[i].position[0].x, 0.5f + 1e-3f);
    EXPECT_NEAR(snapped[i].position[0].y, free[i].position[0].y, 0.5f + 1e-3f);
  }

  // In a scale tween the label moves smoothly: neither snapped nor kept at
  // its texel size.
  text->GetTransform()->SetLocalScale({0.55f, 0.55f, 1});
  const std::vector<UiQuad> popping = Draw();
  EXPECT_FALSE(onWholePixels(popping));
  // The bitmap keeps its texel size and is stretched to 0.55 of it on screen, rather than being
  // rasterised again.
  EXPECT_NEAR(BoxOf(popping[0]).y1 - BoxOf(popping[0]).y0, texelSize(popping[0]).y * 0.55f, 1e-2f);
}

TEST_F(TextTest, TheSmallestFontSizeCountsRichSizesAndOnlyTheLinesDrawn) {
  Text* text = AddText("<size=12>small</size> big", {600, 300}, 20);
  // No frame has been drawn yet: the query has to work on its own and reflect the text just set.
  EXPECT_FLOAT_EQ(text->SmallestFontSize(), 12);
  text->SetText("big <size=30>bigger</size>");
  EXPECT_FLOAT_EQ(text->SmallestFontSize(), 20);
  // Spaces draw no glyphs, so the label's own size of 20 does not count.
  text->SetText("   ");
  EXPECT_FLOAT_EQ(text->SmallestFontSize(), 0);
  // A truncated label's cut lines are not drawn, so they are not counted.
  text->SetVerticalOverflow(VerticalWrapMode::Truncate);
  // 24 units are high enough for one line at size 20 but not for a second below it. If the cut
  // line were counted, the result would be 8.
  text->GetRectTransform()->SetSizeDelta({600, 24});
  text->SetText("big\n<size=8>cut</size>");
  EXPECT_FLOAT_EQ(text->SmallestFontSize(), 20);
}

// Decoding resumes one byte after a bad start, so a broken sequence gives one U+FFFD per byte: the
// cut E2 82 yields two, the three-byte surrogate three. The valid E2 82 AC combines its payload
// bits 2, 02 and 2C into 20AC.
TEST(Utf8Test, DecodesAndReplacesMalformedSequences) {
  struct Case {
    std::string in;
    std::vector<std::uint32_t> out;
  } cases[] = {
      {"Az", {'A', 'z'}},
      {"\xC3\xA9", {0xE9}},
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\xff", {0xFFFD}},
      {"\xC3", {0xFFFD}},                      // cut short
      {"\xC0\xAF", {0xFFFD, 0xFFFD}},          // overlong
      {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},  // a surrogate
      {"a\xE2\x82", {'a', 0xFFFD, 0xFFFD}},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeUtf8(c.in), c.out) << c.in;
}

}  // namespace

// ---- damaged font files -----------------------------------------------------

namespace {

// A file that cannot be opened gives an empty vector, which is why the callers first assert a
// minimum size.
std::vector<unsigned char> ShippedFontBytes() {
  std::ifstream in(Resources::Root() + "/fonts/DejaVuSans.ttf", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// TrueType numbers are big-endian. The caller has to make sure that four bytes are there from the
// given position; nothing is checked here.
std::uint32_t Be32(const std::vector<unsigned char>& d, std::size_t at) {
  return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) | (std::uint32_t{d[at + 2]} << 8) | d[at + 3];
}
// Overwrites four bytes in place, highest first: 0x7fffffff is stored as 7f ff ff ff. The vector
// never grows.
void PutBe32(std::vector<unsigned char>& d, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (24 - 8 * i));
}
// The directory record of a table ("glyf"), or 0.
std::size_t TableRecord(const std::vector<unsigned char>& d, const char* tag) {
  // The table count is a 16-bit number at byte 4. Records follow from byte 12, 16 bytes each: tag,
  // checksum, offset and length, four bytes apiece. Callers therefore add 8 for a table's offset
  // and 12 for its length.
  const std::size_t tables = (std::size_t{d[4]} << 8) | d[5];
  for (std::size_t i = 0; i < tables; ++i)
    if (std::memcmp(&d[12 + 16 * i], tag, 4) == 0) return 12 + 16 * i;
  // Zero cannot be mistaken for a record, because the first one starts at byte 12.
  return 0;
}

// The name also becomes part of a file name, so it has to be usable as one. The function edits the
// bytes it is given in place.
struct DamagedFont {
  const char* name;
  std::function<void(std::vector<unsigned char>&)> damage;
};

std::vector<DamagedFont> DamagedFonts() {
  return {
      {"empty", [](auto& d) { d.clear(); }},
      {"garbage",
       [](auto& d) {
         // The generator starts from a constant, so the garbage is identical in every run.
         std::uint32_t state = 7;
         for (auto& b : d) b = static_cast<unsigned char>((state = state * 1664525u + 1013904223u) >> 24);
         d.resize(4096);
       }},
      {"header_only", [](auto& d) { d.resize(12); }},
      {"truncated_to_a_tenth", [](auto& d) { d.resize(d.size() / 10); }},
      {"truncated_by_half", [](auto& d) { d.resize(d.size() / 2); }},
      {"truncated_by_one_byte", [](auto& d) { d.pop_back(); }},
      {"glyf_longer_than_the_file", [](auto& d) { PutBe32(d, TableRecord(d, "glyf") + 12, 0x7fffffff); }},
      {"cmap_subtable_past_its_table",
       [](auto& d) {
         const std::size_t cmap = Be32(d, TableRecord(d, "cmap") + 8);
         // The number of subtables is the 16-bit value after the cmap version. Each 8-byte record
         // after that header ends with its subtable's offset, hence 4 + 8 * i + 4; all are
         // redirected far beyond the table.
         const std::size_t records = (std::size_t{d[cmap + 2]} << 8) | d[cmap + 3];
         for (std::size_t i = 0; i < records; ++i) PutBe32(d, cmap + 4 + 8 * i + 4, 0x00fffff0);
       }},
      {"glyph_locations_past_glyf",
       [](auto& d) {
         // From its middle on, the glyph location table is filled with ff bytes, so the header and
         // directory stay intact and only the locations are wrong.
         const std::size_t loca = Be32(d, TableRecord(d, "loca") + 8);
         const std::size_t length = Be32(d, TableRecord(d, "loca") + 12);
         // The long or short format, the last entry far past the glyphs.
         for (std::size_t at = loca + length / 2; at + 4 <= loca + length; ++at) d[at] = 0xff;
       }},
  };
}

}  // namespace

TEST_F(TextTest, ADamagedFontIsOneErrorNamingItAndPlaceholderBoxes) {
  const std::vector<unsigned char> shipped = ShippedFontBytes();
  ASSERT_GT(shipped.size(), 1000u);
  for (const DamagedFont& c : DamagedFonts()) {
    SCOPED_TRACE(c.name);
    // A new copy for each case, so damage does not add up from one case to the next.
    std::vector<unsigned char> bytes = shipped;
    c.damage(bytes);
    // Each case needs its own path, since the load error is reported once per path and each round
    // expects exactly one.
    const std::string path = ::testing::TempDir() + "/damaged_" + c.name + ".ttf";
    // The temporary stream closes at the end of this statement, so the whole file is written
    // before it is loaded.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    LogCapture log;
    auto font = Font::Load(path);
    EXPECT_FALSE(font->IsValid());
    Text* text = AddText("Ag");
    text->SetFont(font);
    auto quads = Draw();
    EXPECT_EQ(quads.size(), 2u);
    for (const auto& q : quads) EXPECT_EQ(q.texture, nullptr) << "placeholder boxes";
    auto errors = log.OfType(LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find(path), std::string::npos) << errors[0].message;
    // The label has to be gone before the next round draws, or its two boxes would be added to the
    // count.
    text->GetGameObject()->GetWorld()->DestroyImmediate(text->GetGameObject());
  }
}

TEST_F(TextTest, ByteFlipsInTheShippedFontNeverReadPastIt) {
  // Whatever one damaged byte does, the font is either refused or drawn,
  // never read past its end (the sanitizer build would stop here).
  const std::vector<unsigned char> shipped = ShippedFontBytes();
  ASSERT_GT(shipped.size(), 1000u);
  std::uint32_t state = 11;
  // Drops the low eight bits, which repeat with short periods in this kind of generator, and
  // returns a number from 0 to below - 1.
  auto next = [&](std::uint32_t below) { return ((state = state * 1664525u + 1013904223u) >> 8) % below; };
  std::string why;
  // The intact font has to pass first; if it were refused, every flipped copy could be refused as
  // well and the loop would exercise no glyph code.
  EXPECT_TRUE(CheckTrueType(shipped.data(), shipped.size(), why)) << why;
  Debug::SetConsoleOutput(false);
  for (int i = 0; i < 60; ++i) {
    std::vector<unsigned char> bytes = shipped;
    // The first 4 KB hold the directory and the small tables.
    const std::size_t at = next(i % 2 ? 4096u : static_cast<std::uint32_t>(bytes.size()));
    // The mask runs from 1 to 255 and is never 0, so the chosen byte really changes.
    bytes[at] ^= static_cast<unsigned char>(1 + next(255));
    Font font("flipped", std::move(bytes));
    // A refusal is a valid outcome; only fonts that were accepted go on to have their glyph data
    // read.
    if (!font.IsValid()) continue;
    // Two plain letters, an accented one and the euro sign reach different parts of the character
    // map and the outlines.
    for (std::uint32_t c : {std::uint32_t{'A'}, std::uint32_t{'g'}, std::uint32_t{0x00e9}, std::uint32_t{0x20ac}}) {
      font.GetGlyph(c, 24);
      font.Kerning('A', c, 24);
    }
  }
}
