#include "engine/replay/replay_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/core/time.h"
#include "engine/platform/http_client.h"
#include "engine/platform/http_client_clock.h"

namespace {

using engine::PointerInput;
using engine::ReplayRecorder;
using engine::ReplayRecording;

// What the game saw of one frame.
struct Seen {
  float step = 0;
  std::vector<PointerInput::Event> pointers;
  std::vector<engine::KeyCode> keys;
  double clock = 0;
};

// Runs `frames` frames through the recorder; `feed` is a person at the
// device, before each frame.
std::vector<Seen> RunFrames(ReplayRecorder& recorder, int frames, const std::function<void(int, float&)>& feed,
                            bool readClock = true) {
  engine::World world;
  engine::World::CurrentScope scope(world);
  std::vector<Seen> seen;
  std::vector<engine::KeyCode> keys;
  auto token = engine::Keyboard::KeyDown.Add([&](engine::KeyCode k) { keys.push_back(k); });
  for (int i = 0; i < frames; ++i) {
    float step = 1.0f / 60.0f;
    feed(i, step);
    recorder.BeginFrame(world, step);
    world.Frame(step);
    Seen s;
    s.step = step;
    s.pointers = PointerInput::Take();
    s.keys = std::exchange(keys, {});
    if (readClock && i % 7 == 0) s.clock = engine::HttpClientClock::Now();
    seen.push_back(std::move(s));
  }
  engine::Keyboard::KeyDown.Remove(token);
  return seen;
}

TEST(ReplayRecorder, PlaysBackWhatWasSeenAndIgnoresThePerson) {
  auto person = [](int i, float& step) {
    if (i % 10 == 3) PointerInput::Down(1, {100.0f + i, 200.0f});
    if (i % 10 == 5) PointerInput::Up(1, {100.5f + i, 200.25f});
    if (i == 40) engine::Keyboard::Press(engine::KeyCode::K);
    if (i > 50) step = 0.02f;
  };
  ReplayRecording recording;
  std::vector<Seen> recorded;
  {
    ReplayRecorder recorder(recording);
    recorded = RunFrames(recorder, 80, person);
    recording = recorder.Snapshot();
  }
  std::string error;
  ASSERT_TRUE(recording.Decode(recording.Encode(), error)) << error;
  ReplayRecorder player = ReplayRecorder::Playing(recording);
  ASSERT_EQ(player.Error(), "");
  // The person at the device now does something else: none of it counts.
  std::vector<Seen> replayed = RunFrames(player, 80, [](int i, float& step) {
    PointerInput::Down(9, {1, 1});
    if (i == 2) engine::Keyboard::Press(engine::KeyCode::L);
    step = 0.5f;
  });
  ASSERT_EQ(replayed.size(), recorded.size());
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(replayed[i].step, recorded[i].step);
    ASSERT_EQ(replayed[i].pointers.size(), recorded[i].pointers.size());
    for (std::size_t k = 0; k < recorded[i].pointers.size(); ++k) {
      EXPECT_EQ(replayed[i].pointers[k].pointerId, recorded[i].pointers[k].pointerId);
      EXPECT_EQ(replayed[i].pointers[k].phase, recorded[i].pointers[k].phase);
      EXPECT_EQ(replayed[i].pointers[k].position.x, recorded[i].pointers[k].position.x);
      EXPECT_EQ(replayed[i].pointers[k].position.y, recorded[i].pointers[k].position.y);
    }
    EXPECT_EQ(replayed[i].keys, recorded[i].keys);
    EXPECT_EQ(replayed[i].clock, recorded[i].clock);
  }
}

TEST(ReplayRecorder, ASteadyStepCostsNothingAndAPlayersStepAByte) {
  ReplayRecording header;
  ReplayRecorder fixed(header);
  RunFrames(fixed, 3600, [](int, float&) {}, false);
  // The step once and the screen's size once, for a minute of frames.
  EXPECT_LE(fixed.Snapshot().events.size(), 12u);
}

// A player's frames at 60 a second come as steps of real time: kept to the
// millisecond (16, 17, 17, ...), a byte for each that changes, a jump in
// full; the replay's steps are the recorded ones, with what the rounding
// left carried on so that no time is lost.
TEST(ReplayRecorder, RealTimeStepsCostAByteAChangeAndPlayBackAsRecorded) {
  engine::World world;
  engine::World::CurrentScope scope(world);
  ReplayRecording recording;
  std::vector<float> kept;
  double wanted = 0, given = 0;
  {
    ReplayRecorder recorder(recording);
    for (int i = 0; i < 3600; ++i) {
      float step = i == 1800 ? 0.25f : 1.0f / 60.0f;  // one long stall
      wanted += step;
      recorder.BeginFrame(world, step, true);
      given += step;
      kept.push_back(step);
      world.Frame(step);
    }
    recording = recorder.Snapshot();
  }
  EXPECT_NEAR(given, wanted, 0.001);
  EXPECT_LE(recording.events.size(), 3600u * 2 / 3 + 16);
  ReplayRecorder player = ReplayRecorder::Playing(recording);
  ASSERT_EQ(player.Error(), "");
  engine::World again;
  engine::World::CurrentScope scopeAgain(again);
  for (int i = 0; i < 3600; ++i) {
    float step = 0.5f;
    player.BeginFrame(again, step);
    ASSERT_EQ(step, kept[i]) << "frame " << i;
    again.Frame(step);
  }
}

// Two fingers dragging at once, back and forth, one now and then off the
// pixel grid: each frame's touches come back as they were, and a drag of
// whole pixels costs a few bytes a frame.
TEST(ReplayRecorder, DraggingFingersPlayBackExactlyAtAFewBytesAFrame) {
  auto drag = [](int i, float&) {
    if (i == 0) PointerInput::Down(0, {500, 900});
    if (i == 3) PointerInput::Down(4, {20, 20});
    if (i > 0 && i < 599) PointerInput::Move(0, {500.0f + (i % 50) - 25.0f, 900.0f - i});
    if (i > 3 && i < 599) PointerInput::Move(4, {20.0f + i * 3, i % 7 == 0 ? 20.25f : 20.0f});
    if (i == 599) PointerInput::Up(0, {0, 0}), PointerInput::Up(4, {1079, 1919});
    if (i == 599) PointerInput::Down(-3, {7, 7});
  };
  ReplayRecording recording;
  std::vector<Seen> recorded;
  {
    ReplayRecorder recorder(recording);
    recorded = RunFrames(recorder, 600, drag, false);
    recording = recorder.Snapshot();
  }
  std::size_t touches = 0;
  for (const Seen& s : recorded) touches += s.pointers.size();
  ASSERT_GT(touches, 1100u);
  // A touch's head, finger and phase and its two moves: a byte each; one off
  // the grid costs its two floats, and the touch after it its place in full.
  EXPECT_LE(recording.events.size(), touches * 4 + 600 / 7 * (8 + 2) + 32);
  ReplayRecorder player = ReplayRecorder::Playing(recording);
  ASSERT_EQ(player.Error(), "");
  std::vector<Seen> replayed = RunFrames(player, 600, [](int, float&) {}, false);
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    ASSERT_EQ(replayed[i].pointers.size(), recorded[i].pointers.size());
    for (std::size_t k = 0; k < recorded[i].pointers.size(); ++k) {
      EXPECT_EQ(replayed[i].pointers[k].pointerId, recorded[i].pointers[k].pointerId);
      EXPECT_EQ(replayed[i].pointers[k].phase, recorded[i].pointers[k].phase);
      EXPECT_EQ(replayed[i].pointers[k].position.x, recorded[i].pointers[k].position.x);
      EXPECT_EQ(replayed[i].pointers[k].position.y, recorded[i].pointers[k].position.y);
    }
  }
}

TEST(ReplayRecording, RefusesWhatIsCutShortOrDamaged) {
  ReplayRecording recording;
  recording.buildId = "b";
  recording.events = std::string("\x01\0\0\x80\x3f", 5);
  const std::string whole = recording.Encode();
  std::string error;
  ReplayRecording back;
  ASSERT_TRUE(back.Decode(whole, error)) << error;
  for (std::size_t cut : {std::size_t{3}, whole.size() / 2, whole.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(back.Decode(whole.substr(0, cut), error));
    EXPECT_FALSE(error.empty());
  }
  // An event of no known kind.
  recording.events = "\x0e";
  ASSERT_TRUE(back.Decode(recording.Encode(), error));
  ReplayRecorder player = ReplayRecorder::Playing(back);
  EXPECT_NE(player.Error(), "");
}

}  // namespace

namespace {

// An answer is an input: recorded on the frame it reached the game, played
// back on that frame and no other, with nothing sent.
TEST(ReplayRecorder, ANetworkAnswerComesBackOnTheFrameItCameWithNothingSent) {
  // Nothing listens on port 1: the answer is the refusal, a frame or so later.
  const std::string url = "http://127.0.0.1:1/hq/ping";
  engine::HttpForm form;
  form.AddField("a", "1");
  ReplayRecording recording;
  std::int64_t deliveredOn = -1;
  engine::HttpResponse answer;
  {
    ReplayRecorder recorder(recording);
    engine::World world;
    engine::World::CurrentScope scope(world);
    auto request = engine::HttpClient::Post(url, form, 5);
    for (int i = 0; i < 2000 && !request->IsDone(); ++i) {
      float step = 1.0f / 60.0f;
      recorder.BeginFrame(world, step);
      world.Frame(step);
      engine::HttpClient::Poll();
      if (request->IsDone()) deliveredOn = engine::Time::FrameCount();
    }
    ASSERT_GE(deliveredOn, 0);
    answer = request->Response();
    recording = recorder.Snapshot();
  }
  // A new process, as far as the client's frame count goes.
  engine::HttpClient::Reset();
  ReplayRecorder player = ReplayRecorder::Playing(recording);
  ASSERT_EQ(player.Error(), "");
  engine::World world;
  engine::World::CurrentScope scope(world);
  auto request = engine::HttpClient::Post(url, form, 5);
  EXPECT_EQ(engine::HttpClient::InFlight(), 1u);
  std::int64_t replayedOn = -1;
  // Frames run faster than the answer came: the replay waits for its frame.
  for (int i = 0; i < 2000 && !request->IsDone(); ++i) {
    float step = 0;
    player.BeginFrame(world, step);
    world.Frame(step);
    engine::HttpClient::Poll();
    if (request->IsDone()) replayedOn = engine::Time::FrameCount();
  }
  EXPECT_EQ(replayedOn, deliveredOn);
  EXPECT_EQ(request->Response().status, answer.status);
  EXPECT_EQ(request->Response().error, answer.error);
  EXPECT_EQ(request->Response().timedOut, answer.timedOut);
  // A request the recording never made stays unanswered (the run has parted
  // from the recording), and nothing is sent for it either.
  auto extra = engine::HttpClient::Post(url, form, 5);
  for (int i = 0; i < 10; ++i) {
    world.Frame(0);
    engine::HttpClient::Poll();
  }
  EXPECT_FALSE(extra->IsDone());
  engine::HttpClient::Reset();
  EXPECT_TRUE(extra->IsDone());
  EXPECT_EQ(extra->Response().error, "cancelled");
}

}  // namespace

namespace {

// A player's frames take what real time they take: each step is kept in
// whole milliseconds, the rounding carried on, so no time is lost and a
// frame costs a couple of bytes; the replay runs the rounded steps.
TEST(ReplayRecorder, RealTimeStepsAreRoundedWithoutLosingTimeAndPlayedAsRounded) {
  const float real[] = {0.0166f, 0.0167f, 0.0171f, 0.0331f, 0.0162f, 0.0f, 0.25f};
  ReplayRecording recording;
  std::vector<float> kept;
  double realSum = 0, keptSum = 0;
  {
    ReplayRecorder recorder(recording);
    engine::World world;
    engine::World::CurrentScope scope(world);
    for (int i = 0; i < 600; ++i) {
      float step = real[i % 7];
      realSum += step;
      recorder.BeginFrame(world, step, true);
      EXPECT_EQ(step * 1000.0f, std::round(step * 1000.0f)) << i;
      keptSum += step;
      kept.push_back(step);
      world.Frame(step);
    }
    recording = recorder.Snapshot();
  }
  EXPECT_NEAR(keptSum, realSum, 0.001);
  EXPECT_LE(recording.events.size(), 2u * 600 + 8);
  ReplayRecorder player = ReplayRecorder::Playing(recording);
  engine::World world;
  engine::World::CurrentScope scope(world);
  for (int i = 0; i < 600; ++i) {
    float step = 1;
    player.BeginFrame(world, step);
    ASSERT_EQ(step, kept[i]) << i;
    world.Frame(step);
  }
}

}  // namespace
