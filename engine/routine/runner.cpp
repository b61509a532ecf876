#include "engine/routine/runner.h"

#include <algorithm>
#include <exception>

#include "engine/routine/guard.h"

namespace engine {

struct RoutineRunner::Task {
  Id id = 0;
  const void* owner = nullptr;
  std::vector<Routine> stack;  // the routine and the nested ones it waits on
  Instruction::Kind wait = Instruction::Kind::NextFrame;
  double until = 0;
  std::function<bool()> predicate;
  std::int64_t yieldFrame = 0;
  bool dead = false;
  bool running = false;
};

RoutineRunner::RoutineRunner() = default;

RoutineRunner::~RoutineRunner() {
  StopAll();
  Sweep();
}

RoutineRunner::Id RoutineRunner::Start(Routine routine, const void* owner) {
  if (routine.IsNull()) return 0;
  auto task = std::make_unique<Task>();
  task->id = ++_nextId;
  task->owner = owner;
  task->stack.push_back(std::move(routine));
  Task* raw = task.get();
  _tasks.push_back(std::move(task));
  _byId[raw->id] = raw;
  Id id = raw->id;
  ++_resuming;
  Advance(*raw);
  --_resuming;
  if (_resuming == 0) Sweep();
  return id;
}

void RoutineRunner::Stop(Id id) {
  auto it = _byId.find(id);
  if (it == _byId.end()) return;
  it->second->dead = true;
  _byId.erase(it);
  if (_resuming == 0) Sweep();
}

void RoutineRunner::StopOwner(const void* owner) {
  bool any = false;
  for (auto& t : _tasks) {
    if (!t->dead && t->owner == owner) {
      t->dead = true;
      _byId.erase(t->id);
      any = true;
    }
  }
  if (any && _resuming == 0) Sweep();
}

void RoutineRunner::StopAll() {
  for (auto& t : _tasks) t->dead = true;
  _byId.clear();
  if (_resuming == 0) Sweep();
}

bool RoutineRunner::IsRunning(Id id) const { return _byId.count(id) != 0; }

void RoutineRunner::Advance(Task& task) {
  task.running = true;
  while (!task.dead && !task.stack.empty()) {
    bool more = false;
    const bool stepped = Guarded([&] { more = task.stack.back().MoveNext(); },
                                 [&](const std::string& error) {
                                   if (_onError)
                                     _onError("Routine " + std::string(task.stack.back().FunctionName()) + ": " + error);
                                 });
    if (!stepped) {
      task.dead = true;
      break;
    }
    if (task.dead) break;  // stopped from inside its own step
    if (!more) {
      task.stack.pop_back();  // a nested routine ended: its parent goes on at once
      continue;
    }
    Instruction& in = task.stack.back().Current();
    if (in.kind == Instruction::Kind::Nested) {
      Routine nested = std::move(in.nested);
      if (!nested.IsNull()) {
        task.stack.push_back(std::move(nested));
        continue;
      }
      in.kind = Instruction::Kind::NextFrame;  // a null routine waits one frame
    }
    task.wait = in.kind;
    task.yieldFrame = _clock.frame;
    task.predicate = nullptr;
    switch (in.kind) {
      case Instruction::Kind::Seconds: task.until = _clock.gameTime + in.seconds; break;
      case Instruction::Kind::SecondsRealtime: task.until = _clock.realTime + in.seconds; break;
      case Instruction::Kind::Until:
      case Instruction::Kind::While: task.predicate = std::move(in.predicate); break;
      default: break;
    }
    task.running = false;
    return;
  }
  task.running = false;
  if (!task.dead) {
    task.dead = true;  // ended by itself
    _byId.erase(task.id);
  } else {
    _byId.erase(task.id);
  }
}

bool RoutineRunner::Due(const Task& task) const {
  if (task.dead || task.running || _clock.frame <= task.yieldFrame) return false;
  switch (task.wait) {
    case Instruction::Kind::NextFrame: return true;
    case Instruction::Kind::Seconds: return _clock.gameTime >= task.until;
    case Instruction::Kind::SecondsRealtime: return _clock.realTime >= task.until;
    case Instruction::Kind::Until: return !task.predicate || task.predicate();
    case Instruction::Kind::While: return !task.predicate || !task.predicate();
    default: return false;
  }
}

void RoutineRunner::Resume(Instruction::Kind point) {
  ++_resuming;
  // Routines started while this runs are appended and first resumed on a
  // later frame (their yield frame is this one).
  const std::size_t count = _tasks.size();
  for (std::size_t i = 0; i < count; ++i) {
    Task& t = *_tasks[i];
    bool due = false;
    if (point == Instruction::Kind::NextFrame) {
      due = Due(t);
    } else if (!t.dead && !t.running && t.wait == point) {
      // Fixed-update waits resume on the first physics step after the yield,
      // which may come in the same frame; end-of-frame waits the same.
      due = true;
    }
    if (due) Advance(t);
  }
  --_resuming;
  if (_resuming == 0) Sweep();
}

void RoutineRunner::ResumeFrame() { Resume(Instruction::Kind::NextFrame); }
void RoutineRunner::ResumeFixedUpdate() { Resume(Instruction::Kind::FixedUpdate); }
void RoutineRunner::ResumeEndOfFrame() { Resume(Instruction::Kind::EndOfFrame); }

void RoutineRunner::Sweep() {
  // Destroying a routine runs the destructors of its locals, which may start
  // or stop routines: take the dead out first, then let them go.
  std::vector<std::unique_ptr<Task>> dead;
  auto it = std::stable_partition(_tasks.begin(), _tasks.end(), [](const auto& t) { return !t->dead; });
  for (auto d = it; d != _tasks.end(); ++d) dead.push_back(std::move(*d));
  _tasks.erase(it, _tasks.end());
  ++_resuming;
  dead.clear();
  --_resuming;
}

}  // namespace engine
