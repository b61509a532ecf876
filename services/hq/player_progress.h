#pragma once
// PlayerProgress: one step of the game (the first launch up to the first
// level, or a level attempt) with its time and result, as HQ receives it.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vtx {

class PlayerProgress {
 public:
  // Read back from storage: the stopwatch does not run.
  PlayerProgress() = default;
  // A new step: the stopwatch runs.
  explicit PlayerProgress(std::string name);

  std::string stepName;
  int stepCount = 0;
  int stepDuration = 0;
  int status = 0;

  // stepName followed by the status ("L0011", "GameStart1").
  std::string Key() const { return stepName + std::to_string(status); }
  void Pause();
  void Resume();
  // Adds the stopwatch's whole seconds (halves to even) and resets it.
  void SaveDuration();
  void Finalize(int targetStatus);
  bool IsRunning() const { return _running; }

  // {"stepName":..,"stepCount":..,"stepDuration":..,"status":..} in this order.
  nlohmann::ordered_json ToJson() const;
  static std::optional<PlayerProgress> FromJson(const nlohmann::json& json);

  // "GameStart" or "L" + the level with three digits at least.
  static std::string LevelStepName(int level);

 private:
  double Elapsed() const;
  bool _running = false;
  double _startedAt = 0;
  double _elapsed = 0;
};

}  // namespace vtx
