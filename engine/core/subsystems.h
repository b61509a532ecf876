#pragma once
// Subsystems: one object of each type, made on first use and destroyed with
// the set, in reverse order of creation (a subsystem made while another one
// was being built goes before it). A World holds one for its tween, UI and
// physics state; the framework's context holds one for the state of its
// services. Types are told apart by type, never by name.
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
// One address per type, the same in every translation unit.
template <class T>
inline constexpr char kSubsystemKey = 0;
}  // namespace detail

class Subsystems {
 public:
  Subsystems() = default;
  Subsystems(const Subsystems&) = delete;
  Subsystems& operator=(const Subsystems&) = delete;
  ~Subsystems() { Clear(); }

  // The T of this set, made from `args` the first time it is asked for.
  template <class T, class... A>
  T& Get(A&&... args) {
    if (T* found = Find<T>()) return *found;
    // Made before it is recorded: a subsystem whose constructor asks for
    // another one is destroyed before it, as it was created after it.
    auto made = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *made;
    _entries.push_back(Entry{&detail::kSubsystemKey<T>, Owned(made.release(), [](void* p) { delete static_cast<T*>(p); })});
    return ref;
  }

  // The T of this set, or null if none was made (or the set was cleared).
  template <class T>
  T* Find() const {
    for (const Entry& e : _entries)
      if (e.key == &detail::kSubsystemKey<T>) return static_cast<T*>(e.object.get());
    return nullptr;
  }

  // Destroys every subsystem, the newest first. One made while this runs
  // (a destructor asking for a subsystem) goes too.
  void Clear() {
    while (!_entries.empty()) {
      Owned last = std::move(_entries.back().object);
      _entries.pop_back();
      last.reset();
    }
  }

  std::size_t Count() const { return _entries.size(); }

 private:
  using Owned = std::unique_ptr<void, void (*)(void*)>;
  struct Entry {
    const void* key;
    Owned object;
  };
  std::vector<Entry> _entries;
};

}  // namespace engine
