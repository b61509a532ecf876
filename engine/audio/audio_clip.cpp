/*
 * Turns the bytes of a WAV file into an AudioClip of mono floats, keeping the file's own sample
 * rate. LoadWav reads the whole file and hands its bytes to ParseWav, which walks the chunks once
 * to find the format and the data, checks the layout and only then converts samples. Failure
 * returns null with the reason in error, and LoadWav puts the path in front of a parse error.
 */
#include "engine/audio/audio_clip.h"

#include <cstring>
#include <string>

#include "engine/platform/asset_file.h"

namespace engine {
namespace {

// Little-endian whatever the host's order. The casts come before the shifts because a byte of 128
// or more shifted by 24 would not fit an int.
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

}  // namespace

std::shared_ptr<AudioClip> AudioClip::ParseWav(const std::vector<std::uint8_t>& bytes, std::string& error) {
  const std::size_t size = bytes.size();
  if (size < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    error = "not a RIFF/WAVE file";
    return nullptr;
  }
  int channels = 0, rate = 0, bits = 0;
  const std::uint8_t* data = nullptr;
  std::size_t dataSize = 0;
  // Chunks follow one another, each padded to an even length; unknown ones
  // (lists, cue points) are skipped.
  for (std::size_t at = 12; at + 8 <= size;) {
    const std::uint8_t* chunk = bytes.data() + at;
    std::size_t length = U32(chunk + 4);
    std::size_t body = at + 8;
    if (length > size - body) length = size - body;  // a truncated last chunk: take what is there
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // Sixteen bytes of body reach offset 23 of the chunk, the last byte the reads below touch.
      if (length < 16) {
        error = "the format chunk is too short";
        return nullptr;
      }
      if (U16(chunk + 8) != 1) {
        error = "only PCM samples are read (format " + std::to_string(U16(chunk + 8)) + ")";
        return nullptr;
      }
      channels = U16(chunk + 10);
      rate = static_cast<int>(U32(chunk + 12));
      bits = U16(chunk + 22);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // Only noted here: the data chunk may come before the format chunk, so decoding waits for
      // the end of the walk.
      data = bytes.data() + body;
      dataSize = length;
    }
    at = body + length + (length & 1);
  }
  if (channels == 0) {
    error = "no format chunk";
    return nullptr;
  }
  if (channels > 2 || (bits != 8 && bits != 16) || rate < 4000 || rate > 192000) {
    error = "unsupported layout: " + std::to_string(channels) + " channels, " + std::to_string(bits) + " bits, " +
            std::to_string(rate) + " Hz (mono or stereo, 8 or 16 bits)";
    return nullptr;
  }
  if (!data) {
    error = "no data chunk";
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->sampleRate = rate;
  // The layout check leaves 1, 2 or 4 bytes per frame, so the division is never by zero, and it
  // drops an incomplete last frame: 5 bytes of 16-bit mono give 2 frames.
  const std::size_t frameBytes = static_cast<std::size_t>(channels) * (bits / 8);
  const std::size_t frames = dataSize / frameBytes;
  clip->samples.resize(frames);
  for (std::size_t f = 0; f < frames; ++f) {
    const std::uint8_t* p = data + f * frameBytes;
    float sum = 0;
    for (int c = 0; c < channels; ++c) {
      // 8-bit samples are unsigned around 128: 0 gives -1 and 255 gives 127/128.
      if (bits == 16)
        sum += static_cast<std::int16_t>(U16(p + 2 * c)) / 32768.0f;
      else
        sum += (static_cast<int>(p[c]) - 128) / 128.0f;
    }
    clip->samples[f] = sum / static_cast<float>(channels);
  }
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::string& path, std::string& error) {
  std::string file;
  if (!AssetFile::Read(path, file, error)) return nullptr;
  const std::vector<std::uint8_t> bytes(file.begin(), file.end());
  auto clip = ParseWav(bytes, error);
  if (!clip) error = "\"" + path + "\": " + error;
  return clip;
}

}  // namespace engine
