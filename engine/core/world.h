#pragma once
// World: owns every game object, runs the frame, and holds the time, the
// routine runner and the scene that is loaded.
//
// One frame:
//  1. Input hooks (platform events, pointer events of the event system);
//  2. fixed steps due by the accumulated scaled time: FixedUpdate, Physics
//     hooks (physics step and trigger callbacks), routines waiting for the
//     fixed update;
//  3. Start of newly enabled behaviours, Update;
//  4. routines resumed (next frame, seconds, real seconds, conditions);
//  5. Tweens hooks;
//  6. LateUpdate; Render hooks; routines waiting for the end of frame;
//     deferred destroys.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/subsystems.h"
#include "engine/core/time.h"
#include "engine/routine/runner.h"

namespace engine {

enum class FramePhase { Input, Physics, Tweens, Render };

class World {
 public:
  enum class ClockMode { Steady, Manual };

  explicit World(ClockMode mode = ClockMode::Manual);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world that the static helpers (Time, singletons, the tween and
  // routine shorthands) act on. It is set explicitly, by SetCurrent or for a
  // stretch of code by a CurrentScope; a world made while none is current
  // becomes current, and a world's destructor clears it when it is the
  // current one (it never falls back to another world on its own).
  static World* Current();
  static void SetCurrent(World* world);
  class CurrentScope {
   public:
    explicit CurrentScope(World& world);
    ~CurrentScope();  // the world current before, if it still exists
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;

   private:
    std::uint32_t _previous;
  };

  // The live world with this serial (see ObjectHandle), or null.
  static World* FromSerial(std::uint32_t serial);
  std::uint32_t Serial() const { return _serial; }
  // The object in a slot of this world's table, if the generation matches.
  Object* ObjectAt(std::uint32_t slot, std::uint32_t generation) const {
    if (slot >= _table.size()) return nullptr;
    const TableEntry& e = _table[slot];
    return e.generation == generation ? e.object : nullptr;
  }

  GameObject* CreateGameObject(std::string name = "GameObject", Transform* parent = nullptr);
  void Destroy(Object* object);
  void DestroyImmediate(Object* object);
  void DontDestroyOnLoad(GameObject* object);

  // Active objects only, in creation order.
  GameObject* Find(const std::string& name) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (const auto& go : _objects) {
      if (go->_pendingDestroy || (!includeInactive && !go->ActiveInHierarchy())) continue;
      if (auto* c = go->GetComponent<T>()) return c;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (const auto& go : _objects) {
      if (go->_pendingDestroy || (!includeInactive && !go->ActiveInHierarchy())) continue;
      for (auto* c : go->GetComponents<T>()) out.push_back(c);
    }
    return out;
  }
  std::vector<GameObject*> RootObjects() const;
  std::size_t ObjectCount() const { return _objects.size(); }

  // Scenes. The loader (the asset layer) builds the named scene's objects.
  using SceneLoader = std::function<bool(World&, const std::string&)>;
  void SetSceneLoader(SceneLoader loader) { _sceneLoader = std::move(loader); }
  // Destroys every object of the loaded scene (not those kept with
  // DontDestroyOnLoad), then builds the named one. False if it cannot be built.
  bool LoadScene(const std::string& name);
  const std::string& ActiveScene() const { return _activeScene; }
  void SetActiveScene(std::string name) { _activeScene = std::move(name); }

  // Frames. Manual clock: Frame(delta) advances by delta seconds of real
  // time. Steady clock: Frame() reads the elapsed time.
  void Frame();
  void Frame(float unscaledDelta);
  void RunFrames(int count, float unscaledDelta = 1.0f / 60.0f);
  // Runs frames of the given delta until at least `seconds` of real time passed.
  void RunFor(float seconds, float unscaledDelta = 1.0f / 60.0f);
  ClockMode Mode() const { return _mode; }

  // The world's own subsystem of type T (its tweens, its UI, its physics),
  // made on first use, from the world when T takes one. Destroyed with the
  // world, after its objects, the newest first: two worlds never share one.
  template <class T>
  T& Get() {
    if constexpr (std::is_constructible_v<T, World&>)
      return _subsystems.Get<T>(*this);
    else
      return _subsystems.Get<T>();
  }
  // The subsystem of type T if it was made, else null (never makes one).
  template <class T>
  T* Find() const {
    return _subsystems.Find<T>();
  }

  Time::State& TimeState() { return _time; }
  RoutineRunner& Routines() { return _routines; }

  // Application events, delivered to every live behaviour.
  void SetPaused(bool paused);
  void SetFocused(bool focused);
  void Quit();
  bool IsQuitting() const { return _quitting; }
  // The game asks to end (Application.Quit); the application loop honours it.
  void RequestQuit() { _quitRequested = true; }
  bool QuitRequested() const { return _quitRequested; }

  // Raised for each behaviour as it is destroyed, when its own routines are
  // stopped (before its OnDisable and OnDestroy): what runs routines for it
  // elsewhere stops them here. Not raised while the world itself ends, when
  // everything goes at once.
  OwnedEvent<World, Behaviour&> BehaviourDestroyed;

  EventToken AddFrameHook(FramePhase phase, std::function<void()> hook);
  void RemoveFrameHook(FramePhase phase, EventToken token);

  // Inside a batch, components added and objects activated wait for their
  // Awake and OnEnable until the batch ends (so a template's references are
  // all in place before any of its components wakes). Batches nest.
  class AwakeBatch {
   public:
    explicit AwakeBatch(World& world);
    ~AwakeBatch();
    AwakeBatch(const AwakeBatch&) = delete;
    AwakeBatch& operator=(const AwakeBatch&) = delete;

   private:
    World& _world;
  };

 private:
  friend class GameObject;
  friend class Behaviour;
  friend class Transform;
  friend class Time;
  friend class Object;

  struct TableEntry {
    Object* object = nullptr;
    std::uint32_t generation = 1;
  };
  void Register(Object& object);
  void Unregister(Object& object);

  void OnComponentAttached(Component* component);
  void Activate(GameObject* root);    // hierarchy became active
  void Deactivate(GameObject* root);  // hierarchy became inactive
  void WakeAndEnable(Behaviour* b);
  void EnableBehaviour(Behaviour* b);
  void DisableBehaviour(Behaviour* b);
  void DestroyNow(GameObject* go);
  void DestroyComponentNow(Component* c);
  void ProcessDestroys();
  void RunPendingStarts();
  void CompactBehaviours();
  void RunHooks(FramePhase phase);
  template <class F> void Safely(Behaviour* b, const char* what, F&& f);
  template <class F> void ForEachLiveBehaviour(F&& f);
  void SyncRunnerClock();

  ClockMode _mode;
  Time::State _time;
  double _fixedAccumulator = 0;
  std::chrono::steady_clock::time_point _lastFrame;
  bool _hasLastFrame = false;
  RoutineRunner _routines;

  std::vector<std::unique_ptr<GameObject>> _objects;
  std::vector<Behaviour*> _behaviours;  // enabled behaviours in active hierarchies; null = removed
  bool _behavioursDirty = false;
  std::vector<Ptr<Behaviour>> _pendingStart;
  std::vector<Object*> _pendingDestroy;
  int _awakeBatch = 0;
  std::vector<Ptr<Component>> _batched;

  Event<> _hooks[4];
  SceneLoader _sceneLoader;
  std::string _activeScene;
  bool _quitting = false;
  bool _ending = false;
  bool _quitRequested = false;
  std::uint32_t _serial;
  std::vector<TableEntry> _table;
  std::vector<std::uint32_t> _freeSlots;
  // Last, so that it would go first if the destructor did not clear it; the
  // destructor clears it once the objects are gone.
  Subsystems _subsystems;
};

}  // namespace engine
