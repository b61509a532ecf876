#pragma once
// AudioDevice: where Audio::Play sends a clip. NullAudioDevice is the silent
// one of headless, offscreen and screenshot runs: it plays nothing and keeps
// the names of the clips it was asked to play, in order, so that tests and
// tools can read what a run would have sounded like.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual void Play(const std::shared_ptr<const AudioClip>& clip, float volume) = 0;
  // Devices that cannot change the pitch play the clip as it is.
  virtual void PlayPitched(const std::shared_ptr<const AudioClip>& clip, float volume, float pitch) {
    (void)pitch;
    Play(clip, volume);
  }
  virtual void PlayLoop(const std::shared_ptr<const AudioClip>& clip, float volume) {
    (void)clip;
    (void)volume;
  }
  virtual void StopLoop() {}
};

class NullAudioDevice : public AudioDevice {
 public:
  struct Entry {
    std::string name;
    float volume = 1;
    float pitch = 1;
  };
  // A soak run plays for hours: the record keeps its latest entries, the
  // counts stay whole.
  static constexpr std::size_t kKept = 4096;

  void Play(const std::shared_ptr<const AudioClip>& clip, float volume) override;
  void PlayPitched(const std::shared_ptr<const AudioClip>& clip, float volume, float pitch) override;
  void PlayLoop(const std::shared_ptr<const AudioClip>& clip, float /*volume*/) override {
    _loop = clip ? clip->name : std::string();
  }
  void StopLoop() override { _loop.clear(); }
  // The looping clip's name; empty when none plays.
  const std::string& Loop() const { return _loop; }

  const std::vector<Entry>& Entries() const { return _entries; }
  std::vector<std::string> Names() const;
  int Count(const std::string& name) const;
  int Total() const { return _total; }
  void Clear();

 private:
  std::vector<Entry> _entries;
  std::map<std::string, int> _counts;
  int _total = 0;
  std::string _loop;
};

}  // namespace engine
