#include "engine/render/texture.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "engine/assets/image_limits.h"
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

// A picture from a file may let its pixels go and decode them again; one
// whose pixels were written to keeps them, as does a generated one.
TEST(TextureTest, APictureFromAFileLetsItsPixelsGoAndDecodesThemAgainWithItsPatches) {
  const unsigned char png[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  std::string path = "/tmp/dh_texture_reload_" + std::to_string(getpid()) + ".png";
  ASSERT_TRUE(stbi_write_png(path.c_str(), 2, 2, 4, png, 8));
  auto tex = Texture::Load(path);
  ASSERT_TRUE(tex->Reloadable());
  const auto whole = tex->WholeVersion();
  // Bottom-left texel (blue) patched white: kept apart from the file.
  tex->Patch(0, 0, 1, 1, {255, 255, 255, 255});
  EXPECT_EQ(tex->WholeVersion(), whole) << "a patch is not a change of the whole";
  EXPECT_GT(tex->Version(), whole);
  tex->Patch(1, 1, 2, 2, std::vector<std::uint8_t>(16, 0));  // beyond the edge: refused
  EXPECT_EQ(tex->Patches().size(), 1u);
  ASSERT_TRUE(tex->ReleasePixels());
  EXPECT_FALSE(tex->Realised());
  EXPECT_EQ(tex->GetPixel(0, 0), Color::White()) << "the patch is put back over the decoded file";
  EXPECT_EQ(tex->GetPixel(1, 0), Color::White());
  EXPECT_EQ(tex->GetPixel(0, 1), Color::Red());
  EXPECT_TRUE(tex->Realised());

  // Gone from disk after the upload: one error, a clear picture, no crash.
  ASSERT_TRUE(tex->ReleasePixels());
  std::remove(path.c_str());
  Debug::SetConsoleOutput(false);
  {
    LogCapture log;
    EXPECT_EQ(tex->GetPixel(0, 1), Color::Clear());
    EXPECT_EQ(log.OfType(LogType::Error).size(), 1u);
    EXPECT_TRUE(log.Contains(LogType::Error, path));
  }
  Debug::SetConsoleOutput(true);

  // Written to: its own pixels, which nothing could make again.
  ASSERT_TRUE(stbi_write_png(path.c_str(), 2, 2, 4, png, 8));
  auto painted = Texture::Load(path);
  std::remove(path.c_str());
  painted->SetPixel(1, 1, Color::Blue());
  EXPECT_FALSE(painted->Reloadable());
  EXPECT_FALSE(painted->ReleasePixels());
  EXPECT_EQ(painted->GetPixel(1, 1), Color::Blue());
  Texture generated(2, 2);
  EXPECT_FALSE(generated.ReleasePixels());
  EXPECT_EQ(generated.Pixels().size(), 16u);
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

namespace {
// A PNG of `w` x `h` grey pixels; `declare` patches the header's size (the
// pixels then no longer match it, which only a decoder would find out).
std::string WriteGreyPng(const std::string& name, int w, int h, int declareW = 0, int declareH = 0) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h, 128);
  std::vector<unsigned char> file;
  stbi_write_png_to_func(
      [](void* out, void* data, int size) {
        auto* bytes = static_cast<unsigned char*>(data);
        static_cast<std::vector<unsigned char>*>(out)->insert(static_cast<std::vector<unsigned char>*>(out)->end(),
                                                                bytes, bytes + size);
      },
      &file, w, h, 1, pixels.data(), w);
  auto put = [&](std::size_t at, int v) {
    for (int i = 0; i < 4; ++i) file[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (24 - 8 * i));
  };
  if (declareW) put(16, declareW);  // IHDR: width, height
  if (declareH) put(20, declareH);
  const std::string path = "/tmp/dh_texture_test_" + std::to_string(getpid()) + "_" + name + ".png";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  return path;
}
}  // namespace

TEST(TextureTest, AnImageLargerThanTheLimitIsRefusedFromItsHeaderWithOneError) {
  struct Case {
    const char* name;
    int w, h, declareW, declareH;
    const char* size;
  };
  const Case cases[] = {
      {"wide", kMaxImageSide + 1, 1, 0, 0, "8193 x 1"},
      {"tall", 1, kMaxImageSide + 1, 0, 0, "1 x 8193"},
      // Decoded, this would take 1 GB before the decoder found the data short.
      {"declared_huge", 4, 4, 16000, 16000, "16000 x 16000"},
  };
  Debug::SetConsoleOutput(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteGreyPng(c.name, c.w, c.h, c.declareW, c.declareH);
    LogCapture log;
    EXPECT_EQ(Texture::Load(path), Texture::Placeholder());
    std::remove(path.c_str());
    auto errors = log.OfType(LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find(path), std::string::npos) << errors[0].message;
    EXPECT_NE(errors[0].message.find(c.size), std::string::npos) << errors[0].message;
  }
  // At the limit it loads.
  const std::string path = WriteGreyPng("at_limit", kMaxImageSide, 1);
  auto tex = Texture::Load(path);
  std::remove(path.c_str());
  EXPECT_EQ(tex->Width(), kMaxImageSide);
  Debug::SetConsoleOutput(true);
}
