#pragma once
// AudioClip: one sound effect, decoded to mono float samples in -1..1 at its
// own sample rate (the mixer resamples as it plays). Read from a RIFF/WAVE
// file of 8- or 16-bit PCM, mono or stereo (stereo is mixed down).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  std::vector<float> samples;

  float Seconds() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0.0f; }

  // Null with a message that says what is wrong with the file.
  static std::shared_ptr<AudioClip> ParseWav(const std::vector<std::uint8_t>& bytes, std::string& error);
  static std::shared_ptr<AudioClip> LoadWav(const std::string& path, std::string& error);
};

}  // namespace engine
