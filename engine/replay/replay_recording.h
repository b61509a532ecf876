#pragma once
// ReplayRecording: a run's inputs as one file. The header says which build
// made it, the seed, the settings that shape the run and the preference
// store as it was at the start (or that it was a fresh install); then one
// stream of events, each tagged with the frame it belongs to.
//
// The stream costs nothing for a frame whose step is the one before and
// that saw no input: an event carries the frames since the one before it.
#include <cstdint>
#include <string>

namespace engine {

class ReplayRecording {
 public:
  static constexpr const char* Magic = "DHREPLAY1\n";

  // Compiler, its version and a hash of this program's file: physics is
  // exact within one build only.
  static const std::string& ThisBuild();

  std::string buildId;
  std::uint32_t seed = 0;
  std::string settings;  // "key=value" lines
  bool freshInstall = true;
  std::string storeFile;  // the store's database file at the start
  std::string storeWal;   // and its write-ahead log, when it had one
  std::string events;     // the event stream (ReplayRecorder writes and reads it)
  std::int64_t frames = 0;

  // One value of the settings ("" when it is not there).
  std::string Setting(const std::string& key) const;
  void AddSetting(const std::string& key, const std::string& value);

  std::string Encode() const;
  bool Decode(const std::string& bytes, std::string& error);
  bool Save(const std::string& path, std::string& error) const;
  bool Load(const std::string& path, std::string& error);
};

}  // namespace engine
