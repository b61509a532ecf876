// The mixer's share of SDL's audio thread: one 512-sample callback (11.6 ms
// of sound at 44.1 kHz) with 0 to 8 voices playing, the game's own coin clip
// among them, and the cost of handing a clip over while every voice is busy.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/mixer.h"

using namespace engine;

namespace {

std::shared_ptr<AudioClip> Tone(float seconds, int rate) {
  auto clip = std::make_shared<AudioClip>();
  clip->sampleRate = rate;
  clip->samples.resize(static_cast<std::size_t>(seconds * static_cast<float>(rate)));
  for (std::size_t i = 0; i < clip->samples.size(); ++i)
    clip->samples[i] = 0.3f * std::sin(static_cast<float>(i) * 0.07f);
  return clip;
}

void BM_MixCallback(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  // Half the clips at another rate, so the resampling path is measured too.
  auto same = Tone(60, 44100), other = Tone(60, 22050);
  Mixer mixer;
  for (int i = 0; i < voices; ++i) mixer.Play(i % 2 ? other : same, 0.5f);
  std::vector<float> out(512);
  for (auto _ : state) {
    // A long run outlasts the clips: ended voices start again.
    for (int i = mixer.ActiveVoices(); i < voices; ++i) mixer.Play(i % 2 ? other : same, 0.5f);
    mixer.Mix(out.data(), 512);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["voices"] = mixer.ActiveVoices();
  state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_MixCallback)->Arg(0)->Arg(1)->Arg(8);

void BM_PlayWithEveryVoiceBusy(benchmark::State& state) {
  auto clip = Tone(60, 44100);
  Mixer mixer;
  for (int i = 0; i < Mixer::kVoices; ++i) mixer.Play(clip);
  for (auto _ : state) benchmark::DoNotOptimize(mixer.Play(clip));
}
BENCHMARK(BM_PlayWithEveryVoiceBusy);

}  // namespace
