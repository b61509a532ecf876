// The game executable in its model viewer mode: the summary line of the
// shipped character, the headless run, broken files refused with one error
// naming them, and offscreen frames of the character's run drawn by the real
// renderer.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/platform/test_temp_dir.h"
#include "engine/render/texture.h"
#include "tests/support/child_process.h"

namespace {

constexpr const char* kCharacter = "assets/Resources/Models/Character.gltf";

struct ViewerRun {
  std::string out, errors;
  int status = -1;  // the exit status
};

ViewerRun RunViewer(std::vector<std::string> args, bool offscreen = false) {
  testsupport::ProcessOptions options;
  options.args = {DH_GAME_BINARY};
  options.args.insert(options.args.end(), args.begin(), args.end());
  if (offscreen) {
    options.env["SDL_VIDEODRIVER"] = "offscreen";
    // The leak checker of the sanitizer build crashes in its own thread while
    // it walks the software GL driver's thread storage after the skeleton's
    // frames ("Tracer caught signal 11"): no finding of ours, and our code's
    // leaks are checked by the headless runs and the offscreen game runs.
    options.env["ASAN_OPTIONS"] = "detect_leaks=0";
  }
  testsupport::ProcessResult result = testsupport::RunProcess(options);
  ViewerRun run;
  run.out = std::move(result.out);
  run.errors = std::move(result.errors);
  run.status = result.ExitCode();
  return run;
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A valid file of one triangle with the given extra top-level members (a JSON
// fragment that starts with a comma), its 42-byte buffer embedded.
std::string Triangle(const std::string& nodes, const std::string& extra = "",
                     const std::string& buffer = "") {
  // Three float positions (36 bytes) and three short indices (6 bytes).
  static const char* kData =
      "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAABAAIA";
  return std::string(R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": )") + nodes +
         R"(, "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
  "buffers": [{"byteLength": 42, "uri": ")" +
         (buffer.empty() ? std::string(kData) : buffer) + R"("}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                 "min": [0, 0, 0], "max": [1, 1, 0]},
                {"bufferView": 1, "componentType": 5123, "count": )" +
         (extra == "long" ? std::string("300") : std::string("3")) + R"(, "type": "SCALAR"}])" +
         (extra == "long" ? std::string() : extra) + "}";
}

bool Near(engine::Color a, engine::Color b, float tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

}  // namespace

TEST(ModelViewerTest, PrintsTheCountsOfTheFileAndOfWhatWasBuilt) {
  // The shipped character, counted from its JSON: 20 nodes, one skinned mesh
  // of 2712 vertices and 3024 triangles, four clips.
  ViewerRun run = RunViewer({"--view-model", kCharacter, "--headless"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.out, std::string("model ") + kCharacter +
                         ": nodes=20 meshes=1 skins=1 clips=4 vertices=2712 triangles=3024\n");
  EXPECT_EQ(run.errors, "");

  engine::testing::TempDir dir;
  std::string file = dir.File("tri.gltf");
  Write(file, Triangle(R"([{"mesh": 0}])"));
  run = RunViewer({"--view-model", file, "--headless"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.out, "model " + file + ": nodes=1 meshes=1 skins=0 clips=0 vertices=3 triangles=1\n");
}

TEST(ModelViewerTest, ABrokenFileIsOneErrorNamingItAndExitStatusOne) {
  engine::testing::TempDir dir;
  struct Case {
    const char* name;
    std::string text;
    const char* fault;  // a word of the message
  };
  const std::vector<Case> cases = {
      {"truncated", Triangle(R"([{"mesh": 0}])").substr(0, 80), ""},
      {"not json", "solid cube\nfacet normal 0 0 1\n", ""},
      {"accessor past buffer", Triangle(R"([{"mesh": 0}])", "long"), "past"},
      {"own child", Triangle(R"([{"mesh": 0, "children": [0]}])"), "node 0"},
      {"child out of range", Triangle(R"([{"mesh": 0, "children": [7]}])"), "7"},
      {"skin joint out of range", Triangle(R"([{"mesh": 0, "skin": 0}])", R"(, "skins": [{"joints": [5]}])"), "joint"},
      {"missing buffer", Triangle(R"([{"mesh": 0}])", "", "absent.bin"), "absent.bin"},
      {"missing image", Triangle(R"([{"mesh": 0}])", R"(, "images": [{"uri": "absent.png"}])"), "absent.png"},
      {"buffer outside the folder", Triangle(R"([{"mesh": 0}])", "", "../../etc/passwd"), "passwd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir.File("broken.gltf");
    Write(file, c.text);
    ViewerRun run = RunViewer({"--view-model", file, "--headless"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.errors.rfind("deephaul: " + file + ": ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find(c.fault), std::string::npos) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
  }
  ViewerRun missing = RunViewer({"--view-model", dir.File("nothing.glb"), "--headless"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.errors.find("nothing.glb: not found"), std::string::npos) << missing.errors;
  EXPECT_EQ(RunViewer({"--view-model"}).status, 2);
  ViewerRun clip = RunViewer({"--view-model", kCharacter, "--clip", "fly", "--headless"});
  EXPECT_EQ(clip.status, 1);
  EXPECT_EQ(clip.errors, std::string("deephaul: ") + kCharacter + ": has no clip 'fly'\n");
}

TEST(ModelViewerTest, OffscreenFramesShowTheCharacterRunningOnTheGround) {
  engine::testing::TempDir dir;
  std::string early = dir.File("early.png"), late = dir.File("late.png");
  ViewerRun a = RunViewer({"--view-model", kCharacter, "--clip", "run", "--screenshot", early, "--frames", "6"}, true);
  ASSERT_EQ(a.status, 0) << a.errors;
  ViewerRun b = RunViewer({"--view-model", kCharacter, "--clip", "1", "--screenshot", late, "--frames", "24"}, true);
  ASSERT_EQ(b.status, 0) << b.errors;
  auto first = engine::Texture::Load(early), second = engine::Texture::Load(late);
  ASSERT_TRUE(first && second);
  const int w = first->Width(), h = first->Height();
  ASSERT_GT(w, 100);
  ASSERT_GT(h, 100);
  const engine::Color sky{0.80f, 0.84f, 0.90f, 1};
  EXPECT_TRUE(Near(first->GetPixel(2, h - 3), sky, 0.03f)) << "the top corner shows the background";
  // The ground: light grey below the model, not the background.
  engine::Color ground = first->GetPixel(w / 10, h / 10);
  EXPECT_FALSE(Near(ground, sky, 0.02f));
  EXPECT_GT(ground.r, 0.5f);
  // The model is framed: the middle column holds its colours, none of them
  // background or ground grey, and the frames of the run differ there.
  int model = 0, differ = 0;
  for (int y = h / 4; y < h * 3 / 4; ++y)
    for (int x = w / 3; x < w * 2 / 3; ++x) {
      engine::Color c = first->GetPixel(x, y);
      float spread = std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
      if (spread > 0.2f) ++model;
      if (!Near(c, second->GetPixel(x, y), 0.1f)) ++differ;
    }
  const int area = (h / 2) * (w / 3);
  EXPECT_GT(model, area / 5) << "the model fills a good part of the middle";
  EXPECT_GT(differ, area / 50) << "the run moves the model between the frames";

  // The skeleton in place of the skin: the bones' orange, none of the
  // overalls' blue.
  std::string bones = dir.File("bones.png");
  ViewerRun c = RunViewer({"--view-model", kCharacter, "--skeleton", "--screenshot", bones, "--frames", "6"}, true);
  ASSERT_EQ(c.status, 0) << c.errors;
  auto skeleton = engine::Texture::Load(bones);
  ASSERT_TRUE(skeleton);
  int orange = 0, blue = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      engine::Color p = skeleton->GetPixel(x, y);
      if (p.r > 0.8f && p.g > 0.35f && p.g < 0.7f && p.b < 0.35f) ++orange;
      if (p.b > 0.5f && p.r < 0.3f) ++blue;
    }
  EXPECT_GT(orange, 500);
  EXPECT_EQ(blue, 0);
}
