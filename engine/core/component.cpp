/*
 * Answers from the owning game object, or with null, an empty name or false without one.
 */
#include "engine/core/component.h"

#include "engine/core/game_object.h"

namespace engine {

Transform* Component::GetTransform() const { return _gameObject ? _gameObject->GetTransform() : nullptr; }

const std::string& Component::Name() const {
  // Static, because a reference to it is returned.
  static const std::string empty;
  return _gameObject ? _gameObject->Name() : empty;
}

bool Component::CompareTag(const std::string& tag) const { return _gameObject && _gameObject->CompareTag(tag); }

}  // namespace engine
