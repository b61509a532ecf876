#include "engine/audio/audio.h"

#include <map>
#include <utility>

#include "engine/core/debug.h"
#include "engine/platform/asset_root.h"

namespace engine {
namespace {

std::unique_ptr<AudioDevice>& CurrentDevice() {
  static std::unique_ptr<AudioDevice> device = std::make_unique<NullAudioDevice>();
  return device;
}

// Null entries stand for names that failed, so each warns once.
std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>>& Clips() {
  static std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> clips;
  return clips;
}

// Clip names are plain words: they become a file name under the assets.
bool IsPlainName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  return true;
}

}  // namespace

void Audio::Play(std::string_view name, float volume, float pitch) {
  if (_muted) return;
  auto clip = Clip(name);
  if (!clip) return;
  if (pitch == 1.0f)
    CurrentDevice()->Play(clip, volume);
  else
    CurrentDevice()->PlayPitched(clip, volume, pitch);
}

void Audio::PlayLoop(std::string_view name, float volume) {
  if (_muted) return;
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
    std::string error;
    clip = AudioClip::LoadWav(AssetRoot::Path() + "/Resources/Sounds/" + std::string(name) + ".wav", error);
    if (clip)
      clip->name = std::string(name);
    else
      Debug::LogWarning("Audio: no clip \"" + std::string(name) + "\": " + error);
  }
  clips.emplace(std::string(name), clip);
  return clip;
}

void Audio::Reset() {
  CurrentDevice() = std::make_unique<NullAudioDevice>();
  Clips().clear();
  _muted = false;
}

}  // namespace engine
