#pragma once
// SdlAudioDevice: the speakers, through SDL's audio. SDL calls the mixer from
// its own audio thread; Play takes the device's lock to hand a clip over, so
// the game's code stays on the main thread.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/audio_device.h"
#include "engine/audio/mixer.h"

namespace engine {

class SdlAudioDevice : public AudioDevice {
 public:
  SdlAudioDevice() = default;
  ~SdlAudioDevice() override;
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  // False with a message when there is no audio output (no driver, no
  // card); the game then runs silent.
  bool Open(std::string& error, int sampleRate = 44100);
  void Close();
  bool IsOpen() const { return _device != 0; }

  void Play(const std::shared_ptr<const AudioClip>& clip, float volume) override;
  void PlayPitched(const std::shared_ptr<const AudioClip>& clip, float volume, float pitch) override;
  void PlayLoop(const std::shared_ptr<const AudioClip>& clip, float volume) override;
  void StopLoop() override;

 private:
  static void Fill(void* self, std::uint8_t* stream, int bytes);

  std::uint32_t _device = 0;
  bool _ownsAudio = false;
  std::unique_ptr<Mixer> _mixer;
};

}  // namespace engine
