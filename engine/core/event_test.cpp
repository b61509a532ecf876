/*
 * Drives the event types by letting handlers append to a log and comparing that log with the calls
 * expected, in order. Plain events are local to their test, while the component tests share one
 * global event and one global call list, which their fixture empties. The static event tests work
 * on a process-wide registry and one shared static event, so they compare the registry with a
 * starting count and leave no handler behind that refers to a dead local log. Several handlers
 * add, remove, clear or raise from inside a raise, which pins down the snapshot behaviour.
 */
#include "engine/core/event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"

using engine::Event;

namespace {
// Not an engine object, so its handlers get no guard: a listener must outlive the event or be
// removed. On and Other have the same member pointer type, so only the pointer's bytes tell their
// subscriptions apart.
struct Listener {
  std::vector<std::string>* log;
  std::string name;
  void On(int v) { log->push_back(name + std::to_string(v)); }
  void Other(int v) { log->push_back(name + "other" + std::to_string(v)); }
};
}  // namespace

TEST(EventTest, HandlersRunInOrderAndRemoveByIdentity) {
  std::vector<std::string> log;
  Listener a{&log, "a"}, b{&log, "b"};
  Event<int> e;
  e.Raise(0);  // no handler: nothing
  EXPECT_FALSE(e.HasListeners());
  e.Add(&a, &Listener::On);
  e.Add(&b, &Listener::On);
  e.Add(&a, &Listener::Other);
  // A callable has no object or method to match, so the token is the only way to remove this
  // handler alone.
  auto token = e.Add([&](int v) { log.push_back("lambda" + std::to_string(v)); });
  e.Raise(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "aother1", "lambda1"}));
  log.clear();
  EXPECT_TRUE(e.Remove(&a, &Listener::On));
  EXPECT_FALSE(e.Remove(&a, &Listener::On)) << "removing what is not there does nothing";
  EXPECT_TRUE(e.Remove(token));
  e.Raise(2);
  EXPECT_EQ(log, (std::vector<std::string>{"b2", "aother2"}));
}

TEST(EventTest, RemoveTakesTheMostRecentDuplicate) {
  std::vector<std::string> log;
  Listener a{&log, "a"};
  Event<int> e;
  auto first = e.Add([&](int) { log.push_back("x"); });
  e.Add(&a, &Listener::On);
  e.Add(&a, &Listener::On);
  // The search runs from the back, so of the three handlers the one at index 2 goes and the
  // earlier duplicate stays. With the first lambda removed as well, one On is left and the raise
  // logs a single "a7".
  e.Remove(&a, &Listener::On);
  EXPECT_EQ(e.Count(), 2u);
  e.Remove(first);
  e.Raise(7);
  EXPECT_EQ(log, (std::vector<std::string>{"a7"}));
}

TEST(EventTest, RaiseIteratesASnapshot) {
  Event<> e;
  std::vector<std::string> log;
  engine::EventToken second = 0;
  engine::EventToken self = 0;
  // The first Remove finds the list held by the raise and copies it; the later changes edit that
  // copy, which goes from {self, second} to {second}, to empty, to {late}. The raise still walks
  // the old list, which also keeps this running lambda alive after it removes itself, and skips
  // second by its removed flag.
  self = e.Add([&] {
    log.push_back("one-shot");
    e.Remove(self);
    e.Remove(second);  // removed during the raise: does not run later in it
    e.Add([&] { log.push_back("late"); });
  });
  second = e.Add([&] { log.push_back("second"); });
  e.Raise();
  EXPECT_EQ(log, (std::vector<std::string>{"one-shot"}));
  log.clear();
  e.Raise();
  EXPECT_EQ(log, (std::vector<std::string>{"late"}));
}

namespace {
// A plain Event, not a StaticEvent, so StaticEvents::ClearAll does not reach it and the fixture
// has to clear it.
Event<int> g_hit;
std::vector<std::string> g_calls;

// A listens first and destroys B at once; B, listening second, removes its
// handler in OnDestroy. The raise that is under way must not call B.
class Hitter : public engine::Behaviour {
 public:
  engine::GameObject* victim = nullptr;
  void OnEnable() override { g_hit.Add(this, &Hitter::OnHit); }
  void OnDisable() override { g_hit.Remove(this, &Hitter::OnHit); }
  void OnHit(int) {
    g_calls.push_back("A");
    engine::Object::DestroyImmediate(victim);
  }
};
class Victim : public engine::Behaviour {
 public:
  // Read only in OnDestroy, so setting it after AddComponent returns is early enough. When false,
  // the handler stays subscribed and only its guard keeps it from running on the destroyed
  // component.
  bool removeInOnDestroy = true;
  void Awake() override { g_hit.Add(this, &Victim::OnHit); }
  void OnDestroy() override {
    if (removeInOnDestroy) g_hit.Remove(this, &Victim::OnHit);
  }
  void OnHit(int) { g_calls.push_back("B"); }
};
// Owns its subscription: nothing to remove by hand.
class Owner : public engine::Behaviour {
 public:
  void Awake() override { _sub = g_hit.Subscribe(this, &Owner::OnHit); }
  void OnHit(int v) { g_calls.push_back("owner" + std::to_string(v)); }

 private:
  engine::Subscription _sub;
};

class EventObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_hit.Clear();
    g_calls.clear();
  }
  // Runs before the world member is destroyed, so the event is already empty when the world goes.
  void TearDown() override { g_hit.Clear(); }
  engine::World world;
};
}  // namespace

TEST_F(EventObjectTest, AnObjectDestroyedByAnEarlierHandlerIsNotCalled) {
  for (bool removes : {true, false}) {
    SCOPED_TRACE(removes ? "B removes its handler in OnDestroy" : "B removes nothing");
    g_calls.clear();
    auto* a = world.CreateGameObject("A")->AddComponent<Hitter>();
    auto* bObject = world.CreateGameObject("B");
    // B is created after A, so its handler comes second and is still ahead in the snapshot when
    // A's handler destroys it.
    bObject->AddComponent<Victim>()->removeInOnDestroy = removes;
    a->victim = bObject;
    g_hit.Raise(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A"}));
    g_calls.clear();
    // The object was destroyed during the first raise, so the pointer must not be used again when
    // Hitter::OnHit runs in the second.
    a->victim = nullptr;
    g_hit.Raise(2);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A"}));
    EXPECT_EQ(g_hit.Count(), 1u) << "a destroyed object's handler goes at the next raise";
    // The world is shared by both rounds, so A has to go here; otherwise its handler would also
    // run in the next round and log a second "A".
    engine::Object::DestroyImmediate(a->GetGameObject());
  }
}

TEST_F(EventObjectTest, ASubscriptionGoesWithItsOwner) {
  engine::GameObject* go = world.CreateGameObject("O");
  go->AddComponent<Owner>();
  g_hit.Raise(1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"owner1"}));
  EXPECT_EQ(g_hit.Count(), 1u);
  // No raise is needed before the count drops: the component's Subscription member removes the
  // handler in its destructor, whereas a guarded handler without one stays in the list until a
  // raise prunes it.
  engine::Object::DestroyImmediate(go);
  EXPECT_EQ(g_hit.Count(), 0u) << "the subscription removed its handler";
  g_hit.Raise(2);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"owner1"}));
}

TEST(EventTest, SubscriptionsRemoveThemselvesAndOutliveTheirEvent) {
  std::vector<std::string> log;
  engine::Subscription kept;
  {
    Event<int> e;
    {
      engine::Subscription sub = e.Subscribe([&](int v) { log.push_back("s" + std::to_string(v)); });
      EXPECT_TRUE(sub);
      kept = e.Subscribe([&](int v) { log.push_back("k" + std::to_string(v)); });
      e.Raise(1);
    }
    e.Raise(2);
    engine::Subscription moved = std::move(kept);
    // Moving sets the source's token to 0, so it tests false and only the new holder can remove
    // the handler.
    EXPECT_FALSE(kept);
    moved.Reset();
    e.Raise(3);
    // A moved-from subscription can be assigned again. This one is still held when the event dies
    // at the end of the block, so its weak pointer expires and the later Reset finds nothing to
    // call.
    kept = e.Subscribe([&](int) { log.push_back("late"); });
  }
  EXPECT_FALSE(kept) << "its event is gone";
  kept.Reset();  // does nothing
  EXPECT_EQ(log, (std::vector<std::string>{"s1", "k1", "k2"}));
}

TEST(EventTest, RemoveAllClearsEveryHandlerOfAnOwner) {
  std::vector<std::string> log;
  Listener a{&log, "a"}, b{&log, "b"};
  Event<int> e;
  e.Add(&a, &Listener::On);
  e.Add(&b, &Listener::On);
  e.Add(&a, &Listener::Other);
  e.Add([&](int) { log.push_back("lambda"); });
  // Only the object pointer is compared, so On and Other of a both go, while the lambda, whose
  // identity holds a null object, stays.
  EXPECT_EQ(e.RemoveAll(&a), 2u);
  EXPECT_EQ(e.RemoveAll(&a), 0u);
  e.Raise(1);
  EXPECT_EQ(log, (std::vector<std::string>{"b1", "lambda"}));
}

TEST(EventTest, RemovedDuringARaiseByAnotherHandler) {
  // Removed by object identity and by RemoveAll, and by clearing the event.
  std::vector<std::string> log;
  Listener a{&log, "a"}, b{&log, "b"};
  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how);
    log.clear();
    Event<int> e;
    e.Add([&](int) {
      if (how == 0) e.Remove(&b, &Listener::On);
      if (how == 1) e.RemoveAll(&b);
      if (how == 2) e.Clear();
    });
    e.Add(&b, &Listener::On);
    e.Add(&a, &Listener::On);
    e.Raise(1);
    // Clear marks every handler as removed, a's included, so nothing is logged; the other two ways
    // mark only b's, and a still runs.
    EXPECT_EQ(log, how == 2 ? std::vector<std::string>{} : std::vector<std::string>{"a1"});
  }
}

// ---- owned and static events ------------------------------------------------

namespace {
struct Announcer {
  static inline engine::StaticEvent<Announcer, int> Said;
  engine::OwnedEvent<Announcer, int> Changed;
  static void Say(int v) { Said.Raise(v); }
  void Change(int v) { Changed(v); }
};

// Access is checked as part of the requirement, so a private or protected member makes the concept
// false instead of stopping the build. The check on Event<int> shows that it can also be true.
template <class E>
concept RaisableByAnyone = requires(const E& e) { e.Raise(1); };
template <class E>
concept ClearableByAnyone = requires(E& e) { e.Clear(); };
}  // namespace

TEST(OwnedEventTest, OnlyTheOwnerRaisesOrClears) {
  static_assert(RaisableByAnyone<Event<int>>);
  static_assert(!RaisableByAnyone<engine::OwnedEvent<Announcer, int>>);
  static_assert(!RaisableByAnyone<engine::StaticEvent<Announcer, int>>);
  static_assert(!ClearableByAnyone<engine::OwnedEvent<Announcer, int>>);
  std::vector<int> heard;
  Announcer owner;
  engine::Subscription sub = owner.Changed.Subscribe([&](int v) { heard.push_back(v); });
  EXPECT_EQ(owner.Changed.Count(), 1u);
  owner.Change(3);
  sub.Reset();
  owner.Change(4);
  EXPECT_EQ(heard, std::vector<int>{3});
  EXPECT_FALSE(owner.Changed.HasListeners());
}

TEST(StaticEventsTest, ClearAllEmptiesEveryStaticEventAndNothingElse) {
  // Other static events in the program, such as Announcer::Said, are counted too, so the test
  // compares with this starting value and not with a fixed number.
  const std::size_t registered = engine::StaticEvents::Count();
  std::vector<std::string> log;
  Announcer owner;
  {
    engine::StaticEvent<Announcer, int> local;  // registers while it lives
    EXPECT_EQ(engine::StaticEvents::Count(), registered + 1);
    local.Add([&](int) { log.push_back("local"); });
    Announcer::Said.Add([&](int v) { log.push_back("said" + std::to_string(v)); });
    engine::Subscription sub = Announcer::Said.Subscribe([&](int) { log.push_back("sub"); });
    owner.Changed.Add([&](int v) { log.push_back("changed" + std::to_string(v)); });
    // Clearing drops the handlers but not the token counter, so the handler added below gets a
    // higher token than sub holds. When sub is destroyed its token matches nothing, and "again"
    // survives to log "again5".
    engine::StaticEvents::ClearAll();
    EXPECT_EQ(local.Count(), 0u);
    EXPECT_EQ(Announcer::Said.Count(), 0u);
    Announcer::Say(1);
    owner.Change(2);
    EXPECT_EQ(log, std::vector<std::string>{"changed2"}) << "an instance's event keeps its handlers";
    // The subscription outlives its handler: going now removes nothing else.
    Announcer::Said.Add([&](int v) { log.push_back("again" + std::to_string(v)); });
  }
  EXPECT_EQ(engine::StaticEvents::Count(), registered) << "a static event that ends leaves the list";
  Announcer::Say(5);
  EXPECT_EQ(log, (std::vector<std::string>{"changed2", "again5"})) << "one added after ClearAll runs";
  // Said outlives this test and its last handler refers to the local log, so it must be emptied
  // before log is destroyed.
  engine::StaticEvents::ClearAll();
}

TEST(StaticEventsTest, ClearAllDuringARaiseStopsTheRestOfIt) {
  std::vector<std::string> log;
  Announcer::Said.Add([&](int) {
    log.push_back("first");
    // Marks both handlers as removed and drops the list, while the raise's snapshot keeps this
    // lambda alive until it returns. The second Say then finds no list at all.
    engine::StaticEvents::ClearAll();
  });
  Announcer::Said.Add([&](int) { log.push_back("second"); });
  Announcer::Say(1);
  Announcer::Say(2);
  EXPECT_EQ(log, std::vector<std::string>{"first"});
}

TEST(EventTest, ChangesDuringARaiseGoToTheNextOneAndNestedRaisesSeeThem) {
  // Several adds and a removal inside one raise, then a raise from inside it:
  // the outer raise keeps its view, the nested one sees the changes.
  std::vector<std::string> log;
  Event<> e;
  bool first = true;
  EventToken b = 0;
  e.Add([&] {
    log.push_back("A");
    if (!first) return;
    // Must be set before the nested raise, which runs this handler again: the flag makes it return
    // there instead of recursing without end. The nested raise walks {A, C, D}, then the outer one
    // resumes with {A, B} and skips B, giving A, A, C, D.
    first = false;
    e.Add([&] { log.push_back("C"); });
    e.Add([&] { log.push_back("D"); });
    e.Remove(b);
    e.Raise();
  });
  b = e.Add([&] { log.push_back("B"); });
  e.Raise();
  EXPECT_EQ(log, (std::vector<std::string>{"A", "A", "C", "D"}));
  log.clear();
  e.Raise();
  EXPECT_EQ(log, (std::vector<std::string>{"A", "C", "D"}));
  EXPECT_EQ(e.Count(), 3u);
}
