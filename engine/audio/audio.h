#pragma once
// Audio: the game's sound effects, one line from any component:
//
//   engine::Audio::Play("pickup");        // assets/Resources/Sounds/pickup.wav
//   engine::Audio::Play("coin", 0.6f);    // at 60 % volume
//   engine::Audio::Play("pickup", 1, 1.5f);  // a fifth higher (and shorter)
//   engine::Audio::PlayLoop("music", 0.4f);  // over and over, until StopLoop
//
// A clip is read on its first use and kept; a name with no file logs one
// warning and plays nothing. Where the sound goes is the device: by default
// the silent NullAudioDevice, which records what was played (headless,
// offscreen and screenshot runs, tests); the game in a window sets an
// SdlAudioDevice. Muted (the game's --mute), Play does nothing at all.
// Everything here is called from the main thread.
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"

namespace engine {

class Audio {
 public:
  // pitch: playback speed, 0.25 to 4 (2 is an octave up).
  static void Play(std::string_view name, float volume = 1.0f, float pitch = 1.0f);
  // One looping clip (music) beside the effects, never cut off by them; a
  // second call replaces it. Muted, nothing starts.
  static void PlayLoop(std::string_view name, float volume = 1.0f);
  static void StopLoop();

  static void SetMuted(bool muted);
  static bool Muted();

  // Null puts the recording NullAudioDevice back.
  static void SetDevice(std::unique_ptr<AudioDevice> device);
  static AudioDevice& Device();
  // The current device when it is the recording one, else null.
  static NullAudioDevice* Recorder();

  // The clip of that name ("Sounds/<name>.wav" under the assets' Resources),
  // loaded once; null (after one warning per name) when there is none.
  static std::shared_ptr<const AudioClip> Clip(std::string_view name);

  // A fresh recorder, unmuted, no clips kept (tests; the end of a run, which
  // closes the speakers before SDL goes away). The process's, not a world's:
  // there is one pair of speakers, and the clips are the same files for
  // every world.
  static void Reset();
};

}  // namespace engine
