#include <GLES3/gl3.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdint>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/platform/test_temp_dir.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_test_support.h"
#include "engine/render/texture.h"

namespace engine {
namespace {

using engine::testing_support::OffscreenContext;

// What a lost context leaves: none of the names the renderer was given.
// How many there were.
int DropEveryGlObject() {
  int dropped = 0;
  for (GLuint id = 1; id < 4096; ++id) {
    if (glIsTexture(id)) glDeleteTextures(1, &id), ++dropped;
    if (glIsBuffer(id)) glDeleteBuffers(1, &id), ++dropped;
    if (glIsVertexArray(id)) glDeleteVertexArrays(1, &id), ++dropped;
    if (glIsProgram(id)) glDeleteProgram(id), ++dropped;
  }
  glUseProgram(0);
  glBindVertexArray(0);
  while (glGetError() != GL_NO_ERROR) {
  }
  return dropped;
}

bool Shows(const std::vector<std::uint8_t>& rgba, int r, int g, int b) {
  auto near = [](int a, int b) { return a - b < 24 && b - a < 24; };
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
    if (near(rgba[i], r) && near(rgba[i + 1], g) && near(rgba[i + 2], b)) return true;
  return false;
}

TEST(GlesContextLossTest, AfterEveryGlObjectIsGoneTheSamePictureIsDrawnFromTheCpuCopies) {
  OffscreenContext& ctx = OffscreenContext::Get();
  if (!ctx.renderer) GTEST_SKIP() << ctx.failure;
  Window& window = *ctx.window;
  Renderer& renderer = *ctx.renderer;
  const int w = window.Width(), h = window.Height();
  Screen::SetSize(w, h);
  RenderSettings::Reset();

  World world;
  GameObject* cam = world.CreateGameObject("Camera");
  cam->GetTransform()->SetPosition({0, 0, -5});
  auto* camera = cam->AddComponent<Camera>();
  camera->SetClearFlags(CameraClearFlags::SolidColor);
  camera->SetBackgroundColor({0.1f, 0.2f, 0.3f, 1});
  world.CreateGameObject("Sun")->AddComponent<Light>();
  // A textured cube, a mesh of the test's own and a textured UI quad: each
  // kind of upload the renderer keeps.
  auto checker = std::make_shared<Texture>(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) checker->SetPixel(x, y, (x + y) % 2 ? Color::Red() : Color::Yellow());
  checker->SetFiltered(false);
  auto textured = Material::Create(Color::White(), Material::Kind::Unlit);
  textured->SetMainTexture(checker);
  GameObject* cube = world.CreateGameObject("Cube");
  cube->GetTransform()->SetPosition({-0.8f, 0, 0});
  cube->AddComponent<MeshFilter>(Mesh::Shared("Cube"));
  cube->AddComponent<MeshRenderer>(textured);
  auto triangle = std::make_shared<Mesh>();
  triangle->positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  triangle->colors = {Color::Green(), Color::Green(), Color::Green()};
  triangle->indices = {0, 1, 2};
  GameObject* own = world.CreateGameObject("Triangle");
  own->GetTransform()->SetPosition({0.3f, -0.5f, 0});
  own->AddComponent<MeshFilter>(triangle);
  own->AddComponent<MeshRenderer>(Material::Create(Color::White(), Material::Kind::Unlit));
  UiQuad quad;
  quad.position[0] = {0, 0};
  quad.position[1] = {0, 20};
  quad.position[2] = {20, 20};
  quad.position[3] = {20, 0};
  quad.uv[0] = {0, 0};
  quad.uv[1] = {0, 1};
  quad.uv[2] = {1, 1};
  quad.uv[3] = {1, 0};
  quad.texture = checker;
  // A picture from a file, which lets its CPU copy go once uploaded and so
  // must be decoded again, with a rectangle patched on it afterwards (a
  // glyph on an atlas page) that the file does not hold.
  testing::TempDir dir;
  const std::string file = dir.File("cyan.png");
  std::vector<std::uint8_t> cyan(8 * 8 * 4);
  for (std::size_t i = 0; i < cyan.size(); i += 4) cyan[i] = 0, cyan[i + 1] = cyan[i + 2] = cyan[i + 3] = 255;
  ASSERT_TRUE(stbi_write_png(file.c_str(), 8, 8, 4, cyan.data(), 8 * 4));
  auto picture = Texture::Load(file);
  ASSERT_EQ(picture->Width(), 8);
  picture->SetFiltered(false);
  UiQuad fromFile = quad;
  for (auto& p : fromFile.position) p.x += 30;
  fromFile.texture = picture;
  bool patched = false;

  auto draw = [&] {
    world.Get<UiDrawList>().Clear();
    world.Get<UiDrawList>().Add(quad);
    world.Get<UiDrawList>().Add(fromFile);
    renderer.Render(world, w, h);
    return window.ReadPixels();
  };
  // Drawn as it is, and held (a panel over the scene shows its picture,
  // which lived on the GPU alone).
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "the scene held" : "the scene drawn");
    world.Get<UiDrawList>().HoldScene(held);
    draw();
    if (!patched) {
      EXPECT_FALSE(picture->Realised()) << "the GPU holds the file's picture, the CPU copy is gone";
      picture->Patch(0, 0, 4, 4, std::vector<std::uint8_t>(4 * 4 * 4, 255));
      patched = true;
    }
    const std::vector<std::uint8_t> before = draw();
    ASSERT_EQ(draw(), before) << "the picture is the same from frame to frame";
    EXPECT_TRUE(Shows(before, 255, 0, 0) && Shows(before, 255, 255, 0)) << "the checker texture is seen";
    EXPECT_TRUE(Shows(before, 0, 255, 0)) << "the test's own mesh is seen";
    EXPECT_TRUE(Shows(before, 0, 255, 255) && Shows(before, 255, 255, 255)) << "the file's picture and its patch";
    EXPECT_FALSE(picture->Realised()) << "a patch goes up by itself, without decoding the page";

    // Drawing with the dead names is what a lost context does to a renderer
    // that does not know: the driver may crash, so it is not tried.
    EXPECT_GT(DropEveryGlObject(), 8) << "programs, buffers, vertex arrays and textures";
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    std::string error;
    ASSERT_TRUE(renderer.ContextLost(error)) << error;
    EXPECT_EQ(draw(), before) << "programs, buffers, meshes, textures and the held picture are all back";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    if (held) world.Get<UiDrawList>().HoldScene(false);
  }
  world.Get<UiDrawList>().Clear();
  RenderSettings::Reset();
}

}  // namespace
}  // namespace engine
