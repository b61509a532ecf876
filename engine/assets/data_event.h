#pragma once
// DataEvent<Args...>: an event that scene data can wire, the way an editor
// wires a button's click to a method. It holds persistent calls (a target
// component and one of its registered methods, read from data) and runtime
// listeners added by code. Invoke runs the persistent calls in order, then
// the listeners.
//
// Data: "onClick": [{"target": "#runner", "method": "OnEndReached"},
//                   {"target": "#panel", "method": "SetVisible", "arg": false}]
// A method with no parameters may be bound to an event of any arguments; a
// method of one parameter takes "arg" as a constant; otherwise the method's
// parameters must be the event's.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/type_info.h"
#include "engine/core/event.h"

namespace engine {

// The registered method `name` on the target: on the component itself, or,
// when the target is a game object, on the first of its components that has
// it. Null when there is none.
const MethodDesc* FindBindableMethod(Object* target, const std::string& name, Component*& component);

template <class... Args>
class DataEvent {
 public:
  struct Call {
    Ptr<Component> target;
    std::string method;
    Json arg;  // null: the call passes the event's own arguments (if any)
    std::function<void(Component*, Args...)> fn;
  };

  DataEvent() = default;
  DataEvent(const DataEvent&) = delete;
  DataEvent& operator=(const DataEvent&) = delete;

  void Invoke(Args... args) const {
    // A call may rewire this event; run the list as it was.
    auto calls = _calls;
    for (const auto& c : calls)
      if (Component* target = c.target.Get()) c.fn(target, args...);
    _listeners.Raise(args...);
  }

  template <class F>
  EventToken AddListener(F&& callable) { return _listeners.Add(std::forward<F>(callable)); }
  template <class C, class M>
  EventToken AddListener(C* object, M method) { return _listeners.Add(object, method); }
  bool RemoveListener(EventToken token) { return _listeners.Remove(token); }
  template <class C, class M>
  bool RemoveListener(C* object, M method) { return _listeners.Remove(object, method); }
  // Runtime listeners only; the calls wired by data stay.
  void RemoveAllListeners() { _listeners.Clear(); }
  bool HasListeners() const { return !_calls.empty() || _listeners.HasListeners(); }

  const std::vector<Call>& PersistentCalls() const { return _calls; }
  std::size_t PersistentCallCount() const { return _calls.size(); }
  void SetPersistentCalls(std::vector<Call> calls) { _calls = std::move(calls); }
  void ClearPersistentCalls() { _calls.clear(); }

  // Binds the named registered method of `target` (a component or a game
  // object), as data would. On failure the error text is set and nothing is
  // bound.
  bool AddPersistentCall(Object* target, const std::string& method, std::string* error = nullptr,
                         const Json& arg = nullptr) {
    ReadContext ctx("code", "");
    Call call;
    std::string why;
    if (!MakeCall(target, method, arg, ctx, call, why)) {
      if (error) *error = why;
      return false;
    }
    _calls.push_back(std::move(call));
    return true;
  }

  // Used by the data reader: builds one call, or says why it cannot.
  static bool MakeCall(Object* target, const std::string& method, const Json& arg, ReadContext& ctx, Call& out,
                       std::string& why) {
    Component* component = nullptr;
    const MethodDesc* m = target ? FindBindableMethod(target, method, component) : nullptr;
    if (!m) {
      why = "no bindable method '" + method + "' on the target";
      return false;
    }
    out.target = component;
    out.method = method;
    out.arg = arg;
    if (!arg.is_null()) {
      if (!m->bindConstant) {
        why = "method '" + method + "' takes no single argument for \"arg\"";
        return false;
      }
      std::function<void(Component*)> bound;
      ReadContext::Scope scope(ctx, "arg");
      if (!m->bindConstant(arg, ctx, bound)) {
        why.clear();  // the reader reported it
        return false;
      }
      out.fn = [bound](Component* c, Args...) { bound(c); };
      return true;
    }
    if (m->arity == 0) {
      auto inv = std::static_pointer_cast<std::function<void(Component*)>>(m->invoker);
      out.fn = [inv](Component* c, Args...) { (*inv)(c); };
      return true;
    }
    using Fn = std::function<void(Component*, std::remove_cvref_t<Args>...)>;
    if (m->signature != std::type_index(typeid(Fn))) {
      why = "method '" + method + "' takes other arguments than the event";
      return false;
    }
    auto inv = std::static_pointer_cast<Fn>(m->invoker);
    out.fn = [inv](Component* c, Args... args) { (*inv)(c, args...); };
    return true;
  }

 private:
  std::vector<Call> _calls;
  Event<Args...> _listeners;
};

template <class... Args>
struct FieldCodec<DataEvent<Args...>> {
  using E = DataEvent<Args...>;
  static bool Read(E& out, const Json& j, ReadContext& ctx) {
    if (!j.is_array()) return ctx.Error("expected a list of calls"), false;
    std::vector<typename E::Call> calls;
    for (std::size_t i = 0; i < j.size(); ++i) {
      ReadContext::Scope scope(ctx, i);
      const Json& entry = j[i];
      if (!entry.is_object() || !entry.contains("target") || !entry.contains("method") ||
          !entry["method"].is_string())
        return ctx.Error("expected {\"target\": \"#id\", \"method\": \"Name\"}"), false;
      for (auto it = entry.begin(); it != entry.end(); ++it)
        if (it.key() != "target" && it.key() != "method" && it.key() != "arg")
          return ctx.Error("unknown key '" + it.key() + "' in a call"), false;
      Object* target = nullptr;
      {
        ReadContext::Scope t(ctx, "target");
        if (!ctx.Resolve(entry["target"], target)) return false;
      }
      if (!target) continue;  // its object failed to load: reported already
      typename E::Call call;
      std::string why;
      const Json arg = entry.contains("arg") ? entry["arg"] : Json(nullptr);
      if (!E::MakeCall(target, entry["method"].get<std::string>(), arg, ctx, call, why)) {
        if (!why.empty()) {
          ReadContext::Scope m(ctx, "method");
          ctx.Error(why);
        }
        return false;
      }
      calls.push_back(std::move(call));
    }
    out.SetPersistentCalls(std::move(calls));
    return true;
  }
  static Json Write(const E& e, WriteContext& w) {
    Json out = Json::array();
    for (const auto& c : e.PersistentCalls()) {
      Json call = {{"target", w.Ref(c.target.Get())}, {"method", c.method}};
      if (!c.arg.is_null()) call["arg"] = c.arg;
      out.push_back(std::move(call));
    }
    return out;
  }
};

}  // namespace engine
