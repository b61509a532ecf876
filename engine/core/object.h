#pragma once
// Object: the base of everything that lives in the world (game objects and
// their components), and Ptr<T>, the non-owning handle that reads as null once
// its object has been destroyed.
//
// Every object a world holds has a slot in that world's object table; a
// handle is (world, slot, generation). Destroying an object bumps its slot's
// generation, and a world that goes takes its table along, so a stale handle
// never resolves. Copying a handle copies three integers and a pointer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace engine {

class World;
class GameObject;
class Object;

// Where an object lives: its world's serial (0: in no world yet), its slot in
// that world's table and the slot's generation when it was given out.
struct ObjectHandle {
  std::uint32_t world = 0;
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;

  // The object, or null once it (or its world) has been destroyed.
  Object* Resolve() const;
  bool operator==(const ObjectHandle&) const = default;
};

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  std::uint64_t InstanceId() const { return _id; }
  // False once the object has been destroyed (Destroy takes effect at the end
  // of the frame).
  bool IsAlive() const { return _alive; }
  // A game object has one from its creation, a component once it is attached.
  const ObjectHandle& Handle() const { return _handle; }
  // The world the object lives in (null for a component not yet attached, or
  // once the object is destroyed).
  World* GetWorld() const;

  // Each acts on the object's own world. Destroy is deferred to the end of
  // the frame: it destroys a game object with its children, or removes one
  // component.
  static void Destroy(Object* object);
  static void DestroyImmediate(Object* object);
  static void DontDestroyOnLoad(Object* object);

 protected:
  Object();

 private:
  friend class World;
  void MarkDestroyed();
  bool _alive = true;
  ObjectHandle _handle;
  std::uint64_t _id;
};

// A handle to an engine object. Access is explicit (Get, ->, *, a test in an
// `if`); a handle whose object was destroyed reads as null, and so does one
// made from a component before it is attached to its game object.
template <class T>
class Ptr {
 public:
  Ptr() = default;
  Ptr(std::nullptr_t) {}
  Ptr(T* object) : _object(object) {
    if (object) _handle = object->Handle();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ptr(const Ptr<U>& other) : _object(other._object), _handle(other._handle) {}

  T* Get() const { return (_object && _handle.Resolve()) ? _object : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  template <class U>
  bool operator==(const Ptr<U>& o) const {
    return Get() == o.Get();
  }
  bool operator==(const T* o) const { return Get() == o; }
  void Reset() { *this = Ptr(); }
  const ObjectHandle& Handle() const { return _handle; }

 private:
  template <class U>
  friend class Ptr;
  T* _object = nullptr;
  ObjectHandle _handle;
};

}  // namespace engine
