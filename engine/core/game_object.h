#pragma once
// GameObject: a named scene object with a tag, a layer, an active flag, its
// Transform and its components. The world owns game objects; a game object
// owns its components.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace engine {

class World;

class GameObject : public Object {
 public:
  ~GameObject() override;

  const std::string& Name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  const std::string& Tag() const { return _tag; }
  void SetTag(std::string tag) { _tag = std::move(tag); }
  bool CompareTag(const std::string& tag) const { return _tag == tag; }
  int Layer() const { return _layer; }
  void SetLayer(int layer) { _layer = layer; }

  bool ActiveSelf() const { return _activeSelf; }
  bool ActiveInHierarchy() const;
  // Destroy was called (with this object or an ancestor) and takes effect at
  // the end of the frame; systems that run before then treat it as gone.
  bool IsPendingDestroy() const { return _pendingDestroy; }
  void SetActive(bool active);

  Transform* GetTransform() const { return _transform; }
  World* GetWorld() const { return _world; }
  // The scene the object belongs to; "DontDestroyOnLoad" once moved out.
  const std::string& Scene() const { return _scene; }

  template <class T, class... A>
  T* AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    static_assert(!std::is_base_of_v<Transform, T>, "use ReplaceTransform");
    auto owned = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = owned.get();
    Attach(std::move(owned));
    return raw;
  }
  // Adds a component built elsewhere (the component registry of the loader).
  Component* AddComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    Attach(std::move(component));
    return raw;
  }
  // Swaps the plain transform for a subclass (the UI's rect transform),
  // keeping parent, children, sibling order and local values.
  template <class T>
  T* ReplaceTransform() {
    auto owned = std::make_unique<T>();
    T* raw = owned.get();
    SwapTransform(std::move(owned));
    return raw;
  }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* child : _transform->Children())
      if (auto* t = child->GetGameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy()) return;
    for (const auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (Transform* child : _transform->Children()) child->GetGameObject()->CollectInChildren(out, includeInactive);
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (Transform* t = _transform; t; t = t->Parent())
      if (auto* c = t->GetGameObject()->GetComponent<T>()) return c;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

 private:
  friend class World;
  GameObject(World* world, std::string name);
  void Attach(std::unique_ptr<Component> component);
  void SwapTransform(std::unique_ptr<Transform> replacement);

  World* _world;
  std::string _name;
  std::string _tag = "Untagged";
  std::string _scene;
  int _layer = 0;
  bool _activeSelf = true;
  bool _pendingDestroy = false;
  Transform* _transform = nullptr;
  std::vector<std::unique_ptr<Component>> _components;  // [0] is the transform
};

template <class T> T* Component::GetComponent() const { return _gameObject->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool inactive) const {
  return _gameObject->GetComponentInChildren<T>(inactive);
}
template <class T> T* Component::GetComponentInParent() const { return _gameObject->GetComponentInParent<T>(); }
template <class T> std::vector<T*> Component::GetComponents() const { return _gameObject->GetComponents<T>(); }
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool inactive) const {
  return _gameObject->GetComponentsInChildren<T>(inactive);
}

}  // namespace engine
