/*
 * Plays clips on a bone hierarchy through a small state machine. Bind resolves bone names to slots
 * in _rest, and bindings, sampled poses and the final write all share those slot numbers. Evaluate
 * then runs in a fixed order: pick a transition, advance the clocks and raise events, sample one
 * or two poses from the rest pose, blend them, write the bones and apply the rig layers. _current
 * and _next are indices into _states, with -1 for none. States added after binding need a Rebind,
 * because SamplePose looks up _bindings by state index.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"

namespace engine {

namespace {

// The name getters return references, so the empty answer needs an object that outlives the call.
const std::string kNone;

// Depth first, starting with the root itself. When several objects share a name, the first one met
// is taken.
Transform* FindByName(Transform* root, const std::string& name) {
  if (root->GetGameObject()->Name() == name) return root;
  for (Transform* child : root->Children())
    if (Transform* t = FindByName(child, name)) return t;
  return nullptr;
}

// A clip's time within its length: wrapped when it loops, held at the end
// when it does not.
float ClipTime(const Animator::State& s, float time) {
  float length = s.clip ? s.clip->Length() : 0;
  if (length <= 0) return 0;
  if (!s.loop) return std::min(time, length);
  // fmod keeps the sign of the time, so backward play needs the shift: with length 2, time 5 gives
  // 1 and time -0.5 gives 1.5.
  float t = std::fmod(time, length);
  return t < 0 ? t + length : t;
}

}  // namespace

// Keys carry a prefix per kind of problem, so a parameter and a state of the same name are
// reported separately. Rebinding does not clear the set, so a known problem stays quiet.
void Animator::ReportOnce(const std::string& key, const std::string& message) {
  if (_reported.insert(key).second) Debug::LogError(message);
}

void Animator::SetInteger(const std::string& name, int value) {
  auto it = _parameters.find(name);
  if (it == _parameters.end()) {
    ReportOnce("p:" + name, "Animator on '" + GetGameObject()->Name() + "': no integer parameter '" + name + "'");
    return;
  }
  it->second = value;
}

int Animator::GetInteger(const std::string& name) const {
  auto it = _parameters.find(name);
  return it == _parameters.end() ? 0 : it->second;
}

// A trigger stays set until a transition consumes it or ResetTrigger clears it. Setting it twice
// before then counts once.
void Animator::SetTrigger(const std::string& name) {
  if (std::find(_triggers.begin(), _triggers.end(), name) == _triggers.end()) {
    ReportOnce("t:" + name, "Animator on '" + GetGameObject()->Name() + "': no trigger '" + name + "'");
    return;
  }
  _setTriggers.insert(name);
}

void Animator::ResetTrigger(const std::string& name) { _setTriggers.erase(name); }

int Animator::FindState(const std::string& name) const {
  for (std::size_t i = 0; i < _states.size(); ++i)
    if (_states[i].name == name) return static_cast<int>(i);
  return -1;
}

const std::string& Animator::CurrentStateName() const {
  return _current >= 0 ? _states[static_cast<std::size_t>(_current)].name : kNone;
}

const std::string& Animator::NextStateName() const {
  return _next >= 0 ? _states[static_cast<std::size_t>(_next)].name : kNone;
}

float Animator::TransitionWeight() const {
  if (_next < 0) return 0;
  // A fade of 0.2 seconds with 0.05 elapsed gives 0.25.
  return _fade > 0 ? Mathf::Clamp01(_fadeElapsed / _fade) : 1;
}

void Animator::Play(const std::string& state) { CrossFade(state, 0); }

void Animator::CrossFade(const std::string& state, float duration) {
  // Binding enters the default state, so a CrossFade made before the first evaluation has a state
  // to fade from. Otherwise Enter would switch at once.
  if (!_bound) Bind();
  int s = FindState(state);
  if (s < 0) {
    ReportOnce("s:" + state, "Animator on '" + GetGameObject()->Name() + "': no state '" + state + "'");
    return;
  }
  Enter(s, duration);
}

// With no current state, or no fade time, the switch is immediate and drops any running fade.
// Otherwise _current keeps playing beside _next. A new fade during a running one replaces its
// target and starts again from weight 0.
void Animator::Enter(int state, float fade) {
  if (_current < 0 || fade <= 0) {
    _current = state;
    _time = 0;
    _freshCurrent = true;
    _next = -1;
    return;
  }
  _next = state;
  _nextTime = 0;
  _freshNext = true;
  _fade = fade;
  _fadeElapsed = 0;
}

void Animator::Bind() {
  _bound = true;
  // Bones go back to where they were first found, so a rebind does not take
  // an animated pose for the rest pose.
  std::map<Transform*, BoneRest> previous;
  // Bones destroyed since the last bind are left out here.
  for (const BoneRest& r : _rest)
    if (Transform* b = r.bone.Get()) previous[b] = r;
  _rest.clear();
  std::map<Transform*, int> index;
  // Gives each bone one slot however many channels, states or layers use it, so a bone's
  // translation and rotation channels write to the same slot.
  auto restOf = [&](Transform* bone) {
    auto it = index.find(bone);
    if (it != index.end()) return it->second;
    auto prev = previous.find(bone);
    BoneRest r = prev != previous.end()
                     ? prev->second
                     : BoneRest{Ptr<Transform>(bone), bone->LocalPosition(), bone->LocalRotation(), bone->LocalScale()};
    _rest.push_back(r);
    int i = static_cast<int>(_rest.size()) - 1;
    index[bone] = i;
    return i;
  };
  Transform* root = GetTransform();
  _bindings.assign(_states.size(), {});
  for (std::size_t s = 0; s < _states.size(); ++s) {
    const State& state = _states[s];
    if (!state.clip) continue;
    for (const AnimationClip::Channel& c : state.clip->Channels()) {
      Transform* bone = FindByName(root, c.bone);
      if (!bone) {
        ReportOnce("b:" + state.clip->Name() + "/" + c.bone,
                   state.clip->Source() + ": animation '" + state.clip->Name() + "' names bone '" + c.bone +
                       "', which is not under '" + GetGameObject()->Name() + "'");
        // The placeholder keeps channelBones parallel to the clip's channels; SamplePose skips it.
        _bindings[s].channelBones.push_back(-1);
        continue;
      }
      _bindings[s].channelBones.push_back(restOf(bone));
    }
  }
  for (const Ptr<RigLayer>& layer : _rigLayers) {
    RigLayer* l = layer.Get();
    if (!l) continue;
    for (const std::string& name : l->BindNames(root))
      ReportOnce("r:" + name, "Animator on '" + GetGameObject()->Name() + "': rig layer '" +
                                  l->GetGameObject()->Name() + "' names bone '" + name + "', which is not under it");
    // Bones touched only by rig layers get a slot too. Evaluate then returns them to rest before
    // the layers apply, so the layers' changes do not pile up from frame to frame.
    for (const RigLayer::BonePose& p : l->Bones())
      if (Transform* b = p.bone.Get()) restOf(b);
  }

  _eventCalls.clear();
  for (const EventBinding& e : _events) {
    auto call = std::make_unique<DataEvent<>>();
    if (GameObject* target = e.target.Get(); target && !e.method.empty()) {
      std::string why;
      if (!call->AddPersistentCall(target, e.method, &why))
        ReportOnce("e:" + e.state + "/" + e.method, "Animator on '" + GetGameObject()->Name() + "': event '" + e.name +
                                                        "' of state '" + e.state + "': " + why);
    }
    // Added even when there is no target or the method was refused, because RaiseEvents uses one
    // index for _events and _eventCalls.
    _eventCalls.push_back(std::move(call));
  }
  // A rebind during play keeps the current state and its time. Only an animator without a state
  // enters the default, or the first state if no default is named or found.
  if (_current < 0 && !_states.empty()) {
    int s = _defaultState.empty() ? 0 : FindState(_defaultState);
    if (s < 0) {
      ReportOnce("s:" + _defaultState,
                 "Animator on '" + GetGameObject()->Name() + "': no state '" + _defaultState + "' to start in");
      s = 0;
    }
    Enter(s, 0);
  }
}

// All conditions in use must hold together; a transition with none is taken at the first check. An
// undeclared parameter fails the test, whatever the comparison.
bool Animator::ConditionsHold(const Transition& t) const {
  if (!t.parameter.empty()) {
    auto it = _parameters.find(t.parameter);
    if (it == _parameters.end()) return false;
    int v = it->second;
    switch (t.condition) {
      case Condition::Equals:
        if (v != t.value) return false;
        break;
      case Condition::NotEqual:
        if (v == t.value) return false;
        break;
      case Condition::Greater:
        if (v <= t.value) return false;
        break;
      case Condition::Less:
        if (v >= t.value) return false;
        break;
    }
  }
  if (!t.trigger.empty() && !_setTriggers.count(t.trigger)) return false;
  if (t.exitTime >= 0) {
    const State& s = _states[static_cast<std::size_t>(_current)];
    float length = s.clip ? s.clip->Length() : 0;
    float played = length > 0 ? _time * std::fabs(s.speed) / length : 1;
    if (played < t.exitTime) return false;
  }
  return true;
}

void Animator::CheckTransitions() {
  // A running fade finishes before another starts.
  if (_current < 0 || _next >= 0) return;
  const std::string& current = _states[static_cast<std::size_t>(_current)].name;
  // List order is priority: the first transition that holds wins, and at most one starts per
  // evaluation.
  for (const Transition& t : _transitions) {
    bool fromAny = t.from == "Any";
    if (!fromAny && t.from != current) continue;
    int to = FindState(t.to);
    if (to < 0) {
      ReportOnce("s:" + t.to, "Animator on '" + GetGameObject()->Name() + "': a transition goes to state '" + t.to +
                                  "', which does not exist");
      continue;
    }
    // Without this, an "Any" transition whose parameter keeps its value would restart its own
    // target again and again. A transition that names its source may still lead back to it.
    if (fromAny && to == _current) continue;
    if (!ConditionsHold(t)) continue;
    // The trigger is used up only when its transition is taken. One set during a fade waits until
    // the fade ends.
    if (!t.trigger.empty()) _setTriggers.erase(t.trigger);
    Enter(to, t.duration);
    return;
  }
}

void Animator::RaiseEvents(int state, float from, float to) {
  // Time that stands still or runs backward raises nothing, so a state with negative speed has no
  // events.
  if (_events.empty() || to <= from) return;
  const State& s = _states[static_cast<std::size_t>(state)];
  float length = s.clip ? s.clip->Length() : 0;
  for (std::size_t i = 0; i < _events.size(); ++i) {
    const EventBinding& e = _events[i];
    if (e.state != s.name) continue;
    // Every pass of the event's time in (from, to], loop by loop (a long
    // frame passes it more than once; at most a few times).
    int fires = 0;
    if (!s.loop || length <= 0) {
      fires = (e.time > from && e.time <= to) ? 1 : 0;
    } else {
      // Times here are not wrapped. With length 1, an event at 0.3 and a step from 0.9 to 2.4, the
      // passes tried are 0.3, 1.3 and 2.3; the last two lie in the step, so it fires twice.
      float first = std::floor(from / length);
      for (float k = first; k * length + e.time <= to && fires < 4; k += 1)
        if (k * length + e.time > from) ++fires;
    }
    for (int f = 0; f < fires; ++f) {
      // Handlers run in the middle of Evaluate, before the pose is sampled, so a Play called from
      // one shows in the same frame. They must not resize the state or event lists, to which this
      // loop holds references.
      AnimationEvent.Raise(e.name);
      if (i < _eventCalls.size()) _eventCalls[i]->Invoke();
    }
  }
}

void Animator::SamplePose(int state, float time, std::vector<Vector3>& pos, std::vector<Quaternion>& rot,
                          std::vector<Vector3>& scale) const {
  pos.resize(_rest.size());
  rot.resize(_rest.size());
  scale.resize(_rest.size());
  // Starting from rest leaves bones without a channel in this state at their rest values; the
  // channels below replace values rather than add to them.
  for (std::size_t i = 0; i < _rest.size(); ++i) {
    pos[i] = _rest[i].position;
    rot[i] = _rest[i].rotation;
    scale[i] = _rest[i].scale;
  }
  if (state < 0) return;
  const State& s = _states[static_cast<std::size_t>(state)];
  if (!s.clip) return;
  float t = ClipTime(s, time);
  const auto& channels = s.clip->Channels();
  const auto& bones = _bindings[static_cast<std::size_t>(state)].channelBones;
  for (std::size_t c = 0; c < channels.size() && c < bones.size(); ++c) {
    int b = bones[c];
    if (b < 0) continue;
    Vector4 v = AnimationClip::Sample(channels[c], t);
    auto bi = static_cast<std::size_t>(b);
    switch (channels[c].path) {
      case AnimationClip::Path::Translation:
        pos[bi] = {v.x, v.y, v.z};
        break;
      case AnimationClip::Path::Rotation:
        rot[bi] = Quaternion{v.x, v.y, v.z, v.w};
        break;
      case AnimationClip::Path::Scale:
        scale[bi] = {v.x, v.y, v.z};
        break;
    }
  }
}

void Animator::Evaluate(float deltaTime) {
  if (!_bound) Bind();
  // Checked before the clocks move, so a state entered here already advances by this frame's time.
  CheckTransitions();
  if (_current >= 0) {
    const State& s = _states[static_cast<std::size_t>(_current)];
    // A state just entered raises the events at its very start too.
    float from = _freshCurrent ? -1e-6f : _time;
    // Cleared before events are raised, because a handler may call Play, which sets it again for
    // the new state.
    _freshCurrent = false;
    _time += deltaTime * s.speed;
    RaiseEvents(_current, from, _time);
  }
  if (_next >= 0) {
    const State& s = _states[static_cast<std::size_t>(_next)];
    // Starting just below zero puts an event at time 0 inside the half-open range that RaiseEvents
    // tests.
    float from = _freshNext ? -1e-6f : _nextTime;
    _freshNext = false;
    _nextTime += deltaTime * s.speed;
    // The fade runs on plain time, not the state's speed: at speed 2, a step of 0.1 moves the clip
    // by 0.2 and the fade by 0.1.
    _fadeElapsed += deltaTime;
    RaiseEvents(_next, from, _nextTime);
  }
  SamplePose(_current, _time, _posA, _rotA, _scaleA);
  float w = TransitionWeight();
  if (_next >= 0) {
    SamplePose(_next, _nextTime, _posB, _rotB, _scaleB);
    for (std::size_t i = 0; i < _rest.size(); ++i) {
      _posA[i] = Vector3::Lerp(_posA[i], _posB[i], w);
      _rotA[i] = Quaternion::Slerp(_rotA[i], _rotB[i], w);
      _scaleA[i] = Vector3::Lerp(_scaleA[i], _scaleB[i], w);
    }
    // The finished fade hands over the clock as well, so the new state goes on from where it is
    // instead of starting again.
    if (w >= 1) {
      _current = _next;
      _time = _nextTime;
      _next = -1;
    }
  }
  for (std::size_t i = 0; i < _rest.size(); ++i) {
    Transform* bone = _rest[i].bone.Get();
    // A bone destroyed since binding keeps its slot, so the other indices stay valid until the
    // next bind.
    if (!bone) continue;
    bone->SetLocalPosition(_posA[i]);
    bone->SetLocalRotation(_rotA[i]);
    bone->SetLocalScale(_scaleA[i]);
  }
  // Layers come last and in list order, on top of the pose just written; applied earlier, their
  // changes would be overwritten.
  for (const Ptr<RigLayer>& layer : _rigLayers)
    if (RigLayer* l = layer.Get()) l->Apply();
}

// A manual Evaluate adds to this step, so an animator that also gets LateUpdate advances twice in
// that frame.
void Animator::LateUpdate() { Evaluate(Time::DeltaTime()); }

}  // namespace engine
