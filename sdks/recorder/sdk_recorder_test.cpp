/*
 * Checks the recorder through a small subclass: the order of calls in memory and in the log file,
 * the refusal of an unusable path, and the timing of delayed answers. The call lists are static or
 * tied to live recorders, so the first test ends with ResetAll to leave nothing behind for the
 * others.
 */
#include "sdks/recorder/sdk_recorder.h"

#include <fstream>

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/platform/test_temp_dir.h"

namespace {

// Deliver is protected in the base; the using declaration makes it public so the tests can call it
// directly.
class TestSdk : public sdk::SdkRecorder {
 public:
  TestSdk() : SdkRecorder("test") {}
  using SdkRecorder::Deliver;
  void Send(const std::string& name) { Record("Send", {{"name", name}}); }
};

std::vector<nlohmann::json> ReadLines(const std::string& path) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

TEST(SdkRecorder, KeepsCallsInOrderAndWritesOneJsonLineEach) {
  engine::testing::TempDir dir;
  TestSdk a, b;
  ASSERT_TRUE(sdk::SdkRecorder::SetLogFile(dir.File("sdk.jsonl")));
  a.Send("one");
  b.Send("two");
  // The byte 0xff can't occur in valid UTF-8. ReadLines parses every line, so this one must still
  // come out as proper JSON.
  a.Send(std::string("bad \xff utf-8"));
  // Logging stops before the last call, which is why memory holds four calls and the file three.
  sdk::SdkRecorder::SetLogFile("");
  a.Send("not written");

  EXPECT_EQ(a.Calls().size(), 3u);
  EXPECT_EQ(b.Calls().size(), 1u);
  ASSERT_EQ(sdk::SdkRecorder::AllCalls().size(), 4u);
  EXPECT_EQ(sdk::SdkRecorder::AllCalls()[1].Args["name"], "two");
  auto lines = ReadLines(dir.File("sdk.jsonl"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (nlohmann::json{{"sdk", "test"}, {"call", "Send"}, {"args", {{"name", "one"}}}}));
  EXPECT_EQ(lines[1]["args"]["name"], "two");
  sdk::SdkRecorder::ResetAll();
  EXPECT_TRUE(a.Calls().empty());
  EXPECT_TRUE(sdk::SdkRecorder::AllCalls().empty());
}

TEST(SdkRecorder, AFileThatCannotBeOpenedIsRefused) {
  engine::testing::TempDir dir;
  EXPECT_FALSE(sdk::SdkRecorder::SetLogFile(dir.File("missing/folder/sdk.jsonl")));
  EXPECT_TRUE(sdk::SdkRecorder::LogFile().empty());
}

TEST(SdkRecorder, AnAnswerComesOnTheWorldsClockAfterItsDelayOnce) {
  engine::World world{engine::World::ClockMode::Manual};
  engine::World::CurrentScope scope(world);
  std::vector<int> answers;
  ASSERT_TRUE(TestSdk::Deliver(0.5f, [&] { answers.push_back(1); }));
  ASSERT_TRUE(TestSdk::Deliver(0, [&] { answers.push_back(2); }));
  EXPECT_TRUE(answers.empty()) << "never inside the call that asked";
  world.Frame(0.1f);
  EXPECT_EQ(answers, (std::vector<int>{2}));
  // The clock reaches about 0.1 + 0.3 = 0.4 seconds, still short of the 0.5 the first answer waits
  // for.
  world.RunFor(0.3f, 0.1f);
  EXPECT_EQ(answers, (std::vector<int>{2}));
  world.RunFor(1, 0.1f);
  EXPECT_EQ(answers, (std::vector<int>{2, 1}));
}

TEST(SdkRecorder, WithoutAWorldAnAnswerIsRefused) {
  EXPECT_FALSE(TestSdk::Deliver(0, [] {}));
}

}  // namespace
