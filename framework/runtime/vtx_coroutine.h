#pragma once
// VtxCoroutine: one managed routine of the coroutine controller. The worker
// runs a wrapper around the wrapped routine: one frame's wait first (so the
// routine is registered before any of its own code runs), then the routine's
// steps while it is running, then the callback and Finished.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/routine/routine.h"

namespace vtx {

class VtxCoroutine : public std::enable_shared_from_this<VtxCoroutine> {
 public:
  using FinishedCallback = std::function<void(bool isStopped)>;

  VtxCoroutine(std::string key, engine::Routine iEnumerator, FinishedCallback callback);

  engine::OwnedEvent<VtxCoroutine, VtxCoroutine&, bool> Finished;
  FinishedCallback Callback;
  const std::string Key;

  void Start();
  void Stop();
  // Stops at once, without resuming the routine or what it waits for again:
  // the callback and Finished run now, as for a stop.
  void Abort();
  bool Running() const { return _running; }
  bool Stopped() const { return _stopped; }
  // The behaviour whose member routine this is (empty for other routines).
  const engine::RoutineOwner& Owner() const { return _owner; }

 private:
  static engine::Routine Wrapper(std::shared_ptr<VtxCoroutine> self);
  void Finish();

  engine::Routine _iEnumerator;
  engine::RoutineOwner _owner;
  engine::RoutineHandle _wrapper;
  bool _running = false;
  bool _stopped = false;
  bool _finished = false;
};

}  // namespace vtx
