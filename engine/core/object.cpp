/*
 * Gives objects their ids, resolves handles through the world's serial, and forwards destruction
 * to the world that holds the object, doing nothing for a null object or one without a world.
 */
#include "engine/core/object.h"

#include "engine/core/debug.h"
#include "engine/core/world.h"

namespace engine {
namespace {
// Incremented before use, so the first id is 1 and 0 is not handed out at the start.
std::uint64_t g_nextInstanceId = 0;
}

Object* ObjectHandle::Resolve() const {
  if (world == 0) return nullptr;
  World* w = World::FromSerial(world);
  return w ? w->ObjectAt(slot, generation) : nullptr;
}

Object::Object() : _id(++g_nextInstanceId) {}

Object::~Object() {
  // An object freed without going through its world's destroy (a transform
  // swapped for a subclass) still gives its slot back.
  MarkDestroyed();
}

void Object::MarkDestroyed() {
  // Cleared first, so GetWorld() already returns null while the world unregisters the object.
  _alive = false;
  if (_handle.world == 0) return;
  if (World* w = World::FromSerial(_handle.world)) w->Unregister(*this);
}

World* Object::GetWorld() const { return _alive ? World::FromSerial(_handle.world) : nullptr; }

void Object::Destroy(Object* object) {
  if (!object) return;
  if (World* w = object->GetWorld()) w->Destroy(object);
}

void Object::DestroyImmediate(Object* object) {
  if (!object) return;
  if (World* w = object->GetWorld()) w->DestroyImmediate(object);
}

void Object::DontDestroyOnLoad(Object* object) {
  if (!object) return;
  World* w = object->GetWorld();
  if (!w) return;
  GameObject* go = dynamic_cast<GameObject*>(object);
  // A component stands for its game object, which is what the world keeps.
  if (!go) {
    if (auto* c = dynamic_cast<Component*>(object)) go = c->GetGameObject();
  }
  if (go) w->DontDestroyOnLoad(go);
}

}  // namespace engine
