/*
 * Starts, stops and tracks routines by string key in a registry that belongs to the current
 * context. A keyed start checks the key, wraps the routine in a VtxCoroutine, starts and registers
 * it, then raises CoroutineStarted. A routine that ends by itself is taken out through its
 * Finished event, while a stop takes the entry out directly; both raise CoroutineFinished. Delayed
 * actions are small waiting routines that use the same registry when given a key and otherwise go
 * straight to the worker.
 */
#include "framework/runtime/coroutine_controller.h"

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/time.h"
#include "framework/runtime/coroutine_worker.h"
#include "framework/runtime/vtx_context.h"

namespace vtx {
namespace {
// The arguments are taken by value so that they live in the routine's own frame; references could
// dangle once the caller has returned.
engine::Routine WaitThen(float time, bool realtime, std::function<void()> action) {
  if (realtime)
    co_yield engine::WaitForSecondsRealtime{time};
  else
    co_yield engine::WaitForSeconds{time};
  if (action) action();
}

// The wait is yielded as a named local: GCC destroys a temporary yielded at
// a suspension point a second time when the routine is destroyed there (a
// routine replaced by its key, or a world closing), which frees a predicate
// that holds its state on the heap twice.
engine::Routine WaitUntilThen(std::function<bool()> predicate, std::function<void()> action) {
  engine::WaitUntil wait{std::move(predicate)};
  co_yield std::move(wait);
  if (action) action();
}
}  // namespace

// Looked up afresh on each call, because the current context changes with the current world.
CoroutineController::Registry& CoroutineController::Coroutines() {
  return Context::Current().Get<CoroutineControllerState>().coroutines;
}

const VtxLog& CoroutineController::Log() { return Context::Current().Get<CoroutineControllerState>().log; }

void CoroutineController::StartCoroutine(engine::Routine iEnumerator, bool overrideIfExists, OnFinished onFinished) {
  StartCoroutine(std::move(iEnumerator), CoroutineKey(), overrideIfExists, std::move(onFinished));
}

void CoroutineController::StartCoroutine(engine::Routine iEnumerator, CoroutineKey key, bool overrideIfExists,
                                         OnFinished onFinished) {
  // Read before the routine is moved away below. For Digger's Dig the default key is DiggerDig, so
  // two instances of one routine collide unless keys are given.
  std::string k = key ? *key : iEnumerator.DefaultKey();
  if (Coroutines().count(k)) {
    if (!overrideIfExists) {
      RefuseDuplicate(k);
      return;
    }
    Log().Info("Coroutine already exists! It will be OVERRIDEN! Key: " + k);
    // Frees the key and raises CoroutineFinished for the old routine before the new one takes its
    // place.
    StopCoroutine(k);
  }
  StartKeyed(k, std::move(iEnumerator), std::move(onFinished));
}

void CoroutineController::RefuseDuplicate(const std::string& key) {
  Log().Error("Coroutine ALREADY exists! Key: " + key +
            "\nHint: You can override it or if you want multiple instances then give this coroutine a key!");
}

void CoroutineController::StartKeyed(const std::string& key, engine::Routine routine, OnFinished onFinished) {
  Log().Debug("Coroutine will be started. Key: " + key);
  auto coroutine = std::make_shared<VtxCoroutine>(key, std::move(routine), std::move(onFinished));
  // The handler must know its own token to remove itself, but Add returns the token only after the
  // handler is built; the shared pointer bridges the gap.
  auto token = std::make_shared<engine::EventToken>(0);
  *token = coroutine->Finished.Add([token](VtxCoroutine& routine, bool isStopped) {
    routine.Finished.Remove(*token);  // one-shot
    OnRoutineFinished(routine, isStopped);
  });
  coroutine->Start();
  // The routine takes its first step on a later frame, so it is registered before it can finish.
  Coroutines()[key] = coroutine;
  CoroutineStarted.Raise(*coroutine);
}

void CoroutineController::StartUnmanaged(engine::Routine routine) {
  // Without a worker the routine is dropped silently.
  if (CoroutineWorker* worker = CoroutineWorker::Instance()) worker->StartCoroutine(std::move(routine));
}

void CoroutineController::StopCoroutine(const std::string& key) {
  auto it = Coroutines().find(key);
  if (it == Coroutines().end()) {
    Log().Error("Coroutine does NOT exist! Key: " + key);
    return;
  }
  // Keeps the routine alive after the erase, for the event.
  std::shared_ptr<VtxCoroutine> routine = it->second;
  routine->Stop();
  Coroutines().erase(it);
  CoroutineFinished.Raise(*routine, true);
  Log().Debug("Coroutine is STOPPED! Key: " + key);
}

void CoroutineController::StopRoutinesOf(const engine::Behaviour& behaviour) {
  // Collected first, because callbacks run during the stops may change the registry.
  std::vector<std::shared_ptr<VtxCoroutine>> doomed;
  for (const auto& [key, routine] : Coroutines())
    if (routine->Owner() && engine::IsOwner(behaviour, routine->Owner())) doomed.push_back(routine);
  for (auto& routine : doomed) {
    auto it = Coroutines().find(routine->Key);
    if (it == Coroutines().end() || it->second != routine) continue;  // a callback stopped it meanwhile
    // Erased before Abort, so a callback it runs finds the key free and may take it again.
    Coroutines().erase(it);
    routine->Abort();
    CoroutineFinished.Raise(*routine, true);
    Log().Debug("Coroutine is STOPPED with its behaviour! Key: " + routine->Key);
  }
}

void CoroutineController::StopCoroutine(const engine::Routine& iEnumerator) {
  if (iEnumerator.IsNull()) return;
  StopCoroutine(iEnumerator.DefaultKey());
}

bool CoroutineController::IsCoroutineRunning(const std::string& key) {
  auto it = Coroutines().find(key);
  return it != Coroutines().end() && it->second->Running();
}

bool CoroutineController::IsCoroutineRunning(const engine::Routine& iEnumerator) {
  return IsCoroutineRunning(iEnumerator.DefaultKey());
}

void CoroutineController::OnRoutineFinished(VtxCoroutine& routine, bool isStopped) {
  // The path that stopped it erases the entry and raises the event itself.
  if (isStopped) return;
  auto it = Coroutines().find(routine.Key);
  // The key may have been taken over by a newer routine after this one was
  // stopped; only this routine's own registration is removed.
  if (it != Coroutines().end() && it->second.get() == &routine) {
    // Without this the erase could free the object that routine refers to.
    auto keep = it->second;
    Coroutines().erase(it);
    CoroutineFinished.Raise(routine, false);
  } else {
    Log().Error("Coroutine does NOT exist! Key: " + routine.Key);
  }
}

void CoroutineController::DoAfterGivenTime(float time, std::function<void()> actionToInvoke, CoroutineKey key,
                                           bool overrideIfExists, bool ignoreTimeScale) {
  engine::Routine routine = WaitThen(time, ignoreTimeScale, std::move(actionToInvoke));
  // Nothing is registered here, so overrideIfExists has no effect and no key can stop the action.
  if (!key) {
    StartUnmanaged(std::move(routine));
    return;
  }
  StartCoroutine(std::move(routine), std::move(key), overrideIfExists, {});
}

void CoroutineController::DoAfterFixedUpdate(std::function<void()> actionToInvoke, CoroutineKey key,
                                             bool ignoreTimeScale) {
  StartDirect(WaitThen(engine::Time::FixedDeltaTime(), ignoreTimeScale, std::move(actionToInvoke)), key);
}

void CoroutineController::DoAfterCondition(std::function<bool()> predicate, std::function<void()> actionToInvoke,
                                           CoroutineKey key) {
  StartDirect(WaitUntilThen(std::move(predicate), std::move(actionToInvoke)), key);
}

void CoroutineController::StartDirect(engine::Routine routine, const CoroutineKey& key) {
  if (!key) {
    StartUnmanaged(std::move(routine));
  } else if (Coroutines().count(*key)) {
    RefuseDuplicate(*key);
  } else {
    StartKeyed(*key, std::move(routine), {});
  }
}

}  // namespace vtx
