/*
 * Connects a behaviour to the world that runs it: switching it on and off, and starting and
 * stopping its routines. The world's routine runner tracks routines by id and by owner.
 */
#include "engine/core/behaviour.h"

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace engine {

bool RoutineHandle::IsRunning() const {
  World* w = World::Current();
  return id != 0 && w && w->Routines().IsRunning(id);
}

// An address can be reused by a later object; world, slot and generation tell the two apart.
RoutineOwner RoutineOwnerOf(const Behaviour& behaviour) {
  const ObjectHandle& h = behaviour.Handle();
  return {static_cast<const void*>(&behaviour), h.world, h.slot, h.generation};
}

bool IsOwner(const Behaviour& behaviour, const RoutineOwner& owner) {
  const ObjectHandle& h = behaviour.Handle();
  return owner.object == static_cast<const void*>(&behaviour) && owner.world == h.world && owner.slot == h.slot &&
         owner.generation == h.generation;
}

void Behaviour::SetEnabled(bool enabled) {
  if (_enabled == enabled) return;
  _enabled = enabled;
  GameObject* go = GetGameObject();
  // In an inactive hierarchy only the flag changes, and the world is not told.
  if (!go || !go->GetWorld() || !go->ActiveInHierarchy()) return;
  if (enabled)
    go->GetWorld()->EnableBehaviour(this);
  else
    go->GetWorld()->DisableBehaviour(this);
}

bool Behaviour::IsActiveAndEnabled() const {
  // The flag alone is not enough: OnEnable must have run, with no OnDisable since.
  return _enabled && _onEnableCalled && GetGameObject() && GetGameObject()->ActiveInHierarchy();
}

RoutineHandle Behaviour::StartCoroutine(Routine routine) {
  GameObject* go = GetGameObject();
  if (!go || !go->ActiveInHierarchy() || !IsAlive()) {
    Debug::LogError("Coroutine '" + std::string(routine.FunctionName()) + "' couldn't be started because the game object '" +
                    Name() + "' is inactive!");
    // Id 0, which IsRunning reports as not running and StopCoroutine ignores.
    return {};
  }
  return {go->GetWorld()->Routines().Start(std::move(routine), this)};
}

void Behaviour::StopCoroutine(RoutineHandle handle) {
  if (handle.id && GetGameObject()) GetGameObject()->GetWorld()->Routines().Stop(handle.id);
}

void Behaviour::StopAllCoroutines() {
  if (GetGameObject()) GetGameObject()->GetWorld()->Routines().StopOwner(this);
}

}  // namespace engine
