#include "engine/core/object.h"

#include "engine/core/debug.h"
#include "engine/core/world.h"

namespace engine {
namespace {
std::uint64_t g_nextInstanceId = 0;
}

Object::Object() : _life(std::make_shared<ObjectLife>()), _id(++g_nextInstanceId) {}

Object::~Object() { _life->alive = false; }

void Object::Destroy(Object* object) {
  if (object && World::Current()) World::Current()->Destroy(object);
}

void Object::DestroyImmediate(Object* object) {
  if (object && World::Current()) World::Current()->DestroyImmediate(object);
}

void Object::DontDestroyOnLoad(Object* object) {
  if (!object || !World::Current()) return;
  GameObject* go = dynamic_cast<GameObject*>(object);
  if (!go) {
    if (auto* c = dynamic_cast<Component*>(object)) go = c->GetGameObject();
  }
  if (go) World::Current()->DontDestroyOnLoad(go);
}

}  // namespace engine
