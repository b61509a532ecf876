#pragma once
// The routine runner: resumes routines once per frame at the point of the
// frame their wait instruction names. Every routine belongs to an owner (the
// behaviour it runs on); the world stops an owner's routines when its object
// is deactivated or destroyed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/routine/routine.h"

namespace engine {

class RoutineRunner {
 public:
  using Id = std::uint64_t;

  struct Clock {
    double gameTime = 0;
    double realTime = 0;
    std::int64_t frame = 0;
  };

  RoutineRunner();
  ~RoutineRunner();
  RoutineRunner(const RoutineRunner&) = delete;
  RoutineRunner& operator=(const RoutineRunner&) = delete;

  // Where an exception escaping a routine is reported (the routine ends).
  void SetErrorHandler(std::function<void(const std::string&)> handler) { _onError = std::move(handler); }
  void SetClock(const Clock& clock) { _clock = clock; }
  const Clock& GetClock() const { return _clock; }

  // Runs the routine's first step now and keeps it until it ends. Returns 0
  // for a null routine.
  Id Start(Routine routine, const void* owner);
  void Stop(Id id);
  void StopOwner(const void* owner);
  void StopAll();
  bool IsRunning(Id id) const;
  std::size_t Count() const { return _byId.size(); }

  // Frame points.
  void ResumeFrame();       // next frame, seconds, real seconds, conditions
  void ResumeFixedUpdate(); // after each physics step
  void ResumeEndOfFrame();

 private:
  struct Task;
  void Advance(Task& task);
  bool Due(const Task& task) const;
  void Resume(Instruction::Kind point);
  void Sweep();

  std::vector<std::unique_ptr<Task>> _tasks;
  std::unordered_map<Id, Task*> _byId;
  Clock _clock;
  Id _nextId = 0;
  int _resuming = 0;
  std::function<void(const std::string&)> _onError;
};

}  // namespace engine
