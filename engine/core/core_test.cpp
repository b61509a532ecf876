/*
 * Tests the object core: lifecycle order, destruction and handles, worlds, scenes, time,
 * transforms, logging and random numbers. Recorders append their tag and the callback's name to
 * g_log, and the tests compare that list with the expected order. CoreTest gives each test its own
 * world and an empty log; a test clears the log again to look only at what follows. Tests that
 * provoke errors mute the console and read the entries through a LogCapture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/random.h"
#include "engine/core/world.h"

using namespace engine;

namespace {
// Shared by all Recorders, so it shows the order across objects and not just within one.
std::vector<std::string> g_log;

class Recorder : public Behaviour {
 public:
  explicit Recorder(std::string t = "r") : tag(std::move(t)) {}
  std::string tag;
  void Awake() override { g_log.push_back(tag + ".Awake"); }
  void OnEnable() override { g_log.push_back(tag + ".OnEnable"); }
  void Start() override { g_log.push_back(tag + ".Start"); }
  void FixedUpdate() override { g_log.push_back(tag + ".FixedUpdate"); }
  void Update() override { g_log.push_back(tag + ".Update"); }
  void LateUpdate() override { g_log.push_back(tag + ".LateUpdate"); }
  void OnDisable() override { g_log.push_back(tag + ".OnDisable"); }
  void OnDestroy() override { g_log.push_back(tag + ".OnDestroy"); }
  void OnApplicationPause(bool p) override { g_log.push_back(tag + (p ? ".Pause" : ".Resume")); }
  void OnApplicationFocus(bool f) override { g_log.push_back(tag + (f ? ".Focus" : ".Blur")); }
  void OnApplicationQuit() override { g_log.push_back(tag + ".Quit"); }
};

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override { g_log.clear(); }
  World world;
};

Recorder* AddRecorder(GameObject* go, const std::string& tag) { return go->AddComponent<Recorder>(tag); }
}  // namespace

TEST_F(CoreTest, LifecycleRunsInFrameOrder) {
  GameObject* go = world.CreateGameObject("A");
  AddRecorder(go, "a");
  EXPECT_EQ(g_log, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
  g_log.clear();
  // A fixed step is 0.02 s, so this frame is due one FixedUpdate.
  world.Frame(0.02f);
  EXPECT_EQ(g_log, (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}))
      << "Start comes before every update method";
  g_log.clear();
  world.Frame(0.02f);
  EXPECT_EQ(g_log, (std::vector<std::string>{"a.FixedUpdate", "a.Update", "a.LateUpdate"}));
  g_log.clear();
  go->SetActive(false);
  go->SetActive(true);
  // Both callbacks run inside SetActive, with no frame in between, and neither Awake nor Start is
  // repeated.
  EXPECT_EQ(g_log, (std::vector<std::string>{"a.OnDisable", "a.OnEnable"}));
}

TEST_F(CoreTest, InactiveObjectWakesOnFirstActivation) {
  GameObject* parent = world.CreateGameObject("P");
  parent->SetActive(false);
  // The child is active itself, but its parent is not, so even Awake has to wait.
  GameObject* child = world.CreateGameObject("C", parent->GetTransform());
  auto* r = child->AddComponent<Recorder>();
  EXPECT_TRUE(g_log.empty());
  parent->SetActive(true);
  EXPECT_EQ(g_log, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  g_log.clear();
  r->SetEnabled(false);
  world.Frame(0.01f);
  EXPECT_EQ(g_log, (std::vector<std::string>{"r.OnDisable"})) << "a disabled behaviour neither starts nor updates";
  g_log.clear();
  r->SetEnabled(true);
  // With the frame above this makes 0.02 s of game time, enough for one fixed step. Start was
  // still owed, because the behaviour was disabled before its first frame.
  world.Frame(0.01f);
  EXPECT_EQ(g_log, (std::vector<std::string>{"r.OnEnable", "r.Start", "r.FixedUpdate", "r.Update", "r.LateUpdate"}));
}

TEST_F(CoreTest, AwakeBatchWakesAfterEverythingIsBuilt) {
  {
    // Holds back Awake and OnEnable while it lives; the end of the block releases them, each
    // object getting both before the next one wakes.
    World::AwakeBatch batch(world);
    GameObject* a = world.CreateGameObject("A");
    AddRecorder(a, "a");
    GameObject* b = world.CreateGameObject("B", a->GetTransform());
    b->AddComponent<Recorder>("b");
    EXPECT_TRUE(g_log.empty());
  }
  EXPECT_EQ(g_log, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
}

TEST_F(CoreTest, DestroyIsDeferredAndPtrReadsNullAfter) {
  GameObject* parent = world.CreateGameObject("P");
  GameObject* child = world.CreateGameObject("C", parent->GetTransform());
  Ptr<Recorder> rec = AddRecorder(child, "c");
  Ptr<GameObject> p = parent;
  g_log.clear();
  // Only marks the object. The child and its Recorder go with it when the frame ends.
  Object::Destroy(parent);
  EXPECT_TRUE(p) << "still alive until the end of the frame";
  EXPECT_EQ(world.Find("P"), nullptr) << "but no longer found";
  world.Frame(0.01f);
  EXPECT_FALSE(p);
  EXPECT_FALSE(rec);
  EXPECT_EQ(rec.Get(), nullptr);
  EXPECT_EQ(g_log.back(), "c.OnDestroy");
  EXPECT_EQ(world.ObjectCount(), 0u);
}

// A handle is a value (no shared count), never turns into a raw pointer by
// itself, and a stale one stays null when its slot is given out again.
static_assert(std::is_trivially_copyable_v<Ptr<GameObject>>);
static_assert(!std::is_convertible_v<Ptr<GameObject>, GameObject*>);
static_assert(std::is_convertible_v<GameObject*, Ptr<GameObject>>);

TEST_F(CoreTest, AStaleHandleStaysNull) {
  GameObject* a = world.CreateGameObject("A");
  Ptr<GameObject> stale = a;
  // A handle converted to the base type must go stale together with the one it came from.
  Ptr<Object> asObject = stale;
  // Takes effect at once, so the slot is free without running a frame.
  Object::DestroyImmediate(a);
  EXPECT_EQ(stale, nullptr);
  EXPECT_FALSE(asObject);
  // The freed slot is reused at once; the old handle still reads null.
  GameObject* b = world.CreateGameObject("B");
  Ptr<GameObject> fresh = b;
  EXPECT_EQ(fresh->Name(), "B");
  EXPECT_EQ(stale.Get(), nullptr);
  // Even when both name the same slot, the generation differs.
  EXPECT_FALSE(stale == fresh);
  EXPECT_TRUE(fresh == b);
  EXPECT_EQ(Ptr<GameObject>(stale.Get()), nullptr);
  // A handle into a world that is gone reads null too.
  Ptr<Recorder> elsewhere;
  {
    World other;
    // Assigned in the inner block but read after it, when the world it points into has been
    // destroyed.
    elsewhere = other.CreateGameObject("X")->AddComponent<Recorder>();
    EXPECT_TRUE(elsewhere);
  }
  EXPECT_FALSE(elsewhere);
}

TEST(WorldCurrentTest, WorldsDestroyedInCreationOrderLeaveNoCurrent) {
  // Held by pointers so that the first can be destroyed first; plain locals would go in reverse
  // order.
  auto first = std::make_unique<World>();
  EXPECT_EQ(World::Current(), first.get()) << "the first world becomes current";
  auto second = std::make_unique<World>();
  EXPECT_EQ(World::Current(), first.get()) << "a later one only when set";
  World::SetCurrent(second.get());
  second->Frame(0.01f);
  // Time reads the clock of the current world, and second has run one frame.
  EXPECT_EQ(Time::FrameCount(), 1);
  // Destroying a world that is not current must leave the current one in place.
  first.reset();
  EXPECT_EQ(World::Current(), second.get());
  second.reset();
  EXPECT_EQ(World::Current(), nullptr);
  EXPECT_EQ(Time::FrameCount(), 0) << "no world: the fallback clock";
}

TEST(WorldCurrentTest, AScopeRestoresTheWorldBeforeItIfItStillExists) {
  World outer;
  World::SetCurrent(&outer);
  {
    World inner;
    // Declared after inner, so it ends first and puts outer back while both worlds still exist.
    World::CurrentScope scope(inner);
    EXPECT_EQ(World::Current(), &inner);
  }
  EXPECT_EQ(World::Current(), &outer);
  auto gone = std::make_unique<World>();
  World::SetCurrent(gone.get());
  {
    World::CurrentScope scope(outer);
    // The world to go back to dies while the scope is open. The scope must notice this instead of
    // restoring a dangling pointer.
    gone.reset();
  }
  EXPECT_EQ(World::Current(), nullptr) << "the world before the scope is gone";
  World::SetCurrent(&outer);
  {
    // Here the scope's world and the one before it are the same, and it must stay current.
    World::CurrentScope scope(outer);
  }
  EXPECT_EQ(World::Current(), &outer);
}

TEST(WorldCurrentTest, DestroyActsOnTheObjectsOwnWorld) {
  World current;
  World::SetCurrent(&current);
  World other;
  GameObject* go = other.CreateGameObject("G");
  Ptr<Recorder> rec = go->AddComponent<Recorder>();
  Object::Destroy(rec.Get());
  // Only other runs a frame, so the deferred destroy works only if it was queued there and not in
  // the current world.
  other.Frame(0.01f);
  EXPECT_FALSE(rec);
  Ptr<GameObject> p = go;
  Object::DestroyImmediate(go);
  EXPECT_FALSE(p);
  EXPECT_EQ(other.ObjectCount(), 0u);
  GameObject* kept = other.CreateGameObject("K");
  Object::DontDestroyOnLoad(kept);
  EXPECT_EQ(kept->Scene(), "DontDestroyOnLoad");
}

TEST_F(CoreTest, DestroyingOneComponentKeepsTheObject) {
  GameObject* go = world.CreateGameObject("A");
  Ptr<Recorder> rec = go->AddComponent<Recorder>();
  world.Frame(0.01f);
  Object::Destroy(rec.Get());
  world.Frame(0.01f);
  EXPECT_FALSE(rec);
  EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
  LogCapture log;
  Debug::SetConsoleOutput(false);
  // A transform cannot be taken off its object; the attempt must log exactly one error.
  Object::Destroy(go->GetTransform());
  // The console switch is shared by the whole process, so it has to be turned back on for later
  // tests.
  Debug::SetConsoleOutput(true);
  EXPECT_EQ(log.OfType(LogType::Error).size(), 1u);
}

TEST_F(CoreTest, SceneLoadKeepsDontDestroyOnLoadObjects) {
  int builds = 0;
  world.SetSceneLoader([&](World& w, const std::string& name) {
    ++builds;
    w.CreateGameObject(name + "_root")->AddComponent<Recorder>();
    // The loader builds its root object before it reports failure, so a failed load still leaves
    // something behind to check.
    return name != "Missing";
  });
  ASSERT_TRUE(world.LoadScene("One"));
  GameObject* kept = world.CreateGameObject("Kept");
  Object::DontDestroyOnLoad(kept);
  Ptr<GameObject> first = world.Find("One_root");
  ASSERT_TRUE(first);
  // The loader's false is passed on, yet the old scene is already gone, the new name is active and
  // the objects built so far stay.
  EXPECT_FALSE(world.LoadScene("Missing"));
  EXPECT_FALSE(first);
  EXPECT_NE(world.Find("Kept"), nullptr);
  EXPECT_NE(world.Find("Missing_root"), nullptr);
  EXPECT_EQ(world.ActiveScene(), "Missing");
  EXPECT_EQ(builds, 2);
}

TEST_F(CoreTest, FindObjectOfTypeSkipsInactiveUnlessAsked) {
  GameObject* a = world.CreateGameObject("A");
  auto* r = a->AddComponent<Recorder>();
  a->SetActive(false);
  EXPECT_EQ(world.FindObjectOfType<Recorder>(), nullptr);
  EXPECT_EQ(world.FindObjectOfType<Recorder>(true), r);
  a->SetActive(true);
  EXPECT_EQ(world.FindObjectOfType<Recorder>(), r);
  // Searching by base class finds the Recorder too; the object's transform is not a Behaviour and
  // does not count.
  EXPECT_EQ(world.FindObjectsOfType<Behaviour>().size(), 1u);
}

TEST_F(CoreTest, TimeScalesGameTimeButNotRealTime) {
  Time::SetTimeScale(0.5f);
  // Ten frames of 0.1 s at half speed: 10 * 0.05 = 0.5 s of game time against 1 s of real time.
  world.RunFrames(10, 0.1f);
  EXPECT_NEAR(Time::GetTime(), 0.5f, 1e-5);
  EXPECT_NEAR(Time::UnscaledTime(), 1.0f, 1e-5);
  EXPECT_NEAR(Time::DeltaTime(), 0.05f, 1e-6);
  EXPECT_NEAR(Time::UnscaledDeltaTime(), 0.1f, 1e-6);
  EXPECT_EQ(Time::FrameCount(), 10);
  // Fixed steps follow game time: 0.5 s of game time are 25 steps of 0.02 s.
  GameObject* go = world.CreateGameObject("F");
  go->AddComponent<Recorder>();
  // A frame of no length gets Start out of the way without adding game time.
  world.Frame(0.0f);
  g_log.clear();
  Time::SetTimeScale(1);
  world.Frame(0.1f);
  // 0.1 s at full speed is 0.1 / 0.02 = 5 steps within one frame.
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "r.FixedUpdate"), 5);
  Time::SetTimeScale(0);
  g_log.clear();
  // At scale 0 game time stands still, so no fixed step is due, but Update still runs once a
  // frame.
  world.Frame(0.1f);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "r.FixedUpdate"), 0);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "r.Update"), 1);
}

TEST_F(CoreTest, ApplicationEventsReachEveryLiveBehaviour) {
  GameObject* a = world.CreateGameObject("A");
  AddRecorder(a, "a");
  GameObject* b = world.CreateGameObject("B");
  // Disabled on purpose: application events reach such a behaviour too, unlike the frame
  // callbacks.
  AddRecorder(b, "b")->SetEnabled(false);
  g_log.clear();
  world.SetPaused(true);
  world.SetFocused(false);
  world.Quit();
  // The second call must add nothing; the log expects one Quit from each Recorder.
  world.Quit();
  EXPECT_EQ(g_log, (std::vector<std::string>{"a.Pause", "b.Pause", "a.Blur", "b.Blur", "a.Quit", "b.Quit"}));
}

TEST_F(CoreTest, AnExceptionInUpdateIsLoggedAndOthersStillRun) {
  struct Thrower : Behaviour {
    void Update() override { throw std::runtime_error("boom"); }
  };
  world.CreateGameObject("T")->AddComponent<Thrower>();
  world.CreateGameObject("R")->AddComponent<Recorder>();
  LogCapture log;
  Debug::SetConsoleOutput(false);
  // The exception must neither get out of Frame nor keep the Recorder's Update from running in the
  // same frame.
  world.Frame(0.01f);
  Debug::SetConsoleOutput(true);
  EXPECT_TRUE(log.Contains(LogType::Exception, "boom"));
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), "r.Update"), g_log.end());
}

TEST_F(CoreTest, TransformHierarchyComposesAndKeepsWorldPose) {
  GameObject* p = world.CreateGameObject("P");
  GameObject* c = world.CreateGameObject("C");
  p->GetTransform()->SetPosition({10, 0, 0});
  p->GetTransform()->SetRotation(Quaternion::Euler(0, 90, 0));
  p->GetTransform()->SetLocalScale({2, 2, 2});
  c->GetTransform()->SetPosition({10, 0, 2});
  // True keeps the world pose, so the local position is worked out anew. The offset from the
  // parent is (0, 0, 2); turned back by 90 degrees it is (-2, 0, 0), and divided by the scale of 2
  // it is (-1, 0, 0).
  c->GetTransform()->SetParent(p->GetTransform(), true);
  Vector3 pos = c->GetTransform()->Position();
  EXPECT_NEAR(pos.x, 10, 1e-4);
  EXPECT_NEAR(pos.z, 2, 1e-4);
  Vector3 local = c->GetTransform()->LocalPosition();
  EXPECT_NEAR(local.x, -1, 1e-4) << "left-handed, y up: +90 about y turns +z toward +x";
  EXPECT_NEAR(local.z, 0, 1e-4);
  p->GetTransform()->SetPosition({0, 0, 0});
  // The child follows its parent: (-1, 0, 0) scaled and turned is (0, 0, 2), so x is 0.
  EXPECT_NEAR(c->GetTransform()->Position().x, 0, 1e-4);
  EXPECT_EQ(p->GetTransform()->Find("C"), c->GetTransform());
  GameObject* d = world.CreateGameObject("D", p->GetTransform());
  // D was added behind C; moving it to the front pushes C to index 1.
  d->GetTransform()->SetAsFirstSibling();
  EXPECT_EQ(p->GetTransform()->GetChild(0), d->GetTransform());
  EXPECT_EQ(c->GetTransform()->GetSiblingIndex(), 1);
  // C is already a child of P, so this would make P its own ancestor.
  p->GetTransform()->SetParent(c->GetTransform());
  EXPECT_EQ(p->GetTransform()->Parent(), nullptr) << "a cycle is refused";
}

TEST(DebugErrorHookTest, HearsErrorsAndExceptionsOnlyAndNotItsOwn) {
  std::vector<std::string> heard;
  Debug::SetConsoleOutput(false);
  Debug::SetErrorHook([&](LogType type, std::string_view message) {
    heard.push_back(std::string(LogTypeName(type)) + " " + std::string(message));
    // What the hook itself writes, errors too, is written but not heard.
    Debug::LogError("from the hook");
  });
  LogCapture log;
  Debug::Log("a");
  Debug::LogWarning("b");
  Debug::LogError("c");
  Debug::LogException("d");
  // Fails on purpose: heard already holds c and d, and the failure becomes the third entry.
  DH_ASSERT(heard.empty());
  // The hook refers to the local heard but is stored for the whole process, so it must come off
  // before the test ends.
  Debug::SetErrorHook(nullptr);
  Debug::LogError("e");
  Debug::SetConsoleOutput(true);
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0], "error c");
  EXPECT_EQ(heard[1], "exception d");
  // A search from position 0 backwards can match only at the start, so this checks the prefix.
  EXPECT_EQ(heard[2].rfind("exception Assertion failed: heard.empty() (", 0), 0u) << heard[2];
  EXPECT_NE(heard[2].find("core_test.cpp:"), std::string::npos) << heard[2];
  // d and the failed assertion are exception entries and not counted here.
  EXPECT_EQ(log.OfType(LogType::Error).size(), 5u);  // c, e and the hook's three
}

TEST(RandomTest, RangesAndSeeding) {
  Random::InitState(42);
  int first = Random::Range(0, 1000);
  Random::InitState(42);
  EXPECT_EQ(Random::Range(0, 1000), first);
  bool sawMin = false, sawMax = false;
  // The range has 100 values, so 5000 draws are ample to meet both ends, and the fixed seed makes
  // every run draw the same numbers.
  for (int i = 0; i < 5000; ++i) {
    int v = Random::Range(100, 200);
    ASSERT_GE(v, 100);
    ASSERT_LT(v, 200) << "the maximum is exclusive";
    sawMin |= v == 100;
    sawMax |= v == 199;
    float f = Random::Range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    // The float range may return its maximum, unlike the int range.
    ASSERT_LE(f, 1.0f);
  }
  EXPECT_TRUE(sawMin && sawMax);
  // An empty range gives its minimum.
  EXPECT_EQ(Random::Range(5, 5), 5);
}
