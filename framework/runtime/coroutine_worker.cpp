#include "framework/runtime/coroutine_worker.h"

#include <algorithm>

#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/vtx_context.h"

namespace vtx {

namespace {
struct CoroutineWorkerState {
  engine::Ptr<CoroutineWorker> instance;
};
}  // namespace

CoroutineWorker* CoroutineWorker::Instance() {
  engine::World* world = engine::World::Current();
  if (!world) {
    engine::Debug::LogError("CoroutineWorker: there is no world to run routines in.");
    return nullptr;
  }
  // One per world: the routines of a world run in it, and end with it.
  auto& state = Context::Current().Get<CoroutineWorkerState>();
  if (!state.instance) state.instance = world->FindObjectOfType<CoroutineWorker>();  // after a context reset
  if (!state.instance) {
    engine::GameObject* go = world->CreateGameObject("_CoroutineWorker");
    state.instance = go->AddComponent<CoroutineWorker>();
    engine::Object::DontDestroyOnLoad(go);
  }
  return state.instance.Get();
}

void CoroutineWorker::Awake() {
  if (engine::World* world = GetGameObject()->GetWorld())
    _behaviourDestroyed = world->BehaviourDestroyed.Subscribe(
        [](engine::Behaviour& behaviour) { CoroutineController::StopRoutinesOf(behaviour); });
  _started = CoroutineController::CoroutineStarted.Subscribe([this](VtxCoroutine& c) { ActiveCoroutines.push_back(c.Key); });
  _finished = CoroutineController::CoroutineFinished.Subscribe([this](VtxCoroutine& c, bool) {
    auto it = std::find(ActiveCoroutines.begin(), ActiveCoroutines.end(), c.Key);
    if (it != ActiveCoroutines.end()) ActiveCoroutines.erase(it);
  });
}

void CoroutineWorker::OnDestroy() {
  // The worker lives for the whole run, but a world that ends (tests, a
  // restart) must not leave handlers pointing at it.
  _started.Reset();
  _finished.Reset();
  _behaviourDestroyed.Reset();
  // Its routines die with it, without their callbacks: their keys go too, or
  // they would be refused for the rest of the run. They are its own world's,
  // whichever world is current while this one ends.
  engine::World* world = GetGameObject()->GetWorld();
  Context* context = world ? world->Find<Context>() : nullptr;
  if (context == nullptr) return;
  if (auto* state = context->Find<CoroutineControllerState>()) state->coroutines.clear();
}

}  // namespace vtx
