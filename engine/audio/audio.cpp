#include "engine/audio/audio.h"

#include <map>
#include <utility>

#include "engine/core/debug.h"
#include "engine/platform/asset_file.h"
#include "engine/platform/asset_root.h"
#include "engine/routine/guard.h"

namespace engine {
namespace {

// Everything Audio keeps: Reset is a fresh one, so no field can be missed.
struct AudioState {
  std::unique_ptr<AudioDevice> device = std::make_unique<NullAudioDevice>();
  // Null entries stand for names that failed, so each warns once.
  std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips;
  bool muted = false;
};
AudioState& State() {
  static AudioState state;
  return state;
}
std::unique_ptr<AudioDevice>& CurrentDevice() { return State().device; }
std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>>& Clips() { return State().clips; }

// Clip names are plain words: they become a file name under the assets.
bool IsPlainName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  return true;
}

}  // namespace

void Audio::SetMuted(bool muted) { State().muted = muted; }
bool Audio::Muted() { return State().muted; }

void Audio::Play(std::string_view name, float volume, float pitch) {
  if (State().muted) return;
  auto clip = Clip(name);
  if (!clip) return;
  if (pitch == 1.0f)
    CurrentDevice()->Play(clip, volume);
  else
    CurrentDevice()->PlayPitched(clip, volume, pitch);
}

void Audio::PlayLoop(std::string_view name, float volume) {
  if (State().muted) return;
  if (auto clip = Clip(name)) CurrentDevice()->PlayLoop(clip, volume);
}

void Audio::StopLoop() { CurrentDevice()->StopLoop(); }

void Audio::SetDevice(std::unique_ptr<AudioDevice> device) {
  CurrentDevice() = device ? std::move(device) : std::make_unique<NullAudioDevice>();
}

AudioDevice& Audio::Device() { return *CurrentDevice(); }

NullAudioDevice* Audio::Recorder() { return dynamic_cast<NullAudioDevice*>(CurrentDevice().get()); }

std::shared_ptr<const AudioClip> Audio::Clip(std::string_view name) {
  auto& clips = Clips();
  if (auto it = clips.find(name); it != clips.end()) return it->second;
  std::shared_ptr<AudioClip> clip;
  if (!IsPlainName(name)) {
    Debug::LogWarning("Audio: \"" + std::string(name) + "\" is not a clip name (letters, digits, '_' and '-')");
  } else {
    const std::string path = AssetRoot::File("Resources/Sounds/" + std::string(name) + ".wav");
    std::string error;
    // Whatever the file does to the reader, the game goes on without it.
    Guarded([&] { clip = AudioClip::LoadWav(path, error); },
            [&](const std::string& what) {
              clip = nullptr;
              error = "\"" + path + "\": " + what;
            });
    if (clip)
      clip->name = std::string(name);
    else if (!AssetFile::Exists(path) && !AssetFile::IsFolder(path))
      Debug::LogWarning("Audio: no clip \"" + std::string(name) + "\": " + error);
    else
      Debug::LogError("Audio: cannot load clip \"" + std::string(name) + "\": " + error);
  }
  clips.emplace(std::string(name), clip);
  return clip;
}

void Audio::Reset() {
  // The old device closes first: the speakers are released before a new
  // state (and its recorder) is made.
  State().device.reset();
  State() = AudioState{};
}

}  // namespace engine
