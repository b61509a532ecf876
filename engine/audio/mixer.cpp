/*
 * Mixes a fixed set of effect voices and one loop voice into mono float samples. Play and PlayLoop
 * claim a free voice, or queue the clip as next on a busy one and start its fade-out. Mix then
 * calls Next on each sounding voice once per output sample; Next applies the fades, moves the
 * position and, when a voice ends, frees it or starts the queued clip. Stopping only begins a
 * fade, so a voice stays taken until enough samples have been mixed.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace engine {

// The fade lasts 3 ms and at least one sample, since Next divides by it: 44100 Hz gives 132
// samples.
Mixer::Mixer(int sampleRate) : _sampleRate(std::max(sampleRate, 1)), _ramp(std::max(1, _sampleRate * 3 / 1000)) {}

void Mixer::Start(Voice& voice, std::shared_ptr<const AudioClip> clip, float volume, float pitch) {
  voice = Voice{};
  voice.step = static_cast<double>(std::max(clip->sampleRate, 1)) / _sampleRate * pitch;
  voice.volume = volume;
  voice.clip = std::move(clip);
}

bool Mixer::Play(std::shared_ptr<const AudioClip> clip, float volume, float pitch) {
  volume = std::clamp(std::isfinite(volume) ? volume : 0.0f, 0.0f, 1.0f);
  pitch = std::clamp(std::isfinite(pitch) ? pitch : 1.0f, 0.25f, 4.0f);
  if (!clip || clip->samples.empty() || volume <= 0) return false;
  for (Voice& voice : _voices)
    if (!voice.clip) {
      Start(voice, std::move(clip), volume, pitch);
      return true;
    }
  // All busy: the voice with the least left to play makes room, after a fade.
  Voice* victim = nullptr;
  double least = std::numeric_limits<double>::max();
  for (Voice& voice : _voices) {
    // Time left in output samples. A voice already fading counts as -1 and so is picked first; a
    // clip still waiting on it is replaced.
    double left = voice.fadeOut >= 0 ? -1.0 : (voice.clip->samples.size() - voice.position) / voice.step;
    if (left < least) {
      least = left;
      victim = &voice;
    }
  }
  if (victim->fadeOut < 0) victim->fadeOut = _ramp;
  victim->next = std::move(clip);
  victim->nextVolume = volume;
  victim->nextPitch = pitch;
  return true;
}

bool Mixer::PlayLoop(std::shared_ptr<const AudioClip> clip, float volume) {
  volume = std::clamp(std::isfinite(volume) ? volume : 0.0f, 0.0f, 1.0f);
  if (!clip || clip->samples.empty() || volume <= 0) return false;
  if (!_loop.clip) {
    Start(_loop, std::move(clip), volume);
    _loop.loops = true;
    return true;
  }
  if (_loop.fadeOut < 0) _loop.fadeOut = _ramp;
  _loop.next = std::move(clip);
  _loop.nextVolume = volume;
  return true;
}

void Mixer::StopLoop() {
  if (!_loop.clip) return;
  if (_loop.fadeOut < 0) _loop.fadeOut = _ramp;
  _loop.next.reset();
}

void Mixer::StopAll() {
  for (Voice& voice : _voices) {
    if (!voice.clip) continue;
    if (voice.fadeOut < 0) voice.fadeOut = _ramp;
    voice.next.reset();
  }  StopLoop();
}

int Mixer::ActiveVoices() const {
  int n = 0;
  for (const Voice& voice : _voices) n += voice.clip ? 1 : 0;
  return n;
}

float Mixer::Limit(float x) {
  constexpr float kKnee = 0.75f;
  float a = std::fabs(x);
  if (a <= kKnee) return x;
  // The slope is 1 at the knee, so the curve joins without a corner; a sum of 1.8 becomes about
  // 0.9999.
  float bent = kKnee + (1 - kKnee) * std::tanh((a - kKnee) / (1 - kKnee));
  return std::copysign(bent, x);
}

float Mixer::Next(Voice& voice) {
  const auto& samples = voice.clip->samples;
  const std::size_t count = samples.size();
  auto index = static_cast<std::size_t>(voice.position);
  float frac = static_cast<float>(voice.position - static_cast<double>(index));
  float a = samples[index];
  float b = index + 1 < count ? samples[index + 1] : 0.0f;
  float value = a + (b - a) * frac;

  float gain = voice.volume;
  const float ramp = static_cast<float>(_ramp);
  if (voice.played < _ramp) gain *= static_cast<float>(voice.played) / ramp;
  double left = (static_cast<double>(count) - voice.position) / voice.step;
  if (left < ramp && !voice.loops) gain *= static_cast<float>(left) / ramp;
  if (voice.fadeOut >= 0) gain *= static_cast<float>(voice.fadeOut) / ramp;

  voice.position += voice.step;
  ++voice.played;
  bool ended = voice.position >= static_cast<double>(count);
  if (ended && voice.loops && voice.fadeOut < 0) {
    voice.position -= static_cast<double>(count);
    ended = false;
  }
  // Counts from _ramp down to 0 inclusive, so a fade takes _ramp + 1 samples and its last one is
  // silent.
  if (voice.fadeOut >= 0 && --voice.fadeOut < 0) ended = true;
  if (ended) {
    auto next = std::move(voice.next);
    float nextVolume = voice.nextVolume, nextPitch = voice.nextPitch;
    const bool loops = voice.loops;
    // This may release the clip that samples refers to, so value and gain are worked out above and
    // next is moved out first.
    voice = Voice{};
    if (next) {
      Start(voice, std::move(next), nextVolume, nextPitch);
      voice.loops = loops;
    }
  }
  return value * gain;
}

void Mixer::Mix(float* out, int frames) {
  for (int i = 0; i < frames; ++i) {
    float sum = 0;
    for (Voice& voice : _voices)
      if (voice.clip) sum += Next(voice);
    if (_loop.clip) sum += Next(_loop);
    out[i] = Limit(sum);
  }
}

}  // namespace engine
