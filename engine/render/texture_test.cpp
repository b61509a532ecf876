#include "engine/render/texture.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <unistd.h>

#include "engine/core/debug.h"

using namespace engine;

namespace {

TEST(TextureTest, MissingFileLogsOneErrorNamingItAndGivesThePlaceholder) {
  Debug::SetConsoleOutput(false);
  LogCapture log;
  auto tex = Texture::Load("/nonexistent/Sprites/coin.png");
  EXPECT_EQ(tex, Texture::Placeholder());
  ASSERT_EQ(log.OfType(LogType::Error).size(), 1u);
  EXPECT_TRUE(log.Contains(LogType::Error, "/nonexistent/Sprites/coin.png"));
  Debug::SetConsoleOutput(true);
}

TEST(TextureTest, LoadsAPngWithTheBottomRowFirst) {
  // A 2 x 2 PNG: top row red, green; bottom row blue, white (PNG rows run top down).
  const unsigned char png[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  std::string path = "/tmp/dh_texture_test_" + std::to_string(getpid()) + ".png";
  ASSERT_TRUE(stbi_write_png(path.c_str(), 2, 2, 4, png, 8));
  auto tex = Texture::Load(path);
  std::remove(path.c_str());
  ASSERT_EQ(tex->Width(), 2);
  ASSERT_EQ(tex->Height(), 2);
  EXPECT_EQ(tex->GetPixel(0, 0), Color::Blue());
  EXPECT_EQ(tex->GetPixel(1, 0), Color::White());
  EXPECT_EQ(tex->GetPixel(0, 1), Color::Red());
  EXPECT_EQ(tex->GetPixel(1, 1), Color::Green());
  EXPECT_EQ(tex->Name(), path);
}

TEST(TextureTest, PixelsAndVersions) {
  Texture t(3, 2);
  EXPECT_EQ(t.Pixels().size(), 24u);
  t.SetPixel(2, 1, {1, 0.5f, 0, 1});
  Color c = t.GetPixel(2, 1);
  EXPECT_NEAR(c.g, 0.5f, 0.01f);
  t.SetPixel(5, 5, Color::Red());  // outside: ignored
  EXPECT_EQ(t.GetPixel(5, 5), Color::Clear());
  auto v = t.Version();
  t.Resize(4, 4);
  EXPECT_GT(t.Version(), v);
  EXPECT_EQ(t.Pixels().size(), 64u);
  Texture a(2, 1, Texture::Format::Alpha8);
  a.Pixels()[1] = 255;
  EXPECT_EQ(a.GetPixel(1, 0), Color::White());
  EXPECT_EQ(a.GetPixel(0, 0).a, 0.0f);
}

TEST(TextureTest, SpriteCoversItsWholeTexture) {
  auto tex = std::make_shared<Texture>(16, 8);
  tex->SetName("icon");
  auto s = Sprite::FromTexture(tex);
  EXPECT_EQ(s->width, 16);
  EXPECT_EQ(s->height, 8);
  EXPECT_EQ(s->name, "icon");
  EXPECT_EQ(Sprite::FromTexture(nullptr)->texture, Texture::Placeholder());
  EXPECT_EQ(Texture::White()->GetPixel(0, 0), Color::White());
}

}  // namespace
