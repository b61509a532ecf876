/*
 * Owns the game objects and carries their behaviours through their life. Attaching or activating
 * leads through WakeAndEnable to Awake and OnEnable and puts the behaviour in the update list;
 * Frame then advances the clock, runs Start, the update passes, routines and hooks in a set order,
 * and ends with queued destruction and compaction. Callbacks can create, disable or destroy
 * objects, which is why loops here hold Ptrs or walk by index. The awake, enable and start flags
 * are set before their callback, so a nested call can't run it twice.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_set>

#include "engine/core/debug.h"
#include "engine/routine/guard.h"

namespace engine {
namespace {
World* g_current = nullptr;
// Incremented before use, so the first world gets 1 and 0 can mean "no world" in handles and in
// FromSerial.
std::uint32_t g_nextSerial = 0;
// The live worlds (seldom more than one or two, so a list beats a map).
std::vector<std::pair<std::uint32_t, World*>>& LiveWorlds() {
  static std::vector<std::pair<std::uint32_t, World*>> worlds;
  return worlds;
}
const char* kDontDestroyOnLoad = "DontDestroyOnLoad";

void CollectSubtree(GameObject* go, std::vector<GameObject*>& out) {
  out.push_back(go);
  for (Transform* c : go->GetTransform()->Children()) CollectSubtree(c->GetGameObject(), out);
}

// Behaviours of the subtree whose objects are active in the hierarchy.
void CollectActiveBehaviours(GameObject* go, std::vector<Ptr<Behaviour>>& out) {
  // An inactive object hides its whole subtree. Ancestors of the starting object aren't looked at
  // here; Activate checks the full hierarchy itself.
  if (!go->ActiveSelf()) return;
  for (const auto& c : go->Components())
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) out.emplace_back(b);
  for (Transform* t : go->GetTransform()->Children()) CollectActiveBehaviours(t->GetGameObject(), out);
}
}  // namespace

World::World(ClockMode mode) : _mode(mode), _serial(++g_nextSerial) {
  LiveWorlds().emplace_back(_serial, this);
  if (!g_current) g_current = this;
  _routines.SetErrorHandler([](const std::string& what) { Debug::LogException(what); });
}

World::~World() {
  // Keeps BehaviourDestroyed from being raised during teardown.
  _ending = true;
  // Everything goes, kept objects included, with their OnDisable/OnDestroy.
  while (!_objects.empty()) {
    // Taken afresh each round, as an OnDestroy may have created new objects.
    std::vector<GameObject*> roots = RootObjects();
    if (roots.empty()) break;
    for (GameObject* r : roots) DestroyNow(r);
  }
  _routines.StopAll();
  // The objects are gone: what they registered with the subsystems is too.
  _subsystems.Clear();
  if (g_current == this) g_current = nullptr;
  // From here on FromSerial returns null for this world's serial.
  auto& live = LiveWorlds();
  live.erase(std::remove_if(live.begin(), live.end(), [&](const auto& w) { return w.second == this; }), live.end());
}

World* World::Current() { return g_current; }
void World::SetCurrent(World* world) { g_current = world; }

// Saves the serial, not the pointer: if the previous world is destroyed inside the scope, the
// destructor restores null instead of a dangling pointer.
World::CurrentScope::CurrentScope(World& world) : _previous(g_current ? g_current->_serial : 0) { g_current = &world; }
World::CurrentScope::~CurrentScope() { g_current = FromSerial(_previous); }

World* World::FromSerial(std::uint32_t serial) {
  if (serial == 0) return nullptr;
  for (const auto& [s, w] : LiveWorlds())
    if (s == serial) return w;
  return nullptr;
}

void World::Register(Object& object) {
  // An object that already has a handle keeps it, so registering twice doesn't take a second slot.
  if (object._handle.world != 0) return;
  std::uint32_t slot;
  if (!_freeSlots.empty()) {
    slot = _freeSlots.back();
    _freeSlots.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(_table.size());
    _table.emplace_back();
  }
  _table[slot].object = &object;
  object._handle = {_serial, slot, _table[slot].generation};
}

void World::Unregister(Object& object) {
  ObjectHandle& h = object._handle;
  // A handle from another world, or one whose slot has moved on, is ignored, so the slot's present
  // owner isn't evicted.
  if (h.world != _serial || h.slot >= _table.size() || _table[h.slot].generation != h.generation) return;
  TableEntry& e = _table[h.slot];
  e.object = nullptr;
  // The new generation makes old handles to this slot stop matching once it is reused: one holding
  // 7 fails against 8. The count skips 0 when it wraps.
  if (++e.generation == 0) e.generation = 1;
  _freeSlots.push_back(h.slot);
  h.world = 0;
}

// Runs one callback under Guarded and logs a reported failure with the callback's and the object's
// name.
template <class F>
void World::Safely(Behaviour* b, const char* what, F&& f) {
  Guarded(std::forward<F>(f),
          [&](const std::string& error) { Debug::LogException(std::string(what) + " of '" + b->Name() + "': " + error); });
}

GameObject* World::CreateGameObject(std::string name, Transform* parent) {
  std::unique_ptr<GameObject> go(new GameObject(this, std::move(name)));
  GameObject* raw = go.get();
  Register(*raw);
  Register(*raw->_transform);
  raw->_scene = _activeScene;
  _objects.push_back(std::move(go));
  if (parent) {
    // Linked directly instead of through SetParent: the local values stay as they are and no
    // activation runs. The child also takes its parent's scene in place of the active one.
    raw->_transform->_parent = parent;
    parent->_children.push_back(raw->_transform);
    raw->_scene = parent->GetGameObject()->_scene;
    raw->_transform->MarkDirty();
  }
  return raw;
}

std::vector<GameObject*> World::RootObjects() const {
  std::vector<GameObject*> out;
  for (const auto& go : _objects)
    if (!go->_transform->Parent()) out.push_back(go.get());
  return out;
}

// Returns the first match in creation order, passing over inactive objects and those already
// queued for destruction.
GameObject* World::Find(const std::string& name) const {
  for (const auto& go : _objects)
    if (!go->_pendingDestroy && go->Name() == name && go->ActiveInHierarchy()) return go.get();
  return nullptr;
}

void World::OnComponentAttached(Component* component) {
  auto* b = dynamic_cast<Behaviour*>(component);
  if (!b) return;
  // While an AwakeBatch is open, waking waits until the outermost one closes.
  if (_awakeBatch > 0) {
    _batched.emplace_back(component);
    return;
  }
  if (b->GetGameObject()->ActiveInHierarchy()) WakeAndEnable(b);
}

void World::WakeAndEnable(Behaviour* b) {
  // Turns null if Awake destroys the behaviour, so the check below can tell before touching it.
  Ptr<Behaviour> alive(b);
  if (!b->_awoken) {
    b->_awoken = true;
    Safely(b, "Awake", [&] { b->Awake(); });
  }
  // Awake may have disabled or destroyed the behaviour or deactivated its object, so all of this
  // is checked after it.
  if (alive && b->_enabled && !b->_pendingDestroy && b->GetGameObject()->ActiveInHierarchy()) EnableBehaviour(b);
}

void World::EnableBehaviour(Behaviour* b) {
  // WakeAndEnable sets _awoken and comes back here, so the detour happens at most once.
  if (!b->_awoken) {
    WakeAndEnable(b);
    return;
  }
  if (b->_onEnableCalled) return;
  b->_onEnableCalled = true;
  // The slot is the behaviour's index in the update list, which lets DisableBehaviour remove it
  // without a search.
  b->_slot = static_cast<int>(_behaviours.size());
  _behaviours.push_back(b);
  // Start runs once in a lifetime, so a behaviour that is disabled and enabled again before it
  // isn't queued twice.
  if (!b->_started && !b->_pendingStart) {
    b->_pendingStart = true;
    _pendingStart.emplace_back(b);
  }
  Safely(b, "OnEnable", [&] { b->OnEnable(); });
}

void World::DisableBehaviour(Behaviour* b) {
  if (!b->_onEnableCalled) return;
  b->_onEnableCalled = false;
  if (b->_slot >= 0) {
    // Nulled, not erased: an update pass may be walking the list by index, and shifting entries
    // would make it skip one. CompactBehaviours closes the gap later.
    _behaviours[static_cast<size_t>(b->_slot)] = nullptr;
    b->_slot = -1;
    _behavioursDirty = true;
  }
  Safely(b, "OnDisable", [&] { b->OnDisable(); });
}

void World::Activate(GameObject* root) {
  std::vector<Ptr<Behaviour>> list;
  CollectActiveBehaviours(root, list);
  for (auto& b : list) {
    // An earlier callback in this loop may have destroyed this behaviour or switched its object
    // off.
    if (!b || !b->GetGameObject()->ActiveInHierarchy()) continue;
    if (_awakeBatch > 0) {
      _batched.emplace_back(b.Get());
      continue;
    }
    WakeAndEnable(b.Get());
  }
}

void World::Deactivate(GameObject* root) {
  std::vector<GameObject*> objects;
  // Takes the whole subtree, inactive objects too, so that routines of every behaviour in it stop.
  // OnDisable still goes only to those that had OnEnable.
  CollectSubtree(root, objects);
  std::vector<Ptr<Behaviour>> list;
  for (GameObject* go : objects)
    for (const auto& c : go->Components())
      if (auto* b = dynamic_cast<Behaviour*>(c.get())) list.emplace_back(b);
  for (auto& b : list) {
    if (!b) continue;
    _routines.StopOwner(b.Get());
    if (b->_onEnableCalled) DisableBehaviour(b.Get());
  }
}

World::AwakeBatch::AwakeBatch(World& world) : _world(world) { ++_world._awakeBatch; }

World::AwakeBatch::~AwakeBatch() {
  // Nested batches only count down; the outermost one does the waking.
  if (--_world._awakeBatch > 0) return;
  // Moved out first, since the callbacks below may open a batch of their own and fill the list
  // again.
  auto batched = std::move(_world._batched);
  _world._batched.clear();
  for (auto& c : batched) {
    if (!c) continue;
    auto* b = static_cast<Behaviour*>(c.Get());
    if (b->GetGameObject()->ActiveInHierarchy()) _world.WakeAndEnable(b);
  }
}

void World::Destroy(Object* object) {
  if (!object || !object->IsAlive()) return;
  if (auto* go = dynamic_cast<GameObject*>(object)) {
    if (go->_pendingDestroy) return;
    std::vector<GameObject*> subtree;
    CollectSubtree(go, subtree);
    // Flagging the whole subtree hides it from Find at once and turns a later Destroy of a
    // descendant into a no-op.
    for (GameObject* g : subtree) g->_pendingDestroy = true;
  } else if (dynamic_cast<Transform*>(object)) {
    Debug::LogError("Destroying the transform component is not allowed; destroy its game object instead.");
    return;
  } else if (auto* b = dynamic_cast<Behaviour*>(object)) {
    if (b->_pendingDestroy) return;
    b->_pendingDestroy = true;
  }
  // The object lives on until ProcessDestroys runs at the end of the frame.
  _pendingDestroy.push_back(object);
}

void World::DestroyImmediate(Object* object) {
  if (!object || !object->IsAlive()) return;
  if (auto* go = dynamic_cast<GameObject*>(object)) {
    DestroyNow(go);
  } else if (dynamic_cast<Transform*>(object)) {
    Debug::LogError("Destroying the transform component is not allowed; destroy its game object instead.");
  } else if (auto* c = dynamic_cast<Component*>(object)) {
    DestroyComponentNow(c);
  }
}

void World::DontDestroyOnLoad(GameObject* object) {
  GameObject* root = object->GetTransform()->Root()->GetGameObject();
  if (root != object) {
    Debug::LogWarning("DontDestroyOnLoad only works for root game objects: '" + object->Name() + "'");
    return;
  }
  std::vector<GameObject*> subtree;
  CollectSubtree(root, subtree);
  // The scene label is what LoadScene compares, so setting it on the root is what spares the tree;
  // the children carry it too.
  for (GameObject* g : subtree) g->_scene = kDontDestroyOnLoad;
}

// Works in two stages. First the callbacks run, with every OnDisable in the subtree before the
// first OnDestroy; then the subtree is unlinked, marked destroyed and freed.
void World::DestroyNow(GameObject* root) {
  if (!root->IsAlive()) return;
  std::vector<GameObject*> raw;
  CollectSubtree(root, raw);
  for (GameObject* g : raw) g->_pendingDestroy = true;
  std::vector<Ptr<Behaviour>> behaviours;
  for (GameObject* g : raw)
    for (const auto& c : g->Components())
      if (auto* b = dynamic_cast<Behaviour*>(c.get())) behaviours.emplace_back(b);
  for (auto& b : behaviours) {
    if (!b) continue;
    _routines.StopOwner(b.Get());
    if (!_ending) Safely(b.Get(), "BehaviourDestroyed", [&] { BehaviourDestroyed.Raise(*b); });
    if (b && b->_onEnableCalled) DisableBehaviour(b.Get());
  }
  // A behaviour that never had Awake gets no OnDestroy either.
  for (auto& b : behaviours)
    if (b && b->_awoken) Safely(b.Get(), "OnDestroy", [&] { b->OnDestroy(); });
  if (!root->IsAlive()) return;  // an OnDestroy destroyed it already
  // The callbacks may have moved things: take the subtree as it is now.
  raw.clear();
  CollectSubtree(root, raw);
  root->_transform->DetachFromParent();
  std::unordered_set<GameObject*> doomed(raw.begin(), raw.end());
  for (GameObject* g : raw) {
    for (const auto& c : g->Components()) {
      // A callback may have enabled a behaviour again after its OnDisable. Its slot has to be
      // emptied, or the update list would keep a pointer to freed memory.
      if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->_slot >= 0) {
        _behaviours[static_cast<size_t>(b->_slot)] = nullptr;
        b->_slot = -1;
        _behavioursDirty = true;
      }
      c->MarkDestroyed();
    }
    g->MarkDestroyed();
  }
  std::vector<std::unique_ptr<GameObject>> dying;
  // Stable, because Find and RootObjects rely on the creation order of the survivors.
  auto keep = std::stable_partition(_objects.begin(), _objects.end(),
                                    [&](const auto& g) { return doomed.count(g.get()) == 0; });
  // Ownership moves to a separate list, so _objects is already consistent when the destructors
  // run.
  for (auto it = keep; it != _objects.end(); ++it) dying.push_back(std::move(*it));
  _objects.erase(keep, _objects.end());
  dying.clear();
}

void World::DestroyComponentNow(Component* c) {
  GameObject* go = c->GetGameObject();
  Ptr<Component> alive(c);
  if (auto* b = dynamic_cast<Behaviour*>(c)) {
    _routines.StopOwner(b);
    if (!_ending) Safely(b, "BehaviourDestroyed", [&] { BehaviourDestroyed.Raise(*b); });
    if (alive && b->_onEnableCalled) DisableBehaviour(b);
    if (alive && b->_awoken) Safely(b, "OnDestroy", [&] { b->OnDestroy(); });
    // One of the callbacks may have destroyed the component itself, and then nothing is left to
    // do.
    if (!alive) return;
    if (b->_slot >= 0) {
      _behaviours[static_cast<size_t>(b->_slot)] = nullptr;
      b->_slot = -1;
      _behavioursDirty = true;
    }
  }
  c->MarkDestroyed();
  auto& comps = go->_components;
  comps.erase(std::remove_if(comps.begin(), comps.end(), [&](const auto& p) { return p.get() == c; }), comps.end());
}

void World::ProcessDestroys() {
  // Callbacks can queue further destroys, which the next round handles. The limit of 16 keeps
  // objects that always queue another from hanging the frame; the remainder waits for the next
  // call.
  for (int rounds = 0; !_pendingDestroy.empty() && rounds < 16; ++rounds) {
    auto list = std::move(_pendingDestroy);
    _pendingDestroy.clear();
    // Ptrs guard against objects that an earlier destroy in the list took along.
    std::vector<Ptr<Object>> guarded(list.begin(), list.end());
    for (auto& o : guarded) {
      if (!o) continue;
      if (auto* go = dynamic_cast<GameObject*>(o.Get()))
        DestroyNow(go);
      else if (auto* c = dynamic_cast<Component*>(o.Get()))
        DestroyComponentNow(c);
    }
  }
}

// Moves entries and renumbers their slots, so it must not run during an update pass. [A, null, C]
// becomes [A, C], with C going from slot 2 to 1.
void World::CompactBehaviours() {
  if (!_behavioursDirty) return;
  size_t w = 0;
  for (size_t r = 0; r < _behaviours.size(); ++r) {
    if (Behaviour* b = _behaviours[r]) {
      b->_slot = static_cast<int>(w);
      _behaviours[w++] = b;
    }
  }
  _behaviours.resize(w);
  _behavioursDirty = false;
}

bool World::LoadScene(const std::string& name) {
  for (GameObject* root : RootObjects())
    if (root->IsAlive() && root->_scene != kDontDestroyOnLoad) DestroyNow(root);
  // Set after the old scene is gone and before the loader runs, so the loader's objects carry the
  // new name.
  _activeScene = name;
  if (!_sceneLoader) {
    Debug::LogError("Scene '" + name + "' couldn't be loaded: no scene loader is installed.");
    return false;
  }
  // Closes after the loader returns, so no Awake runs until the scene's objects all exist.
  AwakeBatch batch(*this);
  return _sceneLoader(*this, name);
}

EventToken World::AddFrameHook(FramePhase phase, std::function<void()> hook) {
  return _hooks[static_cast<int>(phase)].Add(std::move(hook));
}

void World::RemoveFrameHook(FramePhase phase, EventToken token) { _hooks[static_cast<int>(phase)].Remove(token); }

void World::RunHooks(FramePhase phase) {
  Guarded([&] { _hooks[static_cast<int>(phase)].Raise(); },
          [](const std::string& error) { Debug::LogException("frame hook: " + error); });
}

void World::SyncRunnerClock() { _routines.SetClock({_time.time, _time.unscaledTime, _time.frameCount}); }

void World::Frame() {
  auto now = std::chrono::steady_clock::now();
  float delta = 1.0f / 60.0f;
  // The first call has no earlier time to measure from and uses a sixtieth of a second.
  if (_hasLastFrame) delta = std::chrono::duration<float>(now - _lastFrame).count();
  _lastFrame = now;
  _hasLastFrame = true;
  Frame(delta);
}

void World::RunPendingStarts() {
  if (_pendingStart.empty()) return;
  {
    // The queue is moved out, so behaviours enabled by a Start wait for the next call instead of
    // growing the list being walked.
    auto pending = std::move(_pendingStart);
    _pendingStart.clear();
    for (auto& p : pending) {
      Behaviour* b = p.Get();
      if (!b || b->_started) continue;
      if (!b->IsActiveAndEnabled()) {
        // Its _pendingStart flag stays set, so enabling it later doesn't queue it a second time.
        _pendingStart.push_back(p);  // starts when it is enabled again
        continue;
      }
      b->_pendingStart = false;
      b->_started = true;
      Safely(b, "Start", [&] { b->Start(); });
    }
  }

}

void World::Frame(float unscaledDelta) {
  // The negated comparison catches NaN as well as negative values; either would corrupt the
  // running sums.
  if (!(unscaledDelta >= 0) || !std::isfinite(unscaledDelta)) unscaledDelta = 0;
  Time::State& t = _time;
  t.unscaledDeltaTime = unscaledDelta;
  // The cap comes before the scale: a 1 s hitch with a cap of 1/3 and scale 0.5 advances game time
  // by 1/6 s, while unscaled time gets the full second.
  t.deltaTime = std::min(unscaledDelta, t.maximumDeltaTime) * t.timeScale;
  t.time += t.deltaTime;
  t.unscaledTime += unscaledDelta;
  ++t.frameCount;
  SyncRunnerClock();

  RunHooks(FramePhase::Input);

  // Start comes before any of the update methods, FixedUpdate included.
  RunPendingStarts();
  _fixedAccumulator += t.deltaTime;
  // With a step of 0.02, a delta of 0.05 runs two steps and leaves 0.01 for the next frame. The
  // small tolerance lets a sum that rounding left just short still count as a step.
  while (t.fixedDeltaTime > 0 && _fixedAccumulator + 1e-7 >= t.fixedDeltaTime) {
    _fixedAccumulator -= t.fixedDeltaTime;
    t.fixedTime += t.fixedDeltaTime;
    t.inFixedTimeStep = true;
    // Fixed before the loop, so behaviours enabled during the pass first run in a later one.
    // Reading by index stays valid even if the list reallocates.
    const size_t count = _behaviours.size();
    for (size_t i = 0; i < count; ++i) {
      Behaviour* b = _behaviours[i];
      if (b && b->_started) Safely(b, "FixedUpdate", [&] { b->FixedUpdate(); });
    }
    RunHooks(FramePhase::Physics);
    t.inFixedTimeStep = false;
    _routines.ResumeFixedUpdate();
  }

  // Catches behaviours enabled during the fixed steps, so that their Start precedes their first
  // Update.
  RunPendingStarts();

  {
    const size_t count = _behaviours.size();
    for (size_t i = 0; i < count; ++i) {
      Behaviour* b = _behaviours[i];
      if (b && b->_started) Safely(b, "Update", [&] { b->Update(); });
    }
  }

  _routines.ResumeFrame();
  RunHooks(FramePhase::Tweens);

  {
    const size_t count = _behaviours.size();
    for (size_t i = 0; i < count; ++i) {
      Behaviour* b = _behaviours[i];
      if (b && b->_started) Safely(b, "LateUpdate", [&] { b->LateUpdate(); });
    }
  }

  RunHooks(FramePhase::Render);
  _routines.ResumeEndOfFrame();
  // Destruction follows rendering and the end-of-frame routines, so objects destroyed during the
  // frame are still there for both. Compaction comes last, when the update passes are over.
  ProcessDestroys();
  CompactBehaviours();
}

void World::RunFrames(int count, float unscaledDelta) {
  for (int i = 0; i < count && !_quitRequested; ++i) Frame(unscaledDelta);
}

void World::RunFor(float seconds, float unscaledDelta) {
  if (unscaledDelta <= 0) return;
  // The small subtraction absorbs rounding: a quotient of 10.00001 gives 10 frames, not 11, while
  // 10.5 still gives 11.
  int frames = static_cast<int>(std::ceil(seconds / unscaledDelta - 1e-4));
  RunFrames(frames, unscaledDelta);
}

template <class F>
void World::ForEachLiveBehaviour(F&& f) {
  // Gathered before any call, because a callback may add or destroy objects; the Ptrs drop those
  // that have died by their turn.
  std::vector<Ptr<Behaviour>> all;
  for (const auto& go : _objects)
    for (const auto& c : go->Components())
      if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->_awoken) all.emplace_back(b);
  for (auto& b : all)
    if (b) f(b.Get());
}

void World::SetPaused(bool paused) {
  ForEachLiveBehaviour([&](Behaviour* b) { Safely(b, "OnApplicationPause", [&] { b->OnApplicationPause(paused); }); });
}

void World::SetFocused(bool focused) {
  ForEachLiveBehaviour([&](Behaviour* b) { Safely(b, "OnApplicationFocus", [&] { b->OnApplicationFocus(focused); }); });
}

void World::Quit() {
  // Later calls, including one from inside OnApplicationQuit, do nothing.
  if (_quitting) return;
  _quitting = true;
  ForEachLiveBehaviour([&](Behaviour* b) { Safely(b, "OnApplicationQuit", [&] { b->OnApplicationQuit(); }); });
}

}  // namespace engine
