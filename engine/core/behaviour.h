#pragma once
// Behaviour: a component with the lifecycle callbacks. Per behaviour, in order:
// Awake (when created in an active hierarchy, or on first activation),
// OnEnable, Start (before its first Update), then every frame FixedUpdate (zero
// or more times), Update, LateUpdate; OnDisable on deactivation; OnDestroy at
// destruction.
#include <cstdint>

#include "engine/core/component.h"
#include "engine/routine/routine.h"

namespace engine {

class Collider;
class Collision;

// A routine started on a behaviour. Reads as not running once the routine has
// ended, been stopped, or its behaviour's object was deactivated or destroyed.
struct RoutineHandle {
  std::uint64_t id = 0;
  bool IsRunning() const;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

class Behaviour : public Component {
 public:
  bool Enabled() const { return _enabled; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;
  // Destroy was called on this component and takes effect at the end of the frame.
  bool IsPendingDestroy() const { return _pendingDestroy; }

  RoutineHandle StartCoroutine(Routine routine);
  void StopCoroutine(RoutineHandle handle);
  void StopAllCoroutines();

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnCollisionEnter(Collision&) {}
  virtual void OnCollisionExit(Collision&) {}
  virtual void OnApplicationPause(bool) {}
  virtual void OnApplicationFocus(bool) {}
  virtual void OnApplicationQuit() {}

 protected:
  Behaviour() = default;

 private:
  friend class World;
  friend class GameObject;
  bool _enabled = true;
  bool _awoken = false;
  bool _started = false;
  bool _onEnableCalled = false;  // OnEnable ran and OnDisable has not yet
  bool _pendingDestroy = false;
  bool _pendingStart = false;
  int _slot = -1;  // index in the world's update list
};

// Tells a member routine of a behaviour which behaviour it belongs to (found
// by argument lookup from the routine's promise).
RoutineOwner RoutineOwnerOf(const Behaviour& behaviour);
// Whether the routine owner is this behaviour (this very object, not one that
// took its place).
bool IsOwner(const Behaviour& behaviour, const RoutineOwner& owner);

}  // namespace engine
