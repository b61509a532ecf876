#pragma once
// Object: the base of everything that lives in the world (game objects and
// their components), and Ptr<T>, the non-owning handle that reads as null once
// its object has been destroyed.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace engine {

class World;
class GameObject;

struct ObjectLife {
  bool alive = true;
};

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  std::uint64_t InstanceId() const { return _id; }
  // False once the object has been destroyed (Destroy takes effect at the end
  // of the frame).
  bool IsAlive() const { return _life->alive; }
  const std::shared_ptr<ObjectLife>& Life() const { return _life; }

  // Deferred to the end of the frame: destroys a game object with its
  // children, or removes one component.
  static void Destroy(Object* object);
  static void DestroyImmediate(Object* object);
  static void DontDestroyOnLoad(Object* object);

 protected:
  Object();

 private:
  friend class World;
  void MarkDestroyed() { _life->alive = false; }
  std::shared_ptr<ObjectLife> _life;
  std::uint64_t _id;
};

template <class T>
class Ptr {
 public:
  Ptr() = default;
  Ptr(std::nullptr_t) {}
  Ptr(T* object) : _object(object), _life(object ? object->Life() : nullptr) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ptr(const Ptr<U>& other) : Ptr(static_cast<T*>(other.Get())) {}

  T* Get() const { return (_life && _life->alive) ? _object : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  operator T*() const { return Get(); }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  bool operator==(const Ptr& o) const { return Get() == o.Get(); }
  bool operator==(const T* o) const { return Get() == o; }
  void Reset() { _object = nullptr; _life.reset(); }

 private:
  T* _object = nullptr;
  std::shared_ptr<const ObjectLife> _life;
};

}  // namespace engine
