// The level preloader on a Resources folder of the test's own: what it loads,
// in what order and how much a step, that a fault stays the build's to
// report, and that what it loaded is what the build then gets from the cache.
#include "game/flow/level_preloader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/gltf_loader.h"
#include "engine/assets/gltf_test_model.h"
#include "engine/assets/resources.h"
#include "engine/core/debug.h"

using namespace game;
namespace fs = std::filesystem;

namespace {

class LevelPreloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dh_preload_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    engine::Resources::SetRoot(root.string());
    engine::Debug::SetConsoleOutput(false);
    // A level naming one prop twice, a prop that is not there, and a model's
    // clip in a field; the prop nests another template.
    Write("Levels/Level_T.json", R"({"name": "T", "children": [
        {"template": "Props/Thing"}, {"template": "Props/Thing"},
        {"name": "Runner", "components": [{"type": "Animator", "states": [{"clip": "Models/Bot#run"}]}]},
        {"template": "Props/Missing"}]})");
    Write("Props/Thing.json", R"({"name": "Thing", "children": [{"template": "Props/Inner"}]})");
    Write("Props/Inner.json", R"({"name": "Inner"})");
    Write("Levels/Level_U.json", R"({"name": "U"})");
    engine::testing_support::TestModel().Write(root / "Resources" / "Models", "Bot",
                                               engine::testing_support::TestModel::Form::External);
  }
  void TearDown() override {
    engine::Resources::SetRoot("");
    engine::Debug::SetConsoleOutput(true);
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void Write(const std::string& file, const std::string& text) {
    fs::path path = root / "Resources" / file;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const auto& e : log.OfType(engine::LogType::Error)) out.push_back(e.message);
    return out;
  }

  fs::path root;
  engine::LogCapture log;
};

TEST_F(LevelPreloaderTest, LoadsTheLevelThenWhatItNamesEachOnceAFewAStep) {
  LevelPreloader preloader;
  preloader.Begin("Levels/Level_T");
  EXPECT_TRUE(preloader.Step(1));
  EXPECT_EQ(preloader.Loaded(), (std::vector<std::string>{"Levels/Level_T"}));
  EXPECT_TRUE(preloader.Step(2));
  EXPECT_EQ(preloader.Loaded(), (std::vector<std::string>{"Levels/Level_T", "Props/Thing", "Models/Bot"}));
  // The missing prop, then the one nested in the first.
  EXPECT_FALSE(preloader.Step(2));
  EXPECT_TRUE(preloader.Done());
  EXPECT_EQ(preloader.Loaded(),
            (std::vector<std::string>{"Levels/Level_T", "Props/Thing", "Models/Bot", "Props/Inner"}));
  EXPECT_FALSE(preloader.Step(2));
}

TEST_F(LevelPreloaderTest, WhatFailsIsLeftForTheBuildToReport) {
  LevelPreloader preloader;
  preloader.Begin("Levels/Level_T");
  while (preloader.Step(5)) {
  }
  preloader.Begin("Levels/Level_Gone");
  preloader.Step(5);
  EXPECT_TRUE(Errors().empty()) << Errors().front();
  EXPECT_EQ(preloader.Loaded(), std::vector<std::string>{});
  // The build's own load still says what is wrong, once each.
  EXPECT_FALSE(engine::Resources::Load("Props/Missing"));
  EXPECT_FALSE(engine::Resources::Load("Levels/Level_Gone"));
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_EQ(Errors()[0].rfind("Props/Missing.json: not found", 0), 0u) << Errors()[0];
}

TEST_F(LevelPreloaderTest, TheBuildGetsWhatWasPreloadedWithoutReadingAFile) {
  LevelPreloader preloader;
  preloader.Begin("Levels/Level_T");
  while (preloader.Step(2)) {
  }
  fs::remove_all(root / "Resources");
  for (const std::string& path : preloader.Loaded()) EXPECT_TRUE(engine::Resources::Load(path)) << path;
  EXPECT_TRUE(engine::GltfLoader::Load("Models/Bot"));
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(LevelPreloaderTest, BeginningTheSameLevelGoesOnAndAnotherStartsOver) {
  LevelPreloader preloader;
  preloader.Begin("Levels/Level_T");
  preloader.Step(1);
  preloader.Begin("Levels/Level_T");
  preloader.Step(1);
  EXPECT_EQ(preloader.Loaded(), (std::vector<std::string>{"Levels/Level_T", "Props/Thing"}));
  preloader.Begin("Levels/Level_U");
  EXPECT_FALSE(preloader.Step(5));
  EXPECT_EQ(preloader.Loaded(), (std::vector<std::string>{"Levels/Level_U"}));
  preloader.Begin("");
  EXPECT_TRUE(preloader.Done());
  EXPECT_TRUE(preloader.Loaded().empty());
}

}  // namespace
