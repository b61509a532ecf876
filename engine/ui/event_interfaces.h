#pragma once
// The pointer callbacks a component receives by implementing one of these
// interfaces. The event system sends each event to the first object, from the
// one hit upwards through its parents, that has an enabled component
// implementing it, and there to every such component.
#include <exception>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"

namespace engine {

class PointerEventData;

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IPointerEnterHandler {
 public:
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler {
 public:
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& e) = 0;
};
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IDropHandler {
 public:
  virtual ~IDropHandler() = default;
  virtual void OnDrop(PointerEventData& e) = 0;
};

class ExecuteEvents {
 public:
  // Whether the object has a live component implementing H (a behaviour
  // must be enabled).
  template <class H>
  static bool CanHandle(GameObject* go) {
    if (!go || !go->IsAlive() || !go->ActiveInHierarchy()) return false;
    for (const auto& c : go->Components()) {
      if (!dynamic_cast<H*>(c.get())) continue;
      auto* b = dynamic_cast<Behaviour*>(c.get());
      if (!b || b->Enabled()) return true;
    }
    return false;
  }

  // The first object from `start` upwards that can handle H.
  template <class H>
  static GameObject* GetEventHandler(GameObject* start) {
    for (GameObject* go = start; go;) {
      if (CanHandle<H>(go)) return go;
      Transform* parent = go->GetTransform()->Parent();
      go = parent ? parent->GetGameObject() : nullptr;
    }
    return nullptr;
  }

  // Calls `fn` on every handler of H on `go`. A handler that throws is
  // logged; the others still run. True if any handler ran.
  template <class H, class F>
  static bool Execute(GameObject* go, F&& fn) {
    if (!CanHandle<H>(go)) return false;
    // Snapshot: a handler may add or remove components.
    std::vector<Component*> targets;
    for (const auto& c : go->Components())
      if (dynamic_cast<H*>(c.get())) targets.push_back(c.get());
    bool any = false;
    for (Component* c : targets) {
      if (!c->IsAlive()) continue;
      auto* b = dynamic_cast<Behaviour*>(c);
      if (b && !b->Enabled()) continue;
      any = true;
      try {
        fn(*dynamic_cast<H*>(c));
      } catch (const std::exception& ex) {
        Debug::LogException("pointer handler of '" + go->Name() + "': " + ex.what());
      } catch (...) {
        Debug::LogException("pointer handler of '" + go->Name() + "': unknown exception");
      }
    }
    return any;
  }

  // Sends to the first handler upwards from `start`; returns the object that
  // took it, or null.
  template <class H, class F>
  static GameObject* ExecuteHierarchy(GameObject* start, F&& fn) {
    GameObject* target = GetEventHandler<H>(start);
    if (target) Execute<H>(target, std::forward<F>(fn));
    return target;
  }
};

}  // namespace engine
