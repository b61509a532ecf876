/*
 * Checks the batcher by writing its draw calls out as short strings, and the atlas by comparing
 * page texels with the separate pictures. The batcher cases build their quads by hand, while the
 * atlas cases read the real pages and pictures under the resource root. Loaded atlases are shared
 * by the whole process, so a page read in one test stays decoded for the next until the cache is
 * cleared.
 */
#include "engine/render/ui_batcher.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/render/ui_atlas.h"

namespace engine {
namespace {

// A square with its bottom-left corner at (x, y), corners in UiQuad's order. The batcher never
// reads the uvs, so their value does not matter.
UiQuad QuadAt(float x, float y, float size, std::shared_ptr<Texture> texture,
              std::optional<ClipRect> clip = std::nullopt) {
  UiQuad q;
  q.position[0] = {x, y};
  q.position[1] = {x, y + size};
  q.position[2] = {x + size, y + size};
  q.position[3] = {x + size, y};
  for (auto& uv : q.uv) uv = {0.25f, 0.75f};
  q.texture = std::move(texture);
  q.clip = clip;
  return q;
}

// The quads' indices in drawing order, a '|' between draw calls.
std::string Drawn(const UiBatcher& b) {
  std::string out;
  for (const auto& batch : b.Batches()) {
    if (!out.empty()) out += '|';
    // Indices are run together without a separator, which stays readable only while a case has at
    // most ten quads.
    for (std::size_t i = 0; i < batch.count; ++i) out += std::to_string(b.Order()[batch.first + i].quad);
  }
  return out;
}

TEST(UiBatcherTest, QuadsMoveAheadOnlyPastQuadsTheyDoNotOverlap) {
  auto a = std::make_shared<Texture>(4, 4), b = std::make_shared<Texture>(4, 4);
  const ClipRect mask{0, 0, 50, 50};
  // In the touching case the last quad starts at x = 20, where the box of b's group ends; 20 < 20
  // is false, so it passes that group and joins quad 0. In the overlapping case it starts at 10
  // while b reaches 15, so it opens a third group.
  struct Case {
    const char* what;
    std::vector<UiQuad> quads;
    const char* drawn;
  } cases[] = {
      {"apart: one draw per texture", {QuadAt(0, 0, 10, a), QuadAt(20, 0, 10, b), QuadAt(40, 0, 10, a),
                                       QuadAt(60, 0, 10, b)}, "02|13"},
      {"each over the last: the list's order", {QuadAt(0, 0, 10, a), QuadAt(5, 0, 10, b), QuadAt(10, 0, 10, a)},
       "0|1|2"},
      {"only touching: no pixel shared", {QuadAt(0, 0, 10, a), QuadAt(10, 0, 10, b), QuadAt(20, 0, 10, a)}, "02|1"},
      {"blocked by an overlap further back", {QuadAt(0, 0, 10, a), QuadAt(30, 0, 10, b), QuadAt(0, 30, 40, b),
                                              QuadAt(35, 35, 2, a)}, "0|12|3"},
      {"another clip is another draw", {QuadAt(0, 0, 10, a), QuadAt(20, 0, 10, a, mask), QuadAt(40, 0, 10, a)},
       "02|1"},
      {"untextured quads keep to their own", {QuadAt(0, 0, 10, a), QuadAt(20, 0, 10, nullptr),
                                              QuadAt(40, 0, 10, a)}, "02|1"},
  };
  // One batcher serves all the cases, so groups left over from one case must not leak into the
  // next.
  UiBatcher batcher;
  for (const Case& c : cases) {
    batcher.Build(c.quads);
    EXPECT_EQ(Drawn(batcher), c.drawn) << c.what;
    for (const auto& p : batcher.Order()) EXPECT_FALSE(p.white) << c.what;
  }
}

TEST(UiBatcherTest, UntexturedQuadsJoinAnAtlasPageAndSampleItsWhiteTexel) {
  UiAtlas* atlas = UiAtlas::Current();
  ASSERT_NE(atlas, nullptr) << "assets/Resources/UiAtlas ships with the game";
  auto page = atlas->FindPage("UiAtlas/Game");
  ASSERT_NE(page, nullptr);
  auto other = std::make_shared<Texture>(4, 4);
  // Untextured first: the group takes the page when a sprite of it comes.
  std::vector<UiQuad> quads{QuadAt(0, 0, 10, nullptr), QuadAt(20, 0, 10, page), QuadAt(40, 0, 10, nullptr),
                            QuadAt(60, 0, 10, other), QuadAt(80, 0, 10, nullptr)};
  // Quad 0 opens an untextured group, quad 1 gives it the page, and quad 2 joins through its white
  // texel. Quad 4 passes the other texture's group without overlapping it and joins as well.
  UiBatcher batcher;
  batcher.Build(quads);
  EXPECT_EQ(Drawn(batcher), "0124|3");
  ASSERT_TRUE(batcher.Batches()[0].texture);
  EXPECT_EQ(batcher.Batches()[0].texture->get(), page.get());
  // Has to come before the GetPixel calls below, which decode the page.
  EXPECT_FALSE(page->Realised()) << "batching reads no pixels";
  for (const auto& p : batcher.Order()) {
    EXPECT_EQ(p.white, !quads[p.quad].texture) << p.quad;
    if (!p.white) continue;
    // The uv is the middle of the white block, so scaling it back gives a texel inside: a block at
    // 8, 4 wide, on a 256 page gives 10 / 256, then texel 10.
    Color c = page->GetPixel(static_cast<int>(p.whiteUv.x * page->Width()), static_cast<int>(p.whiteUv.y * page->Height()));
    EXPECT_EQ(c, Color::White()) << "quad " << p.quad << " samples opaque white";
  }
}

TEST(UiAtlasTest, SpritesAreTheirPicturesWithTheirEdgesAroundThemAndDecodeWhenRead) {
  UiAtlas* atlas = UiAtlas::Current();
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->FindSprite("Screens/NoSuchPicture"), nullptr);
  for (const char* name : {"Screens/Coin", "Leaderboard/Panel", "Tutorial/HandPointer", "Screens/Common/Glow"}) {
    auto sprite = atlas->FindSprite(name);
    ASSERT_NE(sprite, nullptr) << name;
    auto own = Texture::Load(Resources::Root() + "/Resources/" + name + ".png");
    ASSERT_NE(own, Texture::Placeholder()) << name;
    ASSERT_EQ(sprite->width, own->Width()) << name;
    ASSERT_EQ(sprite->height, own->Height()) << name;
    const Texture& page = *sprite->texture;
    const int x0 = static_cast<int>(sprite->x), y0 = static_cast<int>(sprite->y);
    int wrong = 0;
    // Starts at -1 and runs to the size itself, to take in the one-texel border that filtering at
    // the sprite's edge can reach.
    for (int y = -1; y <= own->Height(); ++y)
      for (int x = -1; x <= own->Width(); ++x) {
        // Outside the rectangle: the nearest edge pixel, as clamping reads it.
        int ox = std::clamp(x, 0, own->Width() - 1), oy = std::clamp(y, 0, own->Height() - 1);
        if (page.GetPixel(x0 + x, y0 + y) != own->GetPixel(ox, oy)) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << name;
  }
}

// Decoded ahead on a worker, the glyph page is still no texture's pixels
// until read, and reads as the page decoded in place does: once it was let
// go after an upload, the next read decodes it again without the worker.
TEST(UiAtlasTest, TheGlyphPageDecodedAheadIsThePagePictureAndStillDecodesWhenLetGo) {
  // An earlier test may have decoded the page already; a fresh atlas starts with an undecoded one.
  UiAtlas::ClearCache();
  UiAtlas* atlas = UiAtlas::Current();
  ASSERT_NE(atlas, nullptr);
  std::shared_ptr<Texture> page = atlas->GlyphPage();
  ASSERT_NE(page, nullptr);
  ASSERT_FALSE(page->Realised());
  UiAtlas::DecodeGlyphPageAhead();
  UiAtlas::DecodeGlyphPageAhead();  // once is enough: no second worker
  EXPECT_FALSE(page->Realised()) << "the worker fills no texture";
  // This read waits for the worker and uses up its result. The pixels are copied, so they outlive
  // the release below.
  const std::vector<std::uint8_t> ahead = static_cast<const Texture&>(*page).Pixels();
  ASSERT_TRUE(page->Reloadable());
  ASSERT_TRUE(page->ReleasePixels());
  const std::vector<std::uint8_t> again = static_cast<const Texture&>(*page).Pixels();
  ASSERT_EQ(ahead.size(), again.size());
  EXPECT_TRUE(ahead == again);
  // Two failed decodes would both leave the page clear and still compare equal.
  EXPECT_TRUE(std::any_of(again.begin(), again.end(), [](std::uint8_t v) { return v != 0; })) << "a picture, not a cleared page";
  UiAtlas::ClearCache();
}

TEST(UiAtlasTest, ADeferredTextureKnowsItsSizeAndFillsOnFirstRead) {
  int fills = 0;
  // The fill sets one texel, so the others show what a deferred texture holds before it is filled.
  auto t = Texture::Deferred(3, 2, Texture::Format::RGBA8, [&](Texture& tex) {
    ++fills;
    tex.SetPixel(2, 1, Color::Red());
  });
  EXPECT_EQ(t->Width(), 3);
  EXPECT_EQ(t->Height(), 2);
  EXPECT_FALSE(t->Realised());
  EXPECT_EQ(fills, 0);
  EXPECT_EQ(t->GetPixel(2, 1), Color::Red());
  EXPECT_EQ(t->GetPixel(0, 0), Color::Clear());
  EXPECT_EQ(t->Pixels().size(), 3u * 2 * 4);
  // Three reads so far, and only the first ran the fill.
  EXPECT_EQ(fills, 1);
  EXPECT_TRUE(t->Realised());
}

}  // namespace
}  // namespace engine
