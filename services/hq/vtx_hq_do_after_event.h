#pragma once
// DoAfterEvent: the "run once it is ready" of the HQ client, whose readiness
// is announced by an event: the action is one handler of that event, taken
// off again at the first raise that finds it ready. Being a handler, not a
// list of its own, it runs in subscription order among the event's other
// handlers (the remote settings parse HQ's answer before, or after, an
// action just as they were subscribed), and with the raise's arguments.
//
// Callers check their own state first and run the action at once when it is
// already ready; this covers the wait only.
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/event.h"

namespace vtx {

namespace detail {
template <class E, class... Args>
void DoAfterEventOf(E& event, std::function<void(Args...)> action, std::function<bool()> ready) {
  if (!action) return;
  auto token = std::make_shared<engine::EventToken>(0);
  *token = event.Add([&event, token, action = std::move(action), ready = std::move(ready)](Args... args) {
    if (ready && !ready()) return;
    // A raise holds its handlers, so this one lives on to run the action.
    event.Remove(*token);
    action(args...);
  });
}
}  // namespace detail

// `ready()` is asked at each raise; an action not yet ready waits for the next.
template <class... Args>
void DoAfterEvent(engine::Event<Args...>& event, std::type_identity_t<std::function<void(Args...)>> action,
                  std::function<bool()> ready = nullptr) {
  detail::DoAfterEventOf<engine::Event<Args...>, Args...>(event, std::move(action), std::move(ready));
}
// The same for an event only its owner raises (a static event among them).
template <class Owner, class... Args>
void DoAfterEvent(engine::OwnedEvent<Owner, Args...>& event,
                  std::type_identity_t<std::function<void(Args...)>> action, std::function<bool()> ready = nullptr) {
  detail::DoAfterEventOf<engine::OwnedEvent<Owner, Args...>, Args...>(event, std::move(action), std::move(ready));
}

}  // namespace vtx
