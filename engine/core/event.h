#pragma once
// engine::Event<Args...>: the multicast delegate of the component model.
//  - handlers run in subscription order;
//  - a raise runs the handlers there were when it began: one added during it
//    runs from the next raise, one removed during it (by an earlier handler)
//    does not run later in it;
//  - a handler bound to an engine object (Add(object, &Class::Method) with a
//    Class derived from engine::Object) never runs once that object has been
//    destroyed, even if nobody removed it;
//  - Add(object, &Class::Method) / Remove(object, &Class::Method) match by
//    identity; Remove takes the most recent matching subscription;
//    RemoveAll(object) removes every handler bound to the object;
//  - Add(callable) returns a token for Remove(token);
//  - Subscribe(...) adds like Add and returns a Subscription, which removes
//    the handler when it is destroyed: a member of the subscriber ties the
//    handler to the subscriber's life;
//  - a raise with no handler does nothing.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace engine {

using EventToken = std::uint64_t;

namespace detail {
struct EventCore {
  virtual ~EventCore() = default;
  virtual bool RemoveToken(EventToken token) = 0;
};
}  // namespace detail

// One handler of one event, owned: destroying (or resetting, or assigning
// over) a subscription removes its handler. It outlives its event safely.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<detail::EventCore> event, EventToken token)
      : _event(std::move(event)), _token(token) {}
  Subscription(Subscription&& o) noexcept : _event(std::move(o._event)), _token(std::exchange(o._token, 0)) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      Reset();
      _event = std::move(o._event);
      _token = std::exchange(o._token, 0);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Reset(); }

  // Removes the handler now (nothing if it is gone already).
  void Reset() {
    if (_token == 0) return;
    if (auto event = _event.lock()) event->RemoveToken(_token);
    _event.reset();
    _token = 0;
  }
  // True while it holds a handler of an event that still exists.
  explicit operator bool() const { return _token != 0 && !_event.expired(); }

 private:
  std::weak_ptr<detail::EventCore> _event;
  EventToken _token = 0;
};

template <class... Args>
class Event {
 public:
  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  template <class F>
  EventToken Add(F&& callable) {
    Handler h;
    h.fn = std::function<void(Args...)>(std::forward<F>(callable));
    return Append(std::move(h));
  }

  template <class C, class M>
  EventToken Add(C* object, M method) {
    Handler h;
    h.identity = Identity::Of(object, method);
    if constexpr (std::is_base_of_v<Object, std::remove_cv_t<C>>) {
      // A component not yet attached has no handle yet: it cannot be guarded.
      if (object && object->Handle().world != 0) {
        h.guard = object->Handle();
        h.guarded = true;
      }
    }
    h.fn = [object, method](Args... args) { (object->*method)(args...); };
    return Append(std::move(h));
  }

  template <class F>
  Subscription Subscribe(F&& callable) {
    EventToken token = Add(std::forward<F>(callable));
    return Subscription(_state, token);
  }
  template <class C, class M>
  Subscription Subscribe(C* object, M method) {
    EventToken token = Add(object, method);
    return Subscription(_state, token);
  }

  // Removes the most recent subscription of object's method; false if none.
  template <class C, class M>
  bool Remove(C* object, M method) {
    Identity id = Identity::Of(object, method);
    return RemoveWhere([&](const Handler& h) { return h.identity == id; }, false);
  }

  bool Remove(EventToken token) {
    if (token == 0) return false;
    return RemoveWhere([&](const Handler& h) { return h.token == token; }, false);
  }

  // Removes every handler bound to `owner` (by Add(owner, &Class::Method));
  // returns how many went.
  template <class C>
  std::size_t RemoveAll(const C* owner) {
    if (!owner) return 0;
    const void* key = static_cast<const void*>(owner);
    return RemoveWhere([&](const Handler& h) { return h.identity.object == key; }, true);
  }

  void Raise(Args... args) const {
    // Snapshot: holding this pointer keeps the raise's view fixed whatever
    // the handlers do, as a change to a list that a raise holds goes to a
    // copy; the handlers themselves are shared, so one removed meanwhile is
    // seen as removed. The state is held too: a handler may destroy the
    // event's owner.
    std::shared_ptr<State> state = _state;
    std::shared_ptr<const List> snapshot = state ? state->handlers : nullptr;
    if (!snapshot) return;
    bool stale = false;
    for (const auto& h : *snapshot) {
      if (h->removed) continue;
      if (h->guarded && h->guard.Resolve() == nullptr) {
        stale = true;
        continue;
      }
      h->fn(args...);
    }
    // Handlers of destroyed objects that nobody removed go now.
    if (stale) RemoveFrom(*state, [](const Handler& h) { return h.guarded && h.guard.Resolve() == nullptr; }, true);
  }
  void operator()(Args... args) const { Raise(std::forward<Args>(args)...); }

  bool HasListeners() const { return Count() != 0; }
  std::size_t Count() const { return _state && _state->handlers ? _state->handlers->size() : 0; }
  void Clear() {
    if (!_state || !_state->handlers) return;
    for (const auto& h : *_state->handlers) h->removed = true;
    _state->handlers.reset();
  }

 private:
  struct Identity {
    const void* object = nullptr;
    const std::type_info* type = nullptr;
    unsigned char method[32] = {};
    template <class C, class M>
    static Identity Of(C* obj, M m) {
      static_assert(sizeof(M) <= sizeof(method), "member pointer too large");
      Identity id;
      id.object = static_cast<const void*>(obj);
      id.type = &typeid(M);
      std::memcpy(id.method, &m, sizeof(M));
      return id;
    }
    bool operator==(const Identity& o) const {
      return object == o.object && type != nullptr && o.type != nullptr && *type == *o.type &&
             std::memcmp(method, o.method, sizeof(method)) == 0;
    }
  };
  struct Handler {
    EventToken token = 0;
    Identity identity;
    ObjectHandle guard;
    bool guarded = false;
    bool removed = false;
    std::function<void(Args...)> fn;
  };
  using List = std::vector<std::shared_ptr<Handler>>;

  struct State : detail::EventCore {
    std::shared_ptr<List> handlers;
    EventToken nextToken = 0;
    bool RemoveToken(EventToken token) override {
      return Event::RemoveFrom(*this, [&](const Handler& h) { return h.token == token; }, false) != 0;
    }
  };

  // The list to change: changed in place unless a raise is reading it (it
  // holds a second reference), in which case the change goes to a copy. So a
  // subscription costs no copy of the list outside a raise, and at most one
  // per raise inside it.
  static List& Writable(State& state) {
    if (!state.handlers)
      state.handlers = std::make_shared<List>();
    else if (state.handlers.use_count() > 1)
      state.handlers = std::make_shared<List>(*state.handlers);
    return *state.handlers;
  }

  EventToken Append(Handler h) {
    if (!_state) _state = std::make_shared<State>();
    h.token = ++_state->nextToken;
    Writable(*_state).push_back(std::make_shared<Handler>(std::move(h)));
    return _state->nextToken;
  }

  // Removes the most recent match (or, with `all`, every match).
  template <class Pred>
  static std::size_t RemoveFrom(State& state, Pred pred, bool all) {
    if (!state.handlers) return 0;
    std::size_t removed = 0;
    for (std::size_t i = state.handlers->size(); i-- > 0;) {
      if (!pred(*(*state.handlers)[i])) continue;
      // A copy keeps the indices: the next match is still below i.
      List& list = Writable(state);
      list[i]->removed = true;
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      ++removed;
      if (!all) break;
    }
    return removed;
  }
  template <class Pred>
  std::size_t RemoveWhere(Pred pred, bool all) {
    return _state ? RemoveFrom(*_state, pred, all) : 0;
  }

  std::shared_ptr<State> _state;
};

// An event that only its owner raises: everyone else sees the subscribing
// face (Add, Subscribe, Remove, RemoveAll, HasListeners, Count), the owner
// (a friend) raises and clears it. A class declares it as a public member:
//   engine::OwnedEvent<GameController, int> LevelStarted;
template <class Owner, class... Args>
class OwnedEvent {
 public:
  OwnedEvent() = default;
  OwnedEvent(const OwnedEvent&) = delete;
  OwnedEvent& operator=(const OwnedEvent&) = delete;

  template <class F>
  EventToken Add(F&& callable) {
    return _event.Add(std::forward<F>(callable));
  }
  template <class C, class M>
  EventToken Add(C* object, M method) {
    return _event.Add(object, method);
  }
  template <class F>
  Subscription Subscribe(F&& callable) {
    return _event.Subscribe(std::forward<F>(callable));
  }
  template <class C, class M>
  Subscription Subscribe(C* object, M method) {
    return _event.Subscribe(object, method);
  }
  template <class C, class M>
  bool Remove(C* object, M method) {
    return _event.Remove(object, method);
  }
  bool Remove(EventToken token) { return _event.Remove(token); }
  template <class C>
  std::size_t RemoveAll(const C* owner) {
    return _event.RemoveAll(owner);
  }
  bool HasListeners() const { return _event.HasListeners(); }
  std::size_t Count() const { return _event.Count(); }

 protected:
  void Clear() { _event.Clear(); }

 private:
  friend Owner;
  // Tests that stand in for an owner raise through this (tests/support).
  friend struct EventTestAccess;
  void Raise(Args... args) const { _event.Raise(std::forward<Args>(args)...); }
  void operator()(Args... args) const { _event.Raise(std::forward<Args>(args)...); }

  Event<Args...> _event;
};

namespace detail {
struct ClearableEvent {
  virtual void ClearHandlers() = 0;

 protected:
  ~ClearableEvent() = default;
};
void RegisterStaticEvent(ClearableEvent* event);
void UnregisterStaticEvent(ClearableEvent* event);
}  // namespace detail

// An OwnedEvent with static storage (a static member of its owner). Each
// one registers itself, so that one call clears the handlers of all of
// them (StaticEvents::ClearAll, what a test fixture calls between tests):
// no list kept by hand can miss one.
template <class Owner, class... Args>
class StaticEvent final : public OwnedEvent<Owner, Args...>, private detail::ClearableEvent {
 public:
  StaticEvent() { detail::RegisterStaticEvent(this); }
  ~StaticEvent() { detail::UnregisterStaticEvent(this); }

 private:
  void ClearHandlers() override { this->Clear(); }
};

struct StaticEvents {
  // Removes every handler of every static event of the process.
  static void ClearAll();
  static std::size_t Count();
};

}  // namespace engine
