/*
 * The recorder's side of the device: Play goes through PlayPitched, where entries, counts and
 * total are kept in step.
 */
#include "engine/audio/audio_device.h"

namespace engine {

void NullAudioDevice::Play(const std::shared_ptr<const AudioClip>& clip, float volume) {
  PlayPitched(clip, volume, 1.0f);
}

void NullAudioDevice::PlayPitched(const std::shared_ptr<const AudioClip>& clip, float volume, float pitch) {
  if (!clip) return;
  // Drops the older half at once, 2048 of 4096, so the shift is not paid on every play; Count and
  // Total still include what was dropped.
  if (_entries.size() >= kKept) _entries.erase(_entries.begin(), _entries.begin() + kKept / 2);
  _entries.push_back({clip->name, volume, pitch});
  ++_counts[clip->name];
  ++_total;
}

std::vector<std::string> NullAudioDevice::Names() const {
  std::vector<std::string> names;
  names.reserve(_entries.size());
  for (const auto& e : _entries) names.push_back(e.name);
  return names;
}

int NullAudioDevice::Count(const std::string& name) const {
  auto it = _counts.find(name);
  return it == _counts.end() ? 0 : it->second;
}

void NullAudioDevice::Clear() {
  _entries.clear();
  _counts.clear();
  _total = 0;
}

}  // namespace engine
