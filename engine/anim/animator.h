#pragma once
// Animator: the animation controller of a model. It plays one state (a clip
// with a speed, looping or held at its end) on the bones under its object,
// moves between states by transitions on integer parameters, triggers and
// the played time, cross-fading the two clips over the transition's
// duration, raises animation events at clip times, and then lays its rig
// layers over the result. It evaluates in LateUpdate (after this frame's
// tweens, so rig weights set this frame count), or through Evaluate(dt).
//
// Bones are found by name under the animator's object when it first
// evaluates; a clip naming a bone that is not there is one error and the rest
// plays. Bones that no clip of the state animates keep their rest pose (the
// pose they had when bound), so cross-fades and rig layers never accumulate.
//
// Scene data:
//   {"type": "Animator",
//    "states": [{"name": "Idle", "clip": "Models/Character#idle"},
//               {"name": "Run", "clip": "Models/Character#run", "speed": 1.2}],
//    "parameters": {"State": 0}, "triggers": ["Dig"],
//    "transitions": [{"from": "Idle", "to": "Run", "parameter": "State", "value": 1, "duration": 0.2},
//                    {"from": "Any", "to": "Dig", "trigger": "Dig", "duration": 0.1},
//                    {"from": "Dig", "to": "Idle", "exitTime": 1, "duration": 0.2}],
//    "events": [{"state": "Run", "time": 0.3, "name": "Step", "target": "#runner", "method": "OnStep"}],
//    "rigLayers": ["#idlePose", "#minePose", "#throwPose"]}
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/rig_layer.h"
#include "engine/assets/data_event.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"

namespace engine {

class Animator : public Behaviour {
 public:
  struct State {
    std::string name;
    std::shared_ptr<AnimationClip> clip;
    float speed = 1;
    bool loop = true;
    template <class T>
    static void Reflect(T& t) {
      t.Field("name", &State::name);
      t.Field("clip", &State::clip);
      t.Field("speed", &State::speed);
      t.Field("loop", &State::loop);
    }
  };
  enum class Condition { Equals, NotEqual, Greater, Less };
  struct Transition {
    std::string from;  // a state's name, or "Any" (never to the state itself)
    std::string to;
    std::string parameter;  // empty: no parameter condition
    Condition condition = Condition::Equals;
    int value = 0;
    std::string trigger;     // empty: none; else it must be set, and the transition consumes it
    float exitTime = -1;     // >= 0: only once the state has played this many clip lengths
    float duration = 0.25f;  // cross-fade, seconds; 0 switches at once
    template <class T>
    static void Reflect(T& t) {
      t.Field("from", &Transition::from);
      t.Field("to", &Transition::to);
      t.Field("parameter", &Transition::parameter);
      t.Field("condition", &Transition::condition);
      t.Field("value", &Transition::value);
      t.Field("trigger", &Transition::trigger);
      t.Field("exitTime", &Transition::exitTime);
      t.Field("duration", &Transition::duration);
    }
  };
  // At `time` seconds into the state's clip (each loop), raises
  // AnimationEvent(name) and calls the target's registered method, if named.
  struct EventBinding {
    std::string state;
    float time = 0;
    std::string name;
    Ptr<GameObject> target;
    std::string method;
    template <class T>
    static void Reflect(T& t) {
      t.Field("state", &EventBinding::state);
      t.Field("time", &EventBinding::time);
      t.Field("name", &EventBinding::name);
      t.Field("target", &EventBinding::target);
      t.Field("method", &EventBinding::method);
    }
  };

  // Parameters. An unknown name is one error per name (and is ignored).
  void SetInteger(const std::string& name, int value);
  int GetInteger(const std::string& name) const;
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool IsTriggerSet(const std::string& name) const { return _setTriggers.count(name) > 0; }

  // Starts a state at once, or fades into it over `duration` seconds.
  void Play(const std::string& state);
  void CrossFade(const std::string& state, float duration);

  const std::string& CurrentStateName() const;
  // The state being faded into; empty when no fade runs.
  const std::string& NextStateName() const;
  bool IsInTransition() const { return _next >= 0; }
  // The weight of the state faded into, 0..1 (0 when no fade runs).
  float TransitionWeight() const;
  // Seconds played in the current state (not wrapped).
  float StateTime() const { return _time; }

  // Advances by `deltaTime` seconds and poses the bones.
  void Evaluate(float deltaTime);
  // Finds the bones again (after the hierarchy under the animator changed).
  void Rebind() { _bound = false; }

  std::vector<State>& States() { return _states; }
  std::vector<Transition>& Transitions() { return _transitions; }
  std::vector<EventBinding>& Events() { return _events; }
  std::vector<Ptr<RigLayer>>& RigLayers() { return _rigLayers; }
  void DeclareInteger(const std::string& name, int value) { _parameters[name] = value; }
  void DeclareTrigger(const std::string& name) { _triggers.push_back(name); }

  // Raised with an event's name when the played time passes it.
  OwnedEvent<Animator, const std::string&> AnimationEvent;

  template <class T>
  static void Reflect(T& t) {
    t.Field("states", &Animator::_states);
    t.Field("defaultState", &Animator::_defaultState);
    t.Field("parameters", &Animator::_parameters);
    t.Field("triggers", &Animator::_triggers);
    t.Field("transitions", &Animator::_transitions);
    t.Field("events", &Animator::_events);
    t.Field("rigLayers", &Animator::_rigLayers);
  }

 protected:
  void LateUpdate() override;

 private:
  struct BoneRest {
    Ptr<Transform> bone;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
  };
  // For each state, for each of its clip's channels: the rest index of its bone (-1: none).
  struct StateBinding {
    std::vector<int> channelBones;
  };
  void Bind();
  int FindState(const std::string& name) const;
  void Enter(int state, float fade);
  bool ConditionsHold(const Transition& t) const;
  void CheckTransitions();
  void RaiseEvents(int state, float from, float to);
  void SamplePose(int state, float time, std::vector<Vector3>& pos, std::vector<Quaternion>& rot,
                  std::vector<Vector3>& scale) const;
  void ReportOnce(const std::string& key, const std::string& message);

  std::vector<State> _states;
  std::string _defaultState;
  std::map<std::string, int> _parameters;
  std::vector<std::string> _triggers;
  std::vector<Transition> _transitions;
  std::vector<EventBinding> _events;
  std::vector<Ptr<RigLayer>> _rigLayers;

  bool _bound = false;
  std::vector<BoneRest> _rest;
  std::vector<StateBinding> _bindings;
  std::vector<std::unique_ptr<DataEvent<>>> _eventCalls;  // one per entry of _events
  std::set<std::string> _setTriggers;
  std::set<std::string> _reported;
  int _current = -1;
  float _time = 0;
  int _next = -1;
  float _nextTime = 0;
  float _fade = 0, _fadeElapsed = 0;
  bool _freshCurrent = false, _freshNext = false;
  // Scratch poses of the current and next state.
  std::vector<Vector3> _posA, _posB, _scaleA, _scaleB;
  std::vector<Quaternion> _rotA, _rotB;
};

}  // namespace engine
