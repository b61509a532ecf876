/*
 * Checks the frame pacing against a fake clock, with no real waiting. Each test builds a pacer on
 * that clock, moves the time by hand to stand for work, calls Wait, and reads the recorded sleeps.
 */
#include "engine/window/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;
using namespace std::chrono;

namespace {

// A clock that only moves when the pacer sleeps or the test says the frame's
// work took time.
struct FakeClock {
  FramePacer::Clock::time_point now{};
  std::vector<FramePacer::Clock::duration> sleeps;
  FramePacer Pacer() {
    // Both callbacks hold this clock's address, so the clock must outlive the pacer and stay where
    // it is.
    return FramePacer([this] { return now; },
                      [this](FramePacer::Clock::duration d) {
                        sleeps.push_back(d);
                        now += d;
                      });
  }
};

TEST(FramePacerTest, SleepsTheRestOfEachFramePeriod) {
  FakeClock clock;
  FramePacer pacer = clock.Pacer();
  pacer.SetTargetFrameRate(50);  // 20 ms
  pacer.Wait();                  // the first frame starts the schedule
  EXPECT_TRUE(clock.sleeps.empty());
  clock.now += milliseconds(5);
  pacer.Wait();
  ASSERT_EQ(clock.sleeps.size(), 1u);
  EXPECT_EQ(duration_cast<milliseconds>(clock.sleeps[0]).count(), 15);
  clock.now += milliseconds(12);
  pacer.Wait();
  // The last deadline fell at 20 ms, so the next is 40; work ends at 32, which leaves 8.
  EXPECT_EQ(duration_cast<milliseconds>(clock.sleeps[1]).count(), 8);
}

TEST(FramePacerTest, ALateFrameRestartsTheScheduleWithoutCatchUpBursts) {
  FakeClock clock;
  FramePacer pacer = clock.Pacer();
  pacer.SetTargetFrameRate(50);
  pacer.Wait();
  clock.now += milliseconds(70);  // three frames late
  pacer.Wait();
  EXPECT_TRUE(clock.sleeps.empty());
  clock.now += milliseconds(2);
  pacer.Wait();
  ASSERT_EQ(clock.sleeps.size(), 1u);
  // The late Wait at 70 ms puts the next deadline at 90; work ends at 72, which leaves 18.
  EXPECT_EQ(duration_cast<milliseconds>(clock.sleeps[0]).count(), 18) << "a full period after the late frame";
}

TEST(FramePacerTest, NoTargetMeansNoWaiting) {
  FakeClock clock;
  FramePacer pacer = clock.Pacer();
  pacer.SetTargetFrameRate(0);
  for (int i = 0; i < 3; ++i) pacer.Wait();
  EXPECT_TRUE(clock.sleeps.empty());
  pacer.SetTargetFrameRate(-1);
  pacer.Wait();
  EXPECT_TRUE(clock.sleeps.empty());
}

}  // namespace
