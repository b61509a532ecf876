/*
 * Opens an SDL output and feeds it from a Mixer. Open builds the mixer and starts the device; from
 * then on SDL pulls samples through Fill, while the play and stop calls change the mixer under the
 * device lock. Close takes both down and can be called repeatedly.
 */
#include "engine/audio/sdl_audio_device.h"

#include <SDL.h>

namespace engine {

SdlAudioDevice::~SdlAudioDevice() { Close(); }

bool SdlAudioDevice::Open(std::string& error, int sampleRate) {
  // An open device is kept as it is; the new sampleRate is ignored.
  if (_device) return true;
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = std::string("cannot start the audio system: ") + SDL_GetError();
      return false;
    }
    // Close shuts down only a subsystem that was started here.
    _ownsAudio = true;
  }
  // Mono floats at our rate; SDL converts to whatever the output wants.
  SDL_AudioSpec want{};
  want.freq = sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 512;  // about 12 ms: a tap's sound follows the tap
  want.callback = &SdlAudioDevice::Fill;
  want.userdata = this;
  // Must exist before the device is unpaused: Fill uses it unchecked.
  _mixer = std::make_unique<Mixer>(sampleRate);
  SDL_AudioSpec have{};
  _device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!_device) {
    // Read the message before Close, whose SDL calls could replace it.
    error = std::string("cannot open the audio output: ") + SDL_GetError();
    Close();
    return false;
  }
  SDL_PauseAudioDevice(_device, 0);
  return true;
}

void SdlAudioDevice::Close() {
  // The device goes first, so that no callback can still be using the mixer.
  if (_device) SDL_CloseAudioDevice(_device);
  _device = 0;
  _mixer.reset();
  if (_ownsAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  _ownsAudio = false;
}

void SdlAudioDevice::Play(const std::shared_ptr<const AudioClip>& clip, float volume) { PlayPitched(clip, volume, 1); }

void SdlAudioDevice::PlayPitched(const std::shared_ptr<const AudioClip>& clip, float volume, float pitch) {
  if (!_device || !_mixer) return;
  SDL_LockAudioDevice(_device);
  _mixer->Play(clip, volume, pitch);
  SDL_UnlockAudioDevice(_device);
}

void SdlAudioDevice::PlayLoop(const std::shared_ptr<const AudioClip>& clip, float volume) {
  if (!_device || !_mixer) return;
  SDL_LockAudioDevice(_device);
  _mixer->PlayLoop(clip, volume);
  SDL_UnlockAudioDevice(_device);
}

void SdlAudioDevice::StopLoop() {
  if (!_device || !_mixer) return;
  SDL_LockAudioDevice(_device);
  _mixer->StopLoop();
  SDL_UnlockAudioDevice(_device);
}

void SdlAudioDevice::Fill(void* self, std::uint8_t* stream, int bytes) {
  auto* device = static_cast<SdlAudioDevice*>(self);
  // One channel, so samples equal frames: 2048 bytes / 4 = 512.
  device->_mixer->Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float)));
}

}  // namespace engine
