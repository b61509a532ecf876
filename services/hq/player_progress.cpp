/*
 * Measures the time spent on a step with a stopwatch that can be paused, and turns the step into
 * JSON and back. Running time becomes whole seconds only in SaveDuration, so ToJson does not
 * include time still being counted.
 */
#include "services/hq/player_progress.h"

#include <cmath>
#include <cstdio>

#include "engine/core/time.h"

namespace vtx {

PlayerProgress::PlayerProgress(std::string name) : stepName(std::move(name)) { Resume(); }

double PlayerProgress::Elapsed() const {
  return _elapsed + (_running ? engine::Time::RealtimeSinceStartup() - _startedAt : 0.0);
}

void PlayerProgress::Pause() {
  if (!_running) return;
  _elapsed = Elapsed();
  _running = false;
}

void PlayerProgress::Resume() {
  if (_running) return;
  _startedAt = engine::Time::RealtimeSinceStartup();
  _running = true;
}

void PlayerProgress::SaveDuration() {
  Pause();
  // Rounds to the nearest second, in the default mode with halves going to the even number: 2.5
  // adds 2, 3.5 adds 4.
  stepDuration += static_cast<int>(std::nearbyint(_elapsed));
  // Cleared so that saving twice does not add the same time again; counting continues only after
  // Resume.
  _elapsed = 0;
}

void PlayerProgress::Finalize(int targetStatus) {
  stepCount = 1;
  status = targetStatus;
  SaveDuration();
}

nlohmann::ordered_json PlayerProgress::ToJson() const {
  nlohmann::ordered_json j;
  j["stepName"] = stepName;
  j["stepCount"] = stepCount;
  j["stepDuration"] = stepDuration;
  j["status"] = status;
  return j;
}

// One missing or mistyped field rejects the whole record.
std::optional<PlayerProgress> PlayerProgress::FromJson(const nlohmann::json& json) {
  if (!json.is_object()) return std::nullopt;
  auto name = json.find("stepName");
  auto count = json.find("stepCount");
  auto duration = json.find("stepDuration");
  auto status = json.find("status");
  if (name == json.end() || !name->is_string() || count == json.end() || !count->is_number_integer() ||
      duration == json.end() || !duration->is_number_integer() || status == json.end() ||
      !status->is_number_integer())
    return std::nullopt;
  PlayerProgress p;
  p.stepName = name->get<std::string>();
  p.stepCount = count->get<int>();
  p.stepDuration = duration->get<int>();
  p.status = status->get<int>();
  return p;
}

// Pads to three digits without cutting: 7 gives "L007", 1234 gives "L1234".
std::string PlayerProgress::LevelStepName(int level) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "L%03d", level);
  return buf;
}

}  // namespace vtx
