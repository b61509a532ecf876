#pragma once
// engine::Event<Args...>: the multicast delegate of the component model.
//  - handlers run in subscription order;
//  - a raise iterates a snapshot, so handlers may add or remove handlers while
//    it runs (a handler removed during a raise still runs in that raise);
//  - Add(object, &Class::Method) / Remove(object, &Class::Method) match by
//    identity; Remove takes the most recent matching subscription;
//  - Add(callable) returns a token for Remove(token);
//  - a raise with no handler does nothing.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

namespace engine {

using EventToken = std::uint64_t;

template <class... Args>
class Event {
 public:
  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  template <class F>
  EventToken Add(F&& callable) {
    Handler h;
    h.token = ++_nextToken;
    h.fn = std::function<void(Args...)>(std::forward<F>(callable));
    Append(std::move(h));
    return _nextToken;
  }

  template <class C, class M>
  EventToken Add(C* object, M method) {
    Handler h;
    h.token = ++_nextToken;
    h.identity = Identity::Of(object, method);
    h.fn = [object, method](Args... args) { (object->*method)(args...); };
    Append(std::move(h));
    return _nextToken;
  }

  // Removes the most recent subscription of object's method; false if none.
  template <class C, class M>
  bool Remove(C* object, M method) {
    Identity id = Identity::Of(object, method);
    return RemoveWhere([&](const Handler& h) { return h.identity == id; });
  }

  bool Remove(EventToken token) {
    if (token == 0) return false;
    return RemoveWhere([&](const Handler& h) { return h.token == token; });
  }

  void Raise(Args... args) const {
    // Snapshot: the list is copy-on-write, so holding this pointer keeps the
    // raise's view fixed whatever the handlers do.
    auto snapshot = _handlers;
    if (!snapshot) return;
    for (const auto& h : *snapshot) h.fn(args...);
  }
  void operator()(Args... args) const { Raise(std::forward<Args>(args)...); }

  bool HasListeners() const { return _handlers && !_handlers->empty(); }
  std::size_t Count() const { return _handlers ? _handlers->size() : 0; }
  void Clear() { _handlers.reset(); }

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
    std::function<void(Args...)> fn;
  };
  using List = std::vector<Handler>;

  void Append(Handler h) {
    auto next = _handlers ? std::make_shared<List>(*_handlers) : std::make_shared<List>();
    next->push_back(std::move(h));
    _handlers = std::move(next);
  }

  template <class Pred>
  bool RemoveWhere(Pred pred) {
    if (!_handlers) return false;
    for (std::size_t i = _handlers->size(); i-- > 0;) {
      if (pred((*_handlers)[i])) {
        auto next = std::make_shared<List>(*_handlers);
        next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
        _handlers = std::move(next);
        return true;
      }
    }
    return false;
  }

  std::shared_ptr<const List> _handlers;
  EventToken _nextToken = 0;
};

}  // namespace engine
