// The mixer on made-up clips, the WAV reader on good and broken files, the
// facade with its recording device, and the game's own clips as committed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/mixer.h"
#include "engine/core/debug.h"

namespace engine {
namespace {

// Away from its last sample, a flat clip reads the same at any speed, so the output shows the
// voice's gain and nothing else.
std::shared_ptr<AudioClip> Constant(float value, std::size_t samples, int rate = 44100, const char* name = "c") {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->sampleRate = rate;
  clip->samples.assign(samples, value);
  return clip;
}

std::vector<float> Render(Mixer& mixer, int frames) {
  // -99 lies far outside the limiter's range, so a sample Mix failed to write would stand out.
  // Mixing moves the voices on: a second call continues where the first stopped.
  std::vector<float> out(static_cast<std::size_t>(frames), -99.0f);
  mixer.Mix(out.data(), frames);
  return out;
}

// The largest change from one sample to the next, starting from `before`.
float MaxStep(const std::vector<float>& s, float before = 0) {
  float step = 0;
  for (float v : s) {
    step = std::max(step, std::fabs(v - before));
    before = v;
  }
  return step;
}

TEST(MixerTest, VoicesSumAndTheLimiterKeepsThemInsideFullScale) {
  struct Case {
    std::vector<float> voices;
    float low, high;  // the steady output lies in between
  };
  // Bounds follow from Limit: 0.9 + 0.9 = 1.8 bends to about 0.99989, while three voices of -0.9
  // give -2.7, which bends to almost -1.
  const Case cases[] = {
      {{0.5f}, 0.5f, 0.5f},                   // one voice below the knee passes unchanged
      {{0.3f, 0.2f}, 0.5f, 0.5f},             // two voices sum exactly below the knee
      {{0.9f, 0.9f}, 0.95f, 0.9999f},         // their sum bends below full scale
      {{-0.9f, -0.9f, -0.9f}, -1.0f, -0.95f},
      {{1, 1, 1, 1, 1, 1, 1, 1}, 0.99f, 1.0f},  // every voice at full scale: at most full scale
  };
  for (const Case& c : cases) {
    Mixer mixer;
    for (float v : c.voices) ASSERT_TRUE(mixer.Play(Constant(v, 4000)));
    auto out = Render(mixer, 3000);
    for (float s : out) ASSERT_LE(std::fabs(s), 1.0f);
    // At 44100 Hz the fade-in is over after 132 samples and the end fade of a 4000-sample clip
    // starts near 3868, so sample 1000 is at full gain.
    float steady = out[1000];
    EXPECT_GE(steady, c.low - 1e-6f) << c.voices.size() << " voices of " << c.voices[0];
    EXPECT_LE(steady, c.high + 1e-6f) << c.voices.size() << " voices of " << c.voices[0];
  }
  EXPECT_EQ(Mixer::Limit(0.0f), 0.0f);
  EXPECT_LE(Mixer::Limit(100.0f), 1.0f);
  EXPECT_GE(Mixer::Limit(-100.0f), -1.0f);
  EXPECT_GT(Mixer::Limit(0.8f), Mixer::Limit(0.76f)) << "monotonic past the knee";
}

TEST(MixerTest, AClipFadesInAndOutAndFreesItsVoiceAtItsEnd) {
  Mixer mixer;
  const int ramp = mixer.RampSamples();
  // A clip that starts and stops at full scale would click on its own.
  ASSERT_TRUE(mixer.Play(Constant(0.6f, 1000)));
  EXPECT_EQ(mixer.ActiveVoices(), 1);
  auto out = Render(mixer, 1200);
  EXPECT_EQ(out[0], 0.0f) << "starts from silence";
  EXPECT_LE(MaxStep(out), 0.6f / static_cast<float>(ramp) + 1e-4f) << "no step larger than the fade's";
  EXPECT_NEAR(out[500], 0.6f, 1e-6f);
  // On the last sample one output sample is left, so the gain is 1/ramp, not quite 0.
  EXPECT_LT(std::fabs(out[999]), 0.6f / static_cast<float>(ramp) + 1e-4f) << "ends in silence";
  for (int i = 1000; i < 1200; ++i) ASSERT_EQ(out[static_cast<std::size_t>(i)], 0.0f) << i;
  EXPECT_EQ(mixer.ActiveVoices(), 0) << "the voice is free again";

  // A clip at half the mixer's rate lasts twice as long.
  ASSERT_TRUE(mixer.Play(Constant(0.5f, 500, 22050)));
  // The step is 22050/44100 = 0.5, so 500 samples last 1000 output samples: still playing after
  // 990, gone by 1010.
  Render(mixer, 990);
  EXPECT_EQ(mixer.ActiveVoices(), 1);
  Render(mixer, 20);
  EXPECT_EQ(mixer.ActiveVoices(), 0);
}

TEST(MixerTest, VolumeScalesAVoiceAndIsClamped) {
  // A volume of 3 is clamped to 1. The expected 0.8 lies above the knee, so it goes through Limit
  // as the mixed sum does.
  const std::pair<float, float> cases[] = {{0.25f, 0.2f}, {1.0f, 0.8f}, {3.0f, 0.8f}};
  for (auto [volume, expected] : cases) {
    Mixer mixer;
    ASSERT_TRUE(mixer.Play(Constant(0.8f, 2000), volume));
    EXPECT_NEAR(Render(mixer, 1000)[800], Mixer::Limit(expected), 1e-6f) << volume;
  }
  Mixer mixer;
  EXPECT_FALSE(mixer.Play(Constant(0.8f, 100), 0.0f)) << "silent: no voice taken";
  EXPECT_FALSE(mixer.Play(Constant(0.8f, 100), std::nanf("")));
  EXPECT_FALSE(mixer.Play(Constant(0.8f, 0)));
  EXPECT_FALSE(mixer.Play(nullptr));
  EXPECT_EQ(mixer.ActiveVoices(), 0);
}

TEST(MixerTest, ANewClipWithEveryVoiceBusyReplacesTheOneNearestItsEndAfterAFade) {
  Mixer mixer;
  const int ramp = mixer.RampSamples();
  // Seven long voices and one short one, all at 0.05 (well below the knee).
  for (int i = 0; i < Mixer::kVoices - 1; ++i) ASSERT_TRUE(mixer.Play(Constant(0.05f, 20000)));
  // After the 1000 samples below it has 4000 left against 19000 for the others, which makes it the
  // one to give way.
  ASSERT_TRUE(mixer.Play(Constant(0.05f, 5000)));
  // The sum of all eight, 0.4; passed to MaxStep below so that the join between the two renders is
  // checked too.
  float before = Render(mixer, 1000).back();
  ASSERT_TRUE(mixer.Play(Constant(-0.3f, 4000)));  // the ninth
  auto out = Render(mixer, 2000);
  EXPECT_EQ(mixer.ActiveVoices(), Mixer::kVoices);
  // Four ramps cover the old voice's fade-out and the new clip's fade-in, which run one after the
  // other. The steeper is the new clip's, 0.3/ramp per sample.
  EXPECT_LE(MaxStep(std::vector<float>(out.begin(), out.begin() + 4 * ramp), before),
            0.3f / static_cast<float>(ramp) + 1e-3f)
      << "the hand-over fades, it does not jump";
  EXPECT_NEAR(out[1500], 7 * 0.05f - 0.3f, 1e-5f) << "the short voice gave way to the new clip";

  mixer.StopAll();
  // The fade takes ramp + 1 samples, so ramp + 2 ends on one mixed after every voice is free.
  out = Render(mixer, ramp + 2);
  EXPECT_EQ(mixer.ActiveVoices(), 0);
  EXPECT_EQ(out.back(), 0.0f);
}

// A RIFF/WAVE file of 16-bit (or 8-bit) PCM.
std::vector<std::uint8_t> Wav(int channels, int bits, int rate, const std::vector<int>& samples, int format = 1,
                              bool withData = true) {
  std::vector<std::uint8_t> b;
  auto put = [&](const char* s) { b.insert(b.end(), s, s + 4); };
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  put("RIFF");
  // The RIFF size stays 0 because ParseWav goes by the number of bytes it was given and never
  // reads this field.
  u32(0);
  put("WAVE");
  put("LIST");  // a chunk the reader skips
  // An odd length, followed by a pad byte: a reader that did not round up to even would look for
  // the format chunk one byte too early.
  u32(3);
  b.insert(b.end(), {'a', 'b', 'c', 0});
  put("fmt ");
  u32(16);
  u16(static_cast<std::uint16_t>(format));
  u16(static_cast<std::uint16_t>(channels));
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate * channels * bits / 8));
  u16(static_cast<std::uint16_t>(channels * bits / 8));
  u16(static_cast<std::uint16_t>(bits));
  if (!withData) return b;
  put("data");
  u32(static_cast<std::uint32_t>(samples.size() * static_cast<std::size_t>(bits / 8)));
  for (int s : samples) {
    if (bits == 16)
      u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(s)));
    else
      b.push_back(static_cast<std::uint8_t>(s));
  }
  return b;
}

TEST(AudioClipTest, ReadsPcmWavesAndNamesWhatIsWrongWithOthers) {
  std::string error;
  // Three frames: 16384 and 0 average to 0.25 after scaling, two of -32768 give exactly -1, and
  // 32767 falls just short of 1, hence the tolerance.
  auto stereo = AudioClip::ParseWav(Wav(2, 16, 22050, {16384, 0, -32768, -32768, 32767, 32767}), error);
  ASSERT_NE(stereo, nullptr) << error;
  EXPECT_EQ(stereo->sampleRate, 22050);
  ASSERT_EQ(stereo->samples.size(), 3u) << "stereo frames are mixed down";
  EXPECT_FLOAT_EQ(stereo->samples[0], 0.25f);
  EXPECT_FLOAT_EQ(stereo->samples[1], -1.0f);
  EXPECT_NEAR(stereo->samples[2], 1.0f, 1e-4f);
  auto bytes8 = AudioClip::ParseWav(Wav(1, 8, 8000, {128, 255, 0}), error);
  ASSERT_NE(bytes8, nullptr) << error;
  EXPECT_EQ(bytes8->samples, (std::vector<float>{0.0f, 127 / 128.0f, -1.0f}));
  // Six bytes of samples cut to five: the declared length is clipped to what is there, and 5 / 2
  // leaves two whole samples.
  auto odd = Wav(1, 16, 44100, {1000, 2000, 3000});
  odd.resize(odd.size() - 1);  // a truncated last sample is dropped, not read past the end
  auto truncated = AudioClip::ParseWav(odd, error);
  ASSERT_NE(truncated, nullptr) << error;
  EXPECT_EQ(truncated->samples.size(), 2u);

  // ParseWav stops at the first fault, so each file passes the checks that come before the one
  // whose message it expects.
  const std::pair<std::vector<std::uint8_t>, const char*> bad[] = {
      {{}, "not a RIFF/WAVE file"},
      {std::vector<std::uint8_t>{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "not a RIFF/WAVE file"},
      {Wav(1, 16, 44100, {1}, 3), "only PCM samples"},
      {Wav(1, 24, 44100, {}), "unsupported layout"},
      {Wav(6, 16, 44100, {}), "unsupported layout"},
      {Wav(1, 16, 0, {}), "unsupported layout"},
      {Wav(1, 16, 44100, {}, 1, false), "no data chunk"},
      {std::vector<std::uint8_t>{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "no format chunk"},
  };
  for (const auto& [file, message] : bad) {
    // ParseWav writes error only when it fails, so a message left from the case before could pass
    // for this one's.
    error.clear();
    EXPECT_EQ(AudioClip::ParseWav(file, error), nullptr) << message;
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }
  EXPECT_EQ(AudioClip::LoadWav("/nonexistent/x.wav", error), nullptr);
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}
TEST(MixerTest, PitchChangesTheSpeedAndTheLoopVoiceWrapsUntilStopped) {
  // Frames the 1000-sample clip should last: 1000 / 2 = 500 and 1000 / 0.5 = 2000; 8 is clamped to
  // 4, giving 250, and 0.1 to 0.25, giving 4000.
  const std::pair<float, int> speeds[] = {{2.0f, 500}, {0.5f, 2000}, {8.0f, 250}, {0.1f, 4000}};
  for (auto [pitch, frames] : speeds) {
    Mixer mixer;
    ASSERT_TRUE(mixer.Play(Constant(0.5f, 1000), 1.0f, pitch));
    Render(mixer, frames - 10);
    EXPECT_EQ(mixer.ActiveVoices(), 1) << pitch << " (clamped to 0.25..4)";
    Render(mixer, 20);
    EXPECT_EQ(mixer.ActiveVoices(), 0) << pitch;
  }
  Mixer mixer;
  const int ramp = mixer.RampSamples();
  ASSERT_TRUE(mixer.PlayLoop(Constant(0.4f, 300)));
  auto out = Render(mixer, 1000);
  EXPECT_TRUE(mixer.LoopPlaying());
  EXPECT_EQ(mixer.ActiveVoices(), 0) << "the loop takes no effect voice";
  // Sample 299 is the clip's last. An effect would be down to 1/ramp of its level there, but Next
  // skips the end fade for a looping voice.
  EXPECT_NEAR(out[299], 0.4f, 1e-6f) << "no fade at the seam";
  EXPECT_NEAR(out[301], 0.4f, 1e-6f);
  EXPECT_NEAR(out[950], 0.4f, 1e-6f) << "on its fourth time round";
  // Eight effects at once leave the loop alone.
  for (int i = 0; i < Mixer::kVoices + 2; ++i) mixer.Play(Constant(0.01f, 5000));
  Render(mixer, 200);
  EXPECT_TRUE(mixer.LoopPlaying());
  mixer.StopLoop();
  // Exactly the length of the fade, which counts ramp down to 0 inclusive; one sample fewer and
  // the loop would still be playing.
  Render(mixer, ramp + 1);
  EXPECT_FALSE(mixer.LoopPlaying()) << "a short fade, then silence";
}


// Audio's state belongs to the process, so each test resets it before and after: no clip, mute
// setting or device carries over into another test. Console output is off while a test runs;
// LogCapture still sees the messages.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Debug::SetConsoleOutput(false);
    Audio::Reset();
  }
  void TearDown() override {
    Audio::Reset();
    Debug::SetConsoleOutput(true);
  }
};

TEST_F(AudioTest, PlayRecordsClipsByNameAndWarnsOnceAboutAMissingOne) {
  LogCapture log;
  NullAudioDevice* recorder = Audio::Recorder();
  ASSERT_NE(recorder, nullptr) << "the default device records";
  Audio::Play("pickup");
  Audio::Play("no_such_clip");
  Audio::Play("no_such_clip");
  // The dots and slashes fail IsPlainName, so no path is built from this name and no file is
  // looked for.
  Audio::Play("../Levels/Level_A");
  Audio::Play("coin", 0.5f);
  EXPECT_EQ(recorder->Names(), (std::vector<std::string>{"pickup", "coin"}));
  EXPECT_FLOAT_EQ(recorder->Entries()[1].volume, 0.5f);
  EXPECT_EQ(recorder->Count("pickup"), 1);
  auto warnings = log.OfType(LogType::Warning);
  ASSERT_EQ(warnings.size(), 2u) << "one per bad name, not one per call";
  EXPECT_NE(warnings[0].message.find("no_such_clip"), std::string::npos);
  EXPECT_NE(warnings[1].message.find("not a clip name"), std::string::npos);
}

TEST_F(AudioTest, AClipThatCannotBeReadIsOneErrorNamingItAndSilence) {
  // A copy of the game's assets whose sounds are a folder, an empty file and
  // one that is not a sound.
  namespace fs = std::filesystem;
  const fs::path root = fs::path(::testing::TempDir()) / "audio_damaged_assets";
  // Clears what an earlier run may have left behind when an ASSERT returned before the clean-up at
  // the end.
  fs::remove_all(root);
  fs::create_directories(root / "Resources" / "Sounds" / "dig.wav");
  std::ofstream(root / "Resources" / "Sounds" / "coin.wav");
  std::ofstream(root / "Resources" / "Sounds" / "win.wav") << "not a sound";
  const char* before = std::getenv("DH_ASSETS");
  // Copied, because setenv may invalidate the pointer getenv returned.
  const std::string saved = before ? before : "";
  ::setenv("DH_ASSETS", root.c_str(), 1);
  LogCapture log;
  // The first Play of each name loads it and logs; the other five lookups find the null entry.
  for (int round = 0; round < 3; ++round)
    for (const char* name : {"dig", "coin", "win"}) {
      SCOPED_TRACE(name);
      EXPECT_NO_THROW(Audio::Play(name));
      EXPECT_EQ(Audio::Clip(name), nullptr);
    }
  // Restored before the ASSERT below, which could return early and leave later tests reading the
  // damaged assets.
  if (before)
    ::setenv("DH_ASSETS", saved.c_str(), 1);
  else
    ::unsetenv("DH_ASSETS");
  EXPECT_EQ(Audio::Recorder()->Total(), 0) << "the game plays silently";
  auto errors = log.OfType(LogType::Error);
  ASSERT_EQ(errors.size(), 3u) << "one per clip, not one per press";
  for (const auto& [error, name] : {std::pair{errors[0], "dig.wav"}, {errors[1], "coin.wav"}, {errors[2], "win.wav"}})
    EXPECT_NE(error.message.find((root / "Resources" / "Sounds" / name).string()), std::string::npos) << error.message;
  fs::remove_all(root);
}

TEST_F(AudioTest, PitchAndTheLoopReachTheRecorder) {
  Audio::Play("pickup", 1.0f, 1.5f);
  Audio::Play("pickup");
  ASSERT_EQ(Audio::Recorder()->Entries().size(), 2u);
  EXPECT_FLOAT_EQ(Audio::Recorder()->Entries()[0].pitch, 1.5f);
  EXPECT_FLOAT_EQ(Audio::Recorder()->Entries()[1].pitch, 1.0f);
  Audio::PlayLoop("win", 0.3f);
  EXPECT_EQ(Audio::Recorder()->Loop(), "win");
  Audio::StopLoop();
  EXPECT_EQ(Audio::Recorder()->Loop(), "");
  Audio::SetMuted(true);
  Audio::PlayLoop("win");
  EXPECT_EQ(Audio::Recorder()->Loop(), "") << "muted, no music starts";
}

TEST_F(AudioTest, MutedNothingReachesTheDevice) {
  Audio::SetMuted(true);
  for (const char* name : {"dig", "pickup", "throw", "land", "coin", "win"}) Audio::Play(name);
  // Play returns before it looks the clip up, so muted calls neither load a file nor reach the
  // recorder.
  EXPECT_EQ(Audio::Recorder()->Total(), 0);
  Audio::SetMuted(false);
  Audio::Play("dig");
  EXPECT_EQ(Audio::Recorder()->Names(), std::vector<std::string>{"dig"});
}

TEST_F(AudioTest, AnotherDeviceGetsTheClipsAndNullPutsTheRecorderBack) {
  // Overrides only Play, the one function AudioDevice leaves pure. The count lives outside because
  // SetDevice destroys the device, and it is read again after that.
  struct Counting : AudioDevice {
    int* played;
    explicit Counting(int* p) : played(p) {}
    void Play(const std::shared_ptr<const AudioClip>&, float) override { ++*played; }
  };
  int played = 0;
  Audio::SetDevice(std::make_unique<Counting>(&played));
  EXPECT_EQ(Audio::Recorder(), nullptr);
  Audio::Play("land");
  EXPECT_EQ(played, 1);
  Audio::SetDevice(nullptr);
  ASSERT_NE(Audio::Recorder(), nullptr);
  // The recorder is a new one, so its total starts from 0; the clip itself comes from the map,
  // which SetDevice leaves alone.
  Audio::Play("land");
  EXPECT_EQ(played, 1);
  EXPECT_EQ(Audio::Recorder()->Total(), 1);
}

TEST_F(AudioTest, TheGamesClipsAreShortAndStartAndEndInSilence) {
  for (const char* name : {"dig", "pickup", "throw", "land", "paint", "coin", "win", "lose"}) {
    auto clip = Audio::Clip(name);
    // ASSERT, not EXPECT: the lines below dereference the clip.
    ASSERT_NE(clip, nullptr) << name;
    EXPECT_GT(clip->Seconds(), 0.05f) << name;
    EXPECT_LT(clip->Seconds(), 2.0f) << name;
    float peak = 0;
    for (float s : clip->samples) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.2f) << name << " is audible";
    EXPECT_LT(peak, 0.95f) << name << " leaves headroom";
    EXPECT_LT(std::fabs(clip->samples.front()), 0.01f) << name;
    EXPECT_LT(std::fabs(clip->samples.back()), 0.01f) << name;
  }
}

}  // namespace
}  // namespace engine
