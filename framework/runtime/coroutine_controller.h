#pragma once
// CoroutineController: one place for every part of the program to start
// routines without owning a component, under a key (the routine's default key
// when none is given: declaring class + routine name), refusing or overriding
// a second routine under the same key; and the delayed actions.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "engine/routine/routine.h"
#include "framework/runtime/vtx_coroutine.h"
#include "framework/runtime/vtx_log.h"

namespace vtx {

// A routine key; nullopt stands for "no key given".
using CoroutineKey = std::optional<std::string>;

class CoroutineController {
 public:
  using OnFinished = VtxCoroutine::FinishedCallback;

  static inline engine::StaticEvent<CoroutineController, VtxCoroutine&> CoroutineStarted;
  static inline engine::StaticEvent<CoroutineController, VtxCoroutine&, bool> CoroutineFinished;
  // The keyed routines started that have neither finished nor been stopped
  // (the current context's).
  using Registry = std::map<std::string, std::shared_ptr<VtxCoroutine>>;
  static Registry& Coroutines();

  static void StartCoroutine(engine::Routine iEnumerator, bool overrideIfExists = false, OnFinished onFinished = {});
  static void StartCoroutine(engine::Routine iEnumerator, CoroutineKey key, bool overrideIfExists = false,
                             OnFinished onFinished = {});
  // A string literal must pick the keyed form, not convert to bool.
  static void StartCoroutine(engine::Routine iEnumerator, const char* key, bool overrideIfExists = false,
                             OnFinished onFinished = {}) {
    StartCoroutine(std::move(iEnumerator), key ? CoroutineKey(key) : std::nullopt, overrideIfExists,
                   std::move(onFinished));
  }
  static void StartCoroutine(engine::Routine iEnumerator, const std::string& key, bool overrideIfExists = false,
                             OnFinished onFinished = {}) {
    StartCoroutine(std::move(iEnumerator), CoroutineKey(key), overrideIfExists, std::move(onFinished));
  }

  static void StopCoroutine(const std::string& key);
  static void StopCoroutine(const char* key) { StopCoroutine(std::string(key ? key : "")); }
  // Stops the routine registered under the default key of this routine kind.
  static void StopCoroutine(const engine::Routine& iEnumerator);

  static bool IsCoroutineRunning(const std::string& key);
  static bool IsCoroutineRunning(const char* key) { return IsCoroutineRunning(std::string(key ? key : "")); }
  static bool IsCoroutineRunning(const engine::Routine& iEnumerator);

  static void DoAfterGivenTime(float time, std::function<void()> actionToInvoke, CoroutineKey key = std::nullopt,
                               bool overrideIfExists = false, bool ignoreTimeScale = true);
  static void DoAfterFixedUpdate(std::function<void()> actionToInvoke, CoroutineKey key = std::nullopt,
                                 bool ignoreTimeScale = true);
  static void DoAfterCondition(std::function<bool()> predicate, std::function<void()> actionToInvoke,
                               CoroutineKey key = std::nullopt);

 private:
  friend class CoroutineWorker;
  // A member routine of a behaviour runs on the worker, not on its behaviour:
  // when the behaviour is destroyed its routines stop here, as a stop would
  // stop them (key freed, callbacks told), before anything of them runs again.
  static void StopRoutinesOf(const engine::Behaviour& behaviour);
  static void StartKeyed(const std::string& key, engine::Routine routine, OnFinished onFinished);
  static void RefuseDuplicate(const std::string& key);
  static void StartUnmanaged(engine::Routine routine);
  // Unkeyed: unmanaged. Keyed: registered directly, a taken key refused.
  static void StartDirect(engine::Routine routine, const CoroutineKey& key);
  static void OnRoutineFinished(VtxCoroutine& routine, bool isStopped);
  static const VtxLog& Log();
};

// The controller's state in a context. A context that goes (a reset, not a
// world ending: its worker has ended the routines by then) stops the routines
// it still holds, so none of them runs on into the next.
struct CoroutineControllerState {
  CoroutineControllerState() = default;
  CoroutineControllerState(const CoroutineControllerState&) = delete;
  CoroutineControllerState& operator=(const CoroutineControllerState&) = delete;
  CoroutineControllerState& operator=(CoroutineControllerState&&) = default;
  ~CoroutineControllerState() {
    for (auto& entry : coroutines) entry.second->Stop();
  }

  CoroutineController::Registry coroutines;
  VtxLog log{"CoroutineController", DebugLevels::Warning};
};

// Forwarding forms, for routines started where no controller is at hand.
namespace EnumeratorExtensions {
inline void StartCoroutine(engine::Routine iEnumerator, bool overrideIfExists = false,
                           CoroutineController::OnFinished onFinished = {}) {
  CoroutineController::StartCoroutine(std::move(iEnumerator), overrideIfExists, std::move(onFinished));
}
inline void StartCoroutine(engine::Routine iEnumerator, CoroutineKey key, bool overrideIfExists = false,
                           CoroutineController::OnFinished onFinished = {}) {
  CoroutineController::StartCoroutine(std::move(iEnumerator), std::move(key), overrideIfExists, std::move(onFinished));
}
inline void StartCoroutine(engine::Routine iEnumerator, const char* key, bool overrideIfExists = false,
                           CoroutineController::OnFinished onFinished = {}) {
  CoroutineController::StartCoroutine(std::move(iEnumerator), key, overrideIfExists, std::move(onFinished));
}
inline void StopCoroutine(const engine::Routine& iEnumerator) { CoroutineController::StopCoroutine(iEnumerator); }
// The routine argument is ignored: the key decides.
inline void StopCoroutine(const engine::Routine&, const std::string& key) { CoroutineController::StopCoroutine(key); }
}  // namespace EnumeratorExtensions

namespace ActionExtensions {
// Always real time, never overriding.
inline void DoAfterGivenTime(std::function<void()> action, float time, CoroutineKey key = std::nullopt) {
  CoroutineController::DoAfterGivenTime(time, std::move(action), std::move(key), false, true);
}
}  // namespace ActionExtensions

}  // namespace vtx
