#pragma once
// Mixer: a handful of voices summed into one mono stream of float samples.
// Each voice plays a clip once at its own volume, resampled to the mixer's
// rate. A voice fades in and out over a few milliseconds, so no clip starts or
// ends with a click, whatever its first and last samples; the sum passes a
// soft limiter, so voices that pile up never wrap or exceed full scale. When
// every voice is busy, the one closest to its end fades out quickly and the
// new clip takes its place.
//
// Not thread-safe: the SDL device calls Mix from its audio thread with the
// device locked, and Play from the main thread under the same lock.
#include <array>
#include <cstdint>
#include <memory>

#include "engine/audio/audio_clip.h"

namespace engine {

class Mixer {
 public:
  static constexpr int kVoices = 8;

  explicit Mixer(int sampleRate = 44100);

  int SampleRate() const { return _sampleRate; }
  // The length of a fade, in output samples (3 ms).
  int RampSamples() const { return _ramp; }

  // False (and nothing plays) for a clip with no samples or a volume of 0.
  // Volumes are clamped to 0..1.
  // pitch: the playback speed, clamped to 0.25..4.
  bool Play(std::shared_ptr<const AudioClip> clip, float volume = 1.0f, float pitch = 1.0f);
  // The loop voice, apart from the effects' voices: starts over at its end
  // until StopLoop (a short fade) or the next PlayLoop.
  bool PlayLoop(std::shared_ptr<const AudioClip> clip, float volume = 1.0f);
  void StopLoop();
  bool LoopPlaying() const { return _loop.clip != nullptr; }
  // Every voice fades out.
  void StopAll();
  // Writes `frames` samples (silence where nothing plays).
  void Mix(float* out, int frames);

  int ActiveVoices() const;

  // Full scale is never exceeded: below the knee samples pass unchanged,
  // above it they bend smoothly towards 1.
  static float Limit(float x);

 private:
  struct Voice {
    std::shared_ptr<const AudioClip> clip;
    double position = 0;  // in the clip's samples
    double step = 1;      // clip samples per output sample
    float volume = 1;
    std::int64_t played = 0;  // output samples so far
    int fadeOut = -1;         // output samples left of a forced stop; -1: none
    std::shared_ptr<const AudioClip> next;  // starts when the forced stop ends
    float nextVolume = 1;
    float nextPitch = 1;
    bool loops = false;
  };
  void Start(Voice& voice, std::shared_ptr<const AudioClip> clip, float volume, float pitch = 1.0f);
  float Next(Voice& voice);

  int _sampleRate;
  int _ramp;
  std::array<Voice, kVoices> _voices;
  Voice _loop;
};

}  // namespace engine
