/*
 * Builds a scene object around the transform in the first slot of its component list and passes
 * its changes on to the world, if it has one. A component gets its back pointer before the world
 * registers it, and whether the object is active depends on every ancestor's flag.
 */
#include "engine/core/game_object.h"

#include "engine/core/world.h"

namespace engine {

GameObject::GameObject(World* world, std::string name) : _world(world), _name(std::move(name)) {
  auto t = std::make_unique<Transform>();
  t->_gameObject = this;
  _transform = t.get();
  _components.push_back(std::move(t));
}

GameObject::~GameObject() = default;

bool GameObject::ActiveInHierarchy() const {
  for (const Transform* t = _transform; t; t = t->Parent())
    if (!t->GetGameObject()->_activeSelf) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (_activeSelf == active) return;
  bool was = ActiveInHierarchy();
  _activeSelf = active;
  bool now = ActiveInHierarchy();
  // Under an inactive parent both values are false, so the flag is stored but the world is not
  // told.
  if (!_world || was == now) return;
  if (now)
    _world->Activate(this);
  else
    _world->Deactivate(this);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  component->_gameObject = this;
  Component* raw = component.get();
  _components.push_back(std::move(component));
  if (_world) {
    _world->Register(*raw);
    _world->OnComponentAttached(raw);
  }
}

void GameObject::SwapTransform(std::unique_ptr<Transform> replacement) {
  Transform* old = _transform;
  replacement->_gameObject = this;
  replacement->_localPosition = old->_localPosition;
  replacement->_localRotation = old->_localRotation;
  replacement->_localScale = old->_localScale;
  replacement->_children = old->_children;
  for (Transform* c : replacement->_children) c->_parent = replacement.get();
  replacement->_parent = old->_parent;
  if (old->_parent) {
    // Overwriting the parent's entry in place keeps the sibling order.
    for (Transform*& sib : old->_parent->_children)
      if (sib == old) sib = replacement.get();
  }
  old->_children.clear();
  old->_parent = nullptr;
  _transform = replacement.get();
  if (_world) _world->Register(*_transform);
  // Goes last, as it frees the old transform that the copies above read from.
  _components[0] = std::move(replacement);  // the old transform dies here; no one held it
  _transform->MarkDirty();
}

}  // namespace engine
