/*
 * Builds small worlds of boxes, balls and meshes, lets game time pass, and checks what the
 * simulation did to transforms, contact callbacks and ray hits. The fixture owns the world and
 * makes objects with Box and Floor; a Recorder on an object turns the callbacks it hears into
 * lists of names, which a test compares after Run or world.Frame returns. Objects that will be
 * moved into or out of contact usually get a short run first, so the simulation knows them where
 * they started. Gravity and the layer matrix are changed through static Physics calls, so the
 * fixture resets them around each test.
 */
#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_scene.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/mesh.h"

using namespace engine;

namespace {

// Writes down every contact callback its object hears, by the other side's name.
class Recorder : public Behaviour {
 public:
  // Names rather than pointers, so a log can still be read once the other object is destroyed.
  // Comparing a whole list checks the count and the partner in one go.
  std::vector<std::string> enters, stays, exits, collisions, collisionExits;
  Collision lastCollision;
  // Optional hook, run after the enter is logged, so a hook that destroys the other object still
  // leaves its entry behind.
  std::function<void(Collider&)> onEnter;
  std::vector<std::string>* outliving = nullptr;  // enters, kept where the object's destroy cannot take them

  // The logs are written before the hook runs, because the hook may destroy the other object.
  void OnTriggerEnter(Collider& other) override {
    enters.push_back(other.Name());
    if (outliving) outliving->push_back(other.Name());
    if (onEnter) onEnter(other);
  }
  void OnTriggerStay(Collider& other) override { stays.push_back(other.Name()); }
  void OnTriggerExit(Collider& other) override { exits.push_back(other.Name()); }
  // Keeps a copy of the whole collision, so contacts and velocities can be checked after the
  // callback has returned. Each new enter overwrites the one before.
  void OnCollisionEnter(Collision& c) override {
    collisions.push_back(c.collider->Name());
    lastCollision = c;
  }
  void OnCollisionExit(Collision& c) override { collisionExits.push_back(c.collider->Name()); }
};

// Static means no Rigidbody of the object's own. Under a parent that has one, such a collider
// becomes part of the parent's body.
enum class Kind { Static, Kinematic, Dynamic };

// The results go into parameterized test names, where GoogleTest takes only letters, digits and
// underscores. The "?" is reached only by a value outside the enum.
const char* KindName(Kind k) {
  switch (k) {
    case Kind::Static: return "static";
    case Kind::Kinematic: return "kinematic";
    case Kind::Dynamic: return "dynamic";
  }
  return "?";
}

// GoogleTest builds a new fixture object for each test, so each starts with an empty world and no
// leftover contacts.
class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Physics::ResetSettings();
    Debug::SetConsoleOutput(false);
  }
  // Resets again on the way out, so tests of other fixtures in the same process don't inherit this
  // one's gravity or ignored layers.
  void TearDown() override {
    Physics::ResetSettings();
    Debug::SetConsoleOutput(true);
  }

  // Position is in world space even under a parent, since it goes through SetPosition after the
  // parent is set. Kind::Static adds no Rigidbody; the other two add one and differ only in the
  // kinematic flag.
  GameObject* Box(const std::string& name, Vector3 position, Vector3 size, Kind kind, bool trigger = false,
                  Transform* parent = nullptr) {
    GameObject* go = world.CreateGameObject(name, parent);
    go->GetTransform()->SetPosition(position);
    if (kind != Kind::Static) go->AddComponent<Rigidbody>()->SetIsKinematic(kind == Kind::Kinematic);
    auto* box = go->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetIsTrigger(trigger);
    return go;
  }
  // `top` is the height of the surface, not of the centre: the slab is 1 thick, so top 0 puts its
  // centre at -0.5 and it spans -1 to 0. It reaches 10 units out from the origin in x and z.
  GameObject* Floor(float top = 0, int layer = 0) {
    GameObject* f = Box("Floor", {0, top - 0.5f, 0}, {20, 1, 20}, Kind::Static);
    f->SetLayer(layer);
    return f;
  }
  PhysicsScene& Scene() { return PhysicsScene::For(world); }
  // Seconds of game time in frames of 1/60 s.
  void Run(float seconds) { world.RunFor(seconds); }

  World world;
};

// ---- triggers --------------------------------------------------------------

struct TriggerCase {
  // `trigger` is the kind of the zone, `other` the kind of the solid visitor.
  Kind trigger, other;
};

class TriggerTable : public PhysicsTest, public ::testing::WithParamInterface<TriggerCase> {};

// Runs for all nine pairings of kinds. Only static against static must stay silent.
TEST_P(TriggerTable, EnterAndExitNeedABodyOnOneSide) {
  // Without gravity a dynamic zone or visitor stays where the test puts it, so all kinds can share
  // the same positions.
  Physics::SetGravity(Vector3::Zero());
  const TriggerCase c = GetParam();
  GameObject* zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, c.trigger, true);
  GameObject* visitor = Box("Visitor", {5, 0, 0}, {0.5f, 0.5f, 0.5f}, c.other);
  auto* zoneLog = zone->AddComponent<Recorder>();
  auto* visitorLog = visitor->AddComponent<Recorder>();
  // The zone spans -1 to 1 and the visitor 4.75 to 5.25, so nothing may be heard yet.
  Run(0.1f);
  EXPECT_TRUE(zoneLog->enters.empty());

  // The visitor now spans 0.25 to 0.75 in x, wholly inside the zone.
  visitor->GetTransform()->SetPosition({0.5f, 0, 0});
  Run(0.1f);
  const bool expected = c.trigger != Kind::Static || c.other != Kind::Static;
  EXPECT_EQ(zoneLog->enters, expected ? std::vector<std::string>{"Visitor"} : std::vector<std::string>{});
  EXPECT_EQ(visitorLog->enters, expected ? std::vector<std::string>{"Zone"} : std::vector<std::string>{});
  // At 0.02 s a step, 0.1 s holds several steps: the first overlapping one raises the enter and
  // later ones raise stays.
  EXPECT_EQ(!zoneLog->stays.empty(), expected);

  visitor->GetTransform()->SetPosition({5, 0, 0});
  Run(0.1f);
  EXPECT_EQ(zoneLog->exits, expected ? std::vector<std::string>{"Visitor"} : std::vector<std::string>{});
  EXPECT_EQ(visitorLog->exits, expected ? std::vector<std::string>{"Zone"} : std::vector<std::string>{});
  // Counted again after the visit is over, so an extra enter raised while leaving would show up
  // here.
  EXPECT_EQ(zoneLog->enters.size(), expected ? 1u : 0u) << "one enter per visit";
  EXPECT_TRUE(zoneLog->collisions.empty()) << "a trigger never collides";
}

std::vector<TriggerCase> AllTriggerCases() {
  std::vector<TriggerCase> out;
  for (Kind t : {Kind::Static, Kind::Kinematic, Kind::Dynamic})
    for (Kind o : {Kind::Static, Kind::Kinematic, Kind::Dynamic}) out.push_back({t, o});
  return out;
}

// The generator names each case by its kinds, such as static_trigger_vs_dynamic, so a failing
// pairing can be read from the test's name.
INSTANTIATE_TEST_SUITE_P(Kinds, TriggerTable, ::testing::ValuesIn(AllTriggerCases()),
                         [](const ::testing::TestParamInfo<TriggerCase>& i) {
                           return std::string(KindName(i.param.trigger)) + "_trigger_vs_" + KindName(i.param.other);
                         });

// The ball has the body but no collider, and the child has the trigger but no body. Callbacks must
// reach behaviours on both objects.
TEST_F(PhysicsTest, TriggerOnAChildReportsToTheBodyObjectToo) {
  Physics::SetGravity(Vector3::Zero());
  GameObject* ball = world.CreateGameObject("Ball");
  ball->AddComponent<Rigidbody>()->SetIsKinematic(true);
  auto* ballLog = ball->AddComponent<Recorder>();
  GameObject* volume = Box("Volume", {0, 0, 0}, {1, 1, 1}, Kind::Static, true, ball->GetTransform());
  auto* volumeLog = volume->AddComponent<Recorder>();
  // The item has no body either, so the pair counts only through the ball's kinematic body.
  Box("Item", {3, 0, 0}, {0.2f, 0.2f, 0.2f}, Kind::Static);
  Run(0.05f);
  EXPECT_EQ(volume->GetComponent<Collider>()->AttachedRigidbody(), ball->GetComponent<Rigidbody>());

  // The ball rolls onto a static item: the kinematic body makes the pair count.
  ball->GetTransform()->SetPosition({3, 0, 0});
  // Only the ball was moved; the volume reaches x = 3 as its child, which the simulation has to
  // pick up from the parent's transform.
  Run(0.05f);
  EXPECT_EQ(volumeLog->enters, std::vector<std::string>{"Item"});
  EXPECT_EQ(ballLog->enters, std::vector<std::string>{"Item"});
}

// ---- solid contacts ----------------------------------------------------------

TEST_F(PhysicsTest, FallingBodyRaisesOneCollisionEnterOnBothSidesAndComesToRest) {
  GameObject* floor = Floor();
  auto* floorLog = floor->AddComponent<Recorder>();
  GameObject* ball = world.CreateGameObject("Ball");
  ball->GetTransform()->SetPosition({0, 2, 0});
  auto* rb = ball->AddComponent<Rigidbody>();
  ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
  auto* ballLog = ball->AddComponent<Recorder>();

  // The ball's underside starts 1.5 above the floor. Earth gravity takes it about 0.44 down in 0.3
  // s, so it is falling but has not landed.
  Run(0.3f);
  EXPECT_LT(ball->GetTransform()->Position().y, 2.0f) << "it falls";
  EXPECT_TRUE(ballLog->collisions.empty());
  Run(3.0f);
  // Exactly one entry after three seconds: resting on the floor must not raise further enters, and
  // neither may small bounces while settling.
  EXPECT_EQ(ballLog->collisions, std::vector<std::string>{"Floor"});
  EXPECT_EQ(floorLog->collisions, std::vector<std::string>{"Ball"});
  // Fatal on failure, because contacts[0] is read below and an empty vector has no first element.
  ASSERT_FALSE(floorLog->lastCollision.contacts.empty());
  // A Collision describes the other side: the floor, which has no body, is given the ball's body
  // and object.
  EXPECT_EQ(floorLog->lastCollision.rigidbody, rb);
  EXPECT_EQ(floorLog->lastCollision.gameObject, ball);
  // As the floor sees it: pushed down, by a ball coming down at it.
  EXPECT_LT(floorLog->lastCollision.contacts[0].normal.y, -0.9f);
  // The relative velocity is the listener's own minus the other's: the floor's 0 minus the ball's
  // negative y gives a positive value.
  EXPECT_GT(floorLog->lastCollision.relativeVelocity.y, 1.0f);
  EXPECT_GT(ballLog->lastCollision.contacts[0].normal.y, 0.9f);
  EXPECT_NEAR(ball->GetTransform()->Position().y, 0.5f, 0.05f);
  EXPECT_TRUE(rb->IsSleeping());
  // Falling asleep on the floor is not leaving it, so no exit may be raised.
  EXPECT_TRUE(ballLog->collisionExits.empty());

  // Woken by an impulse it leaves the floor and comes back: exit, then enter.
  rb->AddImpulse({0, 5, 0});
  // Awake at once, before a step has run. A sleeping body would otherwise not move under the
  // impulse.
  EXPECT_FALSE(rb->IsSleeping());
  Run(0.3f);
  EXPECT_EQ(ballLog->collisionExits, std::vector<std::string>{"Floor"});
  Run(2.0f);
  // Two in total: the first landing and the one after the impulse.
  EXPECT_EQ(ballLog->collisions.size(), 2u);
}

// Bullet's pools hold fewer contacts than this; the rest come from the heap,
// and going (some from each) and coming again must work alike.
TEST_F(PhysicsTest, MoreTouchingPairsThanThePoolsHoldAllRestAndLeave) {
  Floor();
  // 30 by 30 boxes make 900. They are 0.3 wide and 0.6 apart, so none touches its neighbour and
  // each touches only the floor: one pair per box. The outer centres at 8.7 keep the grid on the
  // floor, which ends at 10.
  std::vector<GameObject*> boxes;
  for (int i = 0; i < 30; ++i)
    for (int j = 0; j < 30; ++j)
      boxes.push_back(Box("Box", {-8.7f + 0.6f * i, 0.16f, -8.7f + 0.6f * j}, {0.3f, 0.3f, 0.3f}, Kind::Dynamic));
  Run(0.5f);
  EXPECT_EQ(Scene().ContactCount(), 900);
  int resting = 0;
  // The comparison adds 1 or 0, which counts the boxes whose centre is within 0.02 of half their
  // height.
  for (GameObject* b : boxes) resting += std::fabs(b->GetTransform()->Position().y - 0.15f) < 0.02f;
  EXPECT_EQ(resting, 900);

  // Every other one leaves (the first made come from the pools, the last from the heap).
  for (std::size_t k = 0; k < boxes.size(); k += 2) boxes[k]->SetActive(false);
  // Half of 900 went inactive, so 450 pairs must be left.
  Run(0.1f);
  EXPECT_EQ(Scene().ContactCount(), 450);
  // They come back where they rested, so the pairs must form again and the count return to 900.
  for (std::size_t k = 0; k < boxes.size(); k += 2) boxes[k]->SetActive(true);
  Run(0.5f);
  EXPECT_EQ(Scene().ContactCount(), 900);
}

TEST_F(PhysicsTest, KinematicAndStaticSolidsNeverCollide) {
  Physics::SetGravity(Vector3::Zero());
  GameObject* wall = Box("Wall", {0, 0, 0}, {1, 1, 1}, Kind::Static);
  GameObject* mover = Box("Mover", {3, 0, 0}, {1, 1, 1}, Kind::Kinematic);
  auto* wallLog = wall->AddComponent<Recorder>();
  Run(0.05f);
  // The mover now spans -0.3 to 0.7 and the wall -0.5 to 0.5. They overlap, so silence cannot be
  // put down to distance.
  mover->GetTransform()->SetPosition({0.2f, 0, 0});
  Run(0.2f);
  EXPECT_TRUE(wallLog->collisions.empty());
  // The pair is not merely silent: with no dynamic side it is not counted as a contact at all.
  EXPECT_EQ(Scene().ContactCount(), 0);
}

// The pusher covers 2 units in 60 frames, from -2 to 0. Its front face starts 1 unit short of the
// crate and so meets it about halfway through.
TEST_F(PhysicsTest, KinematicBodyMovedByItsTransformPushesDynamicOnes) {
  Physics::SetGravity(Vector3::Zero());
  GameObject* pusher = Box("Pusher", {-2, 0, 0}, {1, 1, 1}, Kind::Kinematic);
  GameObject* crate = Box("Crate", {0, 0, 0}, {1, 1, 1}, Kind::Dynamic);
  auto* crateLog = crate->AddComponent<Recorder>();
  Run(0.05f);
  for (int i = 0; i < 60; ++i) {
    Vector3 p = pusher->GetTransform()->Position();
    // Moves 1/30 of a unit a frame, which is 2 units per second, rather than jumping. The crate is
    // met by a face in motion and not by a deep overlap.
    pusher->GetTransform()->SetPosition(p + Vector3{2.0f / 60, 0, 0});
    world.Frame(1.0f / 60);
  }
  // One enter for the whole push: the crate must not lose and regain the pusher along the way.
  EXPECT_EQ(crateLog->collisions, std::vector<std::string>{"Pusher"});
  EXPECT_GT(crate->GetTransform()->Position().x, 0.3f) << "pushed ahead of the pusher";
  EXPECT_GT(crate->GetComponent<Rigidbody>()->Velocity().x, 0.5f);
  EXPECT_NEAR(pusher->GetTransform()->Position().x, 0.0f, 1e-4f) << "a kinematic body goes where it is put";
}

// ---- leaving the world ---------------------------------------------------------

TEST_F(PhysicsTest, BodyDestroyedInACallbackRaisesNothingMoreEvenInTheSameFrame) {
  Physics::SetGravity(Vector3::Zero());
  GameObject* zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, Kind::Static, true);
  GameObject* coin = Box("Coin", {5, 0, 0}, {0.5f, 0.5f, 0.5f}, Kind::Dynamic);
  auto* zoneLog = zone->AddComponent<Recorder>();
  std::vector<std::string> coinHeard;
  // The coin's own Recorder goes with the coin, so what it hears is also kept in a list on the
  // test's stack.
  coin->AddComponent<Recorder>()->outliving = &coinHeard;
  // Destroys the coin in the middle of the callbacks, when the coin's own side of the same pair
  // has yet to be told.
  zoneLog->onEnter = [&](Collider& other) { Object::Destroy(other.GetGameObject()); };
  // One step with the coin outside, so it is already counted in `before`.
  world.Frame(0.02f);
  const int before = Scene().ObjectCount();

  coin->GetTransform()->SetPosition({0, 0, 0});
  world.Frame(0.1f);  // five fixed steps in one frame
  EXPECT_EQ(zoneLog->enters, std::vector<std::string>{"Coin"});
  EXPECT_TRUE(zoneLog->stays.empty()) << "the steps after the destroy see no coin";
  EXPECT_EQ(Scene().ObjectCount(), before - 1) << "out of the simulation in the same frame";
  // More frames, so that an exit raised late, once the coin is really gone, would also be caught.
  world.RunFrames(10);
  EXPECT_TRUE(zoneLog->exits.empty());
  EXPECT_TRUE(coinHeard.empty()) << "the coin heard of it after the zone destroyed it";
}

TEST_F(PhysicsTest, DeactivatedBodyLeavesSilentlyAndComesBackWithAFreshEnter) {
  Physics::SetGravity(Vector3::Zero());
  GameObject* zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, Kind::Static, true);
  GameObject* coin = Box("Coin", {0.2f, 0, 0}, {0.5f, 0.5f, 0.5f}, Kind::Kinematic);
  auto* zoneLog = zone->AddComponent<Recorder>();
  Run(0.1f);
  ASSERT_EQ(zoneLog->enters.size(), 1u);

  coin->SetActive(false);
  Run(0.1f);
  // Going inactive drops the pair without an exit. Code that tracks who is inside a zone cannot
  // count on hearing one.
  EXPECT_TRUE(zoneLog->exits.empty());
  // Taken after the coin has left, so the comparison covers only steps in which it was absent.
  std::size_t stays = zoneLog->stays.size();
  Run(0.1f);
  EXPECT_EQ(zoneLog->stays.size(), stays);

  coin->SetActive(true);
  Run(0.1f);
  // The old pair was forgotten, so the same overlap counts as new and raises a second enter.
  EXPECT_EQ(zoneLog->enters.size(), 2u);

  // A disabled collider alone leaves too.
  coin->GetComponent<BoxCollider>()->SetEnabled(false);
  Run(0.1f);
  EXPECT_TRUE(zoneLog->exits.empty());
}

TEST_F(PhysicsTest, DestroyedOutsideACallbackRaisesNoExit) {
  Physics::SetGravity(Vector3::Zero());
  GameObject* zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, Kind::Static, true);
  GameObject* coin = Box("Coin", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, Kind::Dynamic);
  auto* zoneLog = zone->AddComponent<Recorder>();
  Run(0.1f);
  ASSERT_EQ(zoneLog->enters.size(), 1u);
  Object::Destroy(coin);
  Run(0.5f);
  EXPECT_TRUE(zoneLog->exits.empty());
  // The pair must also be gone from the contact count, not just be silent.
  EXPECT_EQ(Scene().ContactCount(), 0);
}

// ---- layers and rays -----------------------------------------------------------

TEST_F(PhysicsTest, LayerMatrixKeepsLayersApartAndAppliesToLivePairs) {
  // Floor on layer 9, ghost on 8 and crate on the default 0, so the ignored pair of layers below
  // touches only the ghost.
  Floor(0, 9);
  GameObject* ghost = Box("Ghost", {-2, 0.5f, 0}, {1, 1, 1}, Kind::Dynamic);
  ghost->SetLayer(8);
  GameObject* crate = Box("Crate", {2, 0.5f, 0}, {1, 1, 1}, Kind::Dynamic);
  // Lets both boxes settle first, so that the change of the matrix has to act on contacts that
  // already exist.
  Run(1.0f);
  EXPECT_NEAR(ghost->GetTransform()->Position().y, 0.5f, 0.05f);

  Physics::IgnoreLayerCollision(8, 9);
  // Set as (8, 9) and read as (9, 8): the order of the two layers must not matter.
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
  Run(1.0f);
  EXPECT_LT(ghost->GetTransform()->Position().y, -1.0f) << "falls through the floor it rested on";
  EXPECT_NEAR(crate->GetTransform()->Position().y, 0.5f, 0.05f);

  // A layer change on a live object counts too.
  crate->SetLayer(8);
  // The crate now shares the ghost's layer, so the pair ignored earlier applies to it without a
  // new call.
  Run(1.0f);
  EXPECT_LT(crate->GetTransform()->Position().y, -1.0f);
}

TEST_F(PhysicsTest, RaycastReportsTheNearestHitWithinTheMaskAndDistance) {
  Floor(0, 9);
  GameObject* crate = Box("Crate", {0, 1, 0}, {1, 1, 1}, Kind::Kinematic);
  crate->SetLayer(8);
  GameObject* mist = Box("Mist", {0, 3, 0}, {2, 1, 2}, Kind::Static, true);

  struct Case {
    std::uint32_t mask;
    QueryTriggerInteraction triggers;
    float maxDistance;
    const char* expected;  // null: no hit
    float distance;
  };
  // The first two rows differ only in whether triggers count, which lets the ray through the mist
  // to the crate. The mask 1 << 9 picks the floor alone, and a ray of 4.9 ends 0.1 short of it.
  // Nothing is on layer 3.
  const Case cases[] = {
      {Physics::kAllLayers, QueryTriggerInteraction::UseGlobal, 100, "Mist", 1.5f},
      {Physics::kAllLayers, QueryTriggerInteraction::Ignore, 100, "Crate", 3.5f},
      {1u << 9, QueryTriggerInteraction::Ignore, 100, "Floor", 5.0f},
      {1u << 9, QueryTriggerInteraction::Ignore, 4.9f, nullptr, 0},
      {1u << 3, QueryTriggerInteraction::Collide, 100, nullptr, 0},
      {(1u << 8) | (1u << 9), QueryTriggerInteraction::Ignore, 100, "Crate", 3.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("mask ") + std::to_string(c.mask) + " max " + std::to_string(c.maxDistance));
    RaycastHit hit;
    bool any = Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, c.maxDistance, c.mask, c.triggers);
    // Stops the test on a mismatch, since the fields of the hit are only looked at when there was
    // one.
    ASSERT_EQ(any, c.expected != nullptr);
    if (!any) continue;
    EXPECT_EQ(hit.collider->Name(), c.expected);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    EXPECT_NEAR(hit.point.y, 5 - c.distance, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    EXPECT_EQ(hit.transform, hit.collider->GetTransform());
  }
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 100, 1u << 8));
  EXPECT_EQ(hit.rigidbody, crate->GetComponent<Rigidbody>());

  // With the default arguments triggers are included, and the hits come nearest first.
  auto all = Physics::RaycastAll({0, 5, 0}, {0, -1, 0}, 100);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].collider->Name(), "Mist");
  EXPECT_EQ(all[1].collider->Name(), "Crate");
  EXPECT_EQ(all[2].collider->Name(), "Floor");

  // Moved objects are seen at once, without a step in between.
  crate->GetTransform()->SetPosition({10, 1, 0});
  mist->SetActive(false);
  // The crate moved aside and the mist went inactive, with no frame run since, so only the floor
  // is left under the ray.
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider->Name(), "Floor");
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, 0, 0}, hit)) << "no direction, no ray";
}

// Ray casts between steps sync only when something changed since the last
// one: each change below comes between two casts of one frame, and the
// second cast must see it.
TEST_F(PhysicsTest, RaycastsBetweenStepsSeeEveryChangeSinceTheLastCast) {
  Floor(0, 9);
  GameObject* cart = world.CreateGameObject("Cart");
  GameObject* crate = Box("Crate", {0, 1, 0}, {1, 1, 1}, Kind::Static, false, cart->GetTransform());
  GameObject* ball = Box("Ball", {5, 2, 0}, {1, 1, 1}, Kind::Dynamic);
  world.Frame(1.0f / 60);
  // Casts down at x and answers with the collider's name and the height hit in hundredths, such as
  // "Crate@150" for a top at 1.5. Rounding to a whole number lets float results be compared as
  // text.
  auto down = [&](float x) {
    RaycastHit hit;
    return Physics::Raycast({x, 5, 0}, {0, -1, 0}, hit, 100, Physics::kAllLayers, QueryTriggerInteraction::Ignore)
               ? hit.collider->Name() + "@" + std::to_string(static_cast<int>(std::lround(hit.point.y * 100)))
               : std::string("none");
  };
  EXPECT_EQ(down(0), "Crate@150");
  EXPECT_EQ(down(0), "Crate@150") << "nothing changed: the same";
  // Twice as high around the same centre at y = 1, so the top goes from 1.5 to 2.
  crate->GetComponent<BoxCollider>()->SetSize({1, 2, 1});
  EXPECT_EQ(down(0), "Crate@200") << "resized";
  // Only the parent moves. The crate's centre rises to 2 and its top to 3.
  cart->GetTransform()->SetPosition({0, 1, 0});
  EXPECT_EQ(down(0), "Crate@300") << "carried by its parent";
  // A dynamic body's transform set by hand must win over the pose the simulation holds, at both
  // the old and the new place.
  ball->GetTransform()->SetPosition({-5, 2, 0});
  EXPECT_EQ(down(5), "Floor@0") << "a body set somewhere else is gone from where it was";
  EXPECT_EQ(down(-5), "Ball@250");
  // The offset lifts the box 1 above its object: the top goes from 3 to 4 though no transform
  // changed.
  crate->GetComponent<BoxCollider>()->SetCenter({0, 1, 0});
  EXPECT_EQ(down(0), "Crate@400") << "its centre moved";
  // The object lives on until the frame runs, but a ray must already pass through it.
  Object::Destroy(crate);
  EXPECT_EQ(down(0), "Floor@0") << "waiting to be destroyed";
  world.Frame(1.0f / 60);
  EXPECT_EQ(down(0), "Floor@0");
}

// ---- shapes -----------------------------------------------------------------

TEST_F(PhysicsTest, CompoundOfChildCollidersMovesAsOneBody) {
  // The bench has a body and no collider of its own; its shape is the two children's boxes. They
  // are 1 high and level with the bench's origin, so all three rest at 0.5.
  Floor();
  GameObject* bench = world.CreateGameObject("Bench");
  bench->GetTransform()->SetPosition({0, 2, 0});
  auto* rb = bench->AddComponent<Rigidbody>();
  GameObject* left = Box("Left", {-1, 2, 0}, {0.5f, 1, 0.5f}, Kind::Static, false, bench->GetTransform());
  GameObject* right = Box("Right", {1, 2, 0}, {0.5f, 1, 0.5f}, Kind::Static, false, bench->GetTransform());
  Run(3.0f);
  EXPECT_NEAR(left->GetTransform()->Position().y, 0.5f, 0.05f);
  EXPECT_NEAR(right->GetTransform()->Position().y, 0.5f, 0.05f);
  EXPECT_NEAR(bench->GetTransform()->Position().y, 0.5f, 0.05f);
  EXPECT_EQ(left->GetComponent<Collider>()->AttachedRigidbody(), rb);

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({1, 5, 0}, {0, -1, 0}, hit));
  // The hit names the child whose box was struck, while the body is the parent's, so parts of a
  // compound can be told apart.
  EXPECT_EQ(hit.collider, right->GetComponent<Collider>());
  EXPECT_EQ(hit.rigidbody, rb);
  ASSERT_TRUE(Physics::Raycast({-1, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.collider, left->GetComponent<Collider>());

  // Without its body the colliders stay where they are, static.
  Object::Destroy(rb);
  // Only the body component was destroyed. The bench and its children remain, and a collider left
  // without a body does not fall.
  Run(0.5f);
  EXPECT_EQ(left->GetComponent<Collider>()->AttachedRigidbody(), nullptr);
  EXPECT_NEAR(left->GetTransform()->Position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, ShapesRestAtTheirSize) {
  Floor();
  GameObject* sphere = world.CreateGameObject("Sphere");
  sphere->GetTransform()->SetPosition({-3, 2, 0});
  sphere->GetTransform()->SetLocalScale({2, 2, 2});
  sphere->AddComponent<Rigidbody>();
  sphere->AddComponent<SphereCollider>()->SetRadius(0.5f);  // 1 once scaled

  GameObject* capsule = world.CreateGameObject("Capsule");
  capsule->GetTransform()->SetPosition({0, 3, 0});
  // Keeps the capsule upright. Toppled, it would rest at its radius of 0.25 and not at half its
  // height.
  capsule->AddComponent<Rigidbody>()->SetConstraints(RigidbodyConstraints::FreezeRotation);
  auto* cc = capsule->AddComponent<CapsuleCollider>();
  cc->SetRadius(0.25f);
  cc->SetHeight(2);

  GameObject* rock = world.CreateGameObject("Rock");
  rock->GetTransform()->SetPosition({3, 2, 0});
  rock->AddComponent<Rigidbody>();
  auto* mc = rock->AddComponent<MeshCollider>();
  mc->SetSharedMesh(Mesh::Cube());
  // Bullet's triangle meshes are meant for ground that does not move by forces; a body that falls
  // needs the convex hull.
  mc->SetConvex(true);

  GameObject* offset = world.CreateGameObject("Offset");
  offset->GetTransform()->SetPosition({6, 2, 0});
  offset->AddComponent<Rigidbody>();
  auto* ob = offset->AddComponent<BoxCollider>();
  ob->SetCenter({0, 0.5f, 0});

  Run(4.0f);
  EXPECT_NEAR(sphere->GetTransform()->Position().y, 1.0f, 0.05f);
  // A height of 2 includes the round caps, so the centre rests at 1.
  EXPECT_NEAR(capsule->GetTransform()->Position().y, 1.0f, 0.05f);
  EXPECT_NEAR(rock->GetTransform()->Position().y, 0.5f, 0.06f);
  EXPECT_NEAR(offset->GetTransform()->Position().y, 0.0f, 0.05f) << "the box sits half a unit above its origin";
}

TEST_F(PhysicsTest, TriangleMeshFollowsItsMeshWhenItChanges) {
  GameObject* ground = world.CreateGameObject("Ground");
  auto mesh = Mesh::Plane(8);  // our own copy, 10 x 10 at y = 0
  auto* mc = ground->AddComponent<MeshCollider>();
  mc->SetSharedMesh(mesh);
  RaycastHit hit;
  // No frame has run since the collider was made: the cast itself has to place it.
  ASSERT_TRUE(Physics::Raycast({0.3f, 5, 0.3f}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
  EXPECT_EQ(hit.collider, mc);

  // Dig: every vertex goes down by 0.5; the triangles stay the same.
  for (Vector3& p : mesh->positions) p.y -= 0.5f;
  // The positions are edited directly, so the mesh has to be told before the collider can follow.
  mesh->MarkChanged();
  ASSERT_TRUE(Physics::Raycast({0.3f, 5, 0.3f}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, -0.5f, 1e-4f);

  // A different mesh altogether, with an explicit rebuild.
  auto bump = Mesh::Plane(2);
  for (Vector3& p : bump->positions) p.y += 1;
  mc->SetSharedMesh(bump);
  mc->Rebuild();
  ASSERT_TRUE(Physics::Raycast({0.3f, 5, 0.3f}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 1.0f, 1e-4f);

  // A body lands on it.
  GameObject* crate = Box("Crate", {0.3f, 3, 0.3f}, {0.5f, 0.5f, 0.5f}, Kind::Dynamic);
  Run(3.0f);
  // The new mesh lies at y = 1 and the crate's half height is 0.25. Bodies must meet the same
  // surface that rays do.
  EXPECT_NEAR(crate->GetTransform()->Position().y, 1.25f, 0.05f);
}

// A ground being dug is changed in place (it stays in the simulation, its
// pairs with it): what rests on it elsewhere keeps its one contact and stays
// where it is.
TEST_F(PhysicsTest, ABodyRestingOnAMeshKeepsItsContactWhileTheMeshIsDugElsewhere) {
  GameObject* ground = world.CreateGameObject("Ground");
  auto mesh = Mesh::Plane(8);  // 10 x 10 at y = 0
  ground->AddComponent<MeshCollider>()->SetSharedMesh(mesh);
  GameObject* ball = world.CreateGameObject("Ball");
  ball->GetTransform()->SetPosition({2, 0.5f, 2});
  ball->AddComponent<Rigidbody>();
  ball->AddComponent<SphereCollider>()->SetRadius(0.3f);
  auto* heard = ball->AddComponent<Recorder>();
  Run(2.0f);
  ASSERT_EQ(heard->collisions, std::vector<std::string>{"Ground"});
  const Vector3 rested = ball->GetTransform()->Position();
  // 30 frames of 0.01 lower the far side by 0.3 in all. Only vertices beyond x = -3 move, well
  // away from the ball at x = 2.
  for (int frame = 0; frame < 30; ++frame) {
    for (Vector3& p : mesh->positions)
      if (p.x < -3) p.y -= 0.01f;
    mesh->MarkChanged();
    world.Frame(1.0f / 60);
  }
  // Taking the ground out of the simulation and putting it back on each change would show here as
  // a second enter.
  EXPECT_EQ(heard->collisions.size(), 1u) << "the ball met the ground again";
  EXPECT_TRUE(heard->collisionExits.empty()) << "the ball left the ground";
  EXPECT_LT((ball->GetTransform()->Position() - rested).Magnitude(), 0.01f);
}

// Pieces of ground made alike take copies of the first one's trees (its own
// and its contact triangles'): each is its own once dug, and the pieces
// meet bodies and rays where their meshes are.
TEST_F(PhysicsTest, PiecesMadeAlikeAreEachTheirOwnOnceOneIsDug) {
  // Holds on to the meshes, so that one can be edited after its collider has been given it.
  std::vector<std::shared_ptr<Mesh>> meshes;
  std::vector<GameObject*> balls;
  for (int k = 0; k < 3; ++k) {
    GameObject* ground = world.CreateGameObject("Ground");
    // Pieces are 10 wide and 20 apart, so no ball can reach a neighbour's ground.
    ground->GetTransform()->SetPosition({20.0f * static_cast<float>(k), 0, 0});
    meshes.push_back(Mesh::Plane(8));  // 10 x 10 at y = 0, each its own
    auto* mc = ground->AddComponent<MeshCollider>();
    mc->SetSharedMesh(meshes.back());
    // Hands over the mesh's full list of triangles, so bodies meet the same surface as the mesh
    // shows.
    mc->SetContactTriangles(meshes.back()->indices);
    GameObject* ball = world.CreateGameObject("Ball");
    ball->GetTransform()->SetPosition({20.0f * static_cast<float>(k) + 2, 0.5f, 2});
    ball->AddComponent<Rigidbody>();
    ball->AddComponent<SphereCollider>()->SetRadius(0.3f);
    balls.push_back(ball);
  }
  Run(1.5f);
  for (GameObject* ball : balls) EXPECT_NEAR(ball->GetTransform()->Position().y, 0.3f, 0.02f);

  // The middle piece is dug down by half a unit.
  for (Vector3& p : meshes[1]->positions) p.y -= 0.5f;
  meshes[1]->MarkChanged();
  Run(1.5f);
  EXPECT_NEAR(balls[0]->GetTransform()->Position().y, 0.3f, 0.02f);
  // The surface is at -0.5 and the radius is 0.3, so the centre settles at -0.2. A ball that had
  // come to rest must notice that its ground went down.
  EXPECT_NEAR(balls[1]->GetTransform()->Position().y, -0.2f, 0.02f) << "it settles on the dug piece";
  EXPECT_NEAR(balls[2]->GetTransform()->Position().y, 0.3f, 0.02f) << "the copy made after it is its own";
  RaycastHit hit;
  for (int k = 0; k < 3; ++k) {
    // Cast at the corner opposite the ball, so the ray meets the ground and not the ball.
    ASSERT_TRUE(Physics::Raycast({20.0f * static_cast<float>(k) - 3, 5, -3}, Vector3::Down(), hit)) << k;
    EXPECT_NEAR(hit.point.y, k == 1 ? -0.5f : 0.0f, 1e-4f) << k;
  }
}

// A ball in a narrow V of many small triangles leans on both walls: it comes
// to rest at the bottom, held from either side, and stays there.
TEST_F(PhysicsTest, ABallInAVOfManyTrianglesRestsAtItsBottom) {
  auto mesh = std::make_shared<Mesh>();
  constexpr int kAcross = 40, kAlong = 20;
  constexpr float kSlope = 0.6f;
  for (int j = 0; j <= kAlong; ++j)
    for (int i = 0; i <= kAcross; ++i) {
      // x runs from -1 to 1 in steps of 0.05, and y grows with the distance from x = 0, which
      // makes the V's bottom line run along z.
      const float x = -1 + 2.0f * static_cast<float>(i) / kAcross;
      mesh->positions.push_back({x, std::fabs(x) * kSlope, -1 + 2.0f * static_cast<float>(j) / kAlong});
    }
  for (std::uint32_t j = 0; j < kAlong; ++j)
    for (std::uint32_t i = 0; i < kAcross; ++i) {
      // A row has kAcross + 1 = 41 vertices, so v + 41 is the same place one row further along z.
      // The two triangles of each cell are wound so that their normals point up, towards the ball.
      const std::uint32_t v = j * (kAcross + 1) + i;
      mesh->indices.insert(mesh->indices.end(), {v, v + kAcross + 1, v + kAcross + 2, v, v + kAcross + 2, v + 1});
    }
  world.CreateGameObject("Trench")->AddComponent<MeshCollider>()->SetSharedMesh(mesh);
  GameObject* ball = world.CreateGameObject("Ball");
  // Starts slightly off the middle, so it meets one wall first and has to find the bottom by
  // itself.
  ball->GetTransform()->SetPosition({0.03f, 0.6f, 0});
  auto* rb = ball->AddComponent<Rigidbody>();
  ball->AddComponent<SphereCollider>()->SetRadius(0.2f);
  Run(4.0f);
  // Its centre above the bottom line by r / cos(wall angle).
  const float height = 0.2f * std::sqrt(1 + kSlope * kSlope);
  const Vector3 p = ball->GetTransform()->Position();
  EXPECT_NEAR(p.x, 0, 0.01f);
  // With a slope of 0.6 the expected height is 0.2 * sqrt(1.36), about 0.233. Sinking into a wall
  // or hanging on an inner edge would miss it.
  EXPECT_NEAR(p.y, height, 0.01f);
  EXPECT_LT(rb->Velocity().Magnitude(), 0.05f);
}

// ---- bodies -------------------------------------------------------------------

TEST_F(PhysicsTest, InterpolationMovesTheTransformEveryFrameBetweenSteps) {
  Physics::SetGravity(Vector3::Zero());
  GameObject* smooth = Box("Smooth", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, Kind::Dynamic);
  // Five units away in z, so the two boxes move alike without meeting.
  GameObject* steppy = Box("Steppy", {0, 0, 5}, {0.5f, 0.5f, 0.5f}, Kind::Dynamic);
  auto* rs = smooth->GetComponent<Rigidbody>();
  rs->SetInterpolation(RigidbodyInterpolation::Interpolate);
  // Drag would slow the box, and the even 0.005 per frame checked below would not hold.
  rs->SetDrag(0);
  rs->SetVelocity({1, 0, 0});
  steppy->GetComponent<Rigidbody>()->SetVelocity({1, 0, 0});

  // One whole step first, so that both boxes have a pose from the simulation before the comparison
  // starts.
  world.Frame(0.02f);
  float smoothLast = smooth->GetTransform()->Position().x;
  float steppyLast = steppy->GetTransform()->Position().x;
  int steppyStill = 0;
  // Frames of 5 ms: four per step.
  for (int i = 0; i < 40; ++i) {
    world.Frame(0.005f);
    float s = smooth->GetTransform()->Position().x;
    float p = steppy->GetTransform()->Position().x;
    // At 1 unit per second a frame of 0.005 s has to show 0.005 of movement, whether or not a step
    // fell in it.
    EXPECT_NEAR(s - smoothLast, 0.005f, 1e-3f) << "frame " << i;
    if (p == steppyLast) ++steppyStill;
    smoothLast = s;
    steppyLast = p;
    // The body itself is a step ahead of what is shown.
    EXPECT_GE(rs->Position().x + 1e-5f, s);
  }
  // 40 frames of 5 ms hold 10 steps of 20 ms, which leaves 30 frames in which the transform stands
  // still.
  EXPECT_EQ(steppyStill, 30) << "without interpolation the transform moves once per step";
  // The interpolated pose trails by one step: 1 unit per second times 0.02 s.
  EXPECT_NEAR(smoothLast, steppyLast - 0.02f, 0.003f);
}

TEST_F(PhysicsTest, ForcesConstraintsAndSleep) {
  Floor();
  GameObject* crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1}, Kind::Dynamic);
  auto* rb = crate->GetComponent<Rigidbody>();
  rb->SetMass(2);
  Run(3.0f);
  EXPECT_TRUE(rb->IsSleeping());

  // An impulse of 4 on a mass of 2 gives 2 units per second.
  rb->AddForce({0, 4, 0}, ForceMode::Impulse);
  EXPECT_FALSE(rb->IsSleeping());
  // Read without a step in between: an impulse changes the velocity at once.
  EXPECT_NEAR(rb->Velocity().y, 2.0f, 1e-4f);
  // Cleared first, or the next change would add to the 2 and give 5.
  rb->SetVelocity({0, 0, 0});
  // Takes no account of the mass: 3 stays 3, where an impulse of 3 would give 1.5.
  rb->AddForce({0, 3, 0}, ForceMode::VelocityChange);
  EXPECT_NEAR(rb->Velocity().y, 3.0f, 1e-4f);
  Run(3.0f);

  // Freezes sliding along x and all turning. The impulse below pushes along x and z alike, and
  // only z may move.
  rb->SetConstraints(RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotation);
  rb->AddImpulse({10, 0, 10});
  Run(0.5f);
  EXPECT_NEAR(crate->GetTransform()->Position().x, 0.0f, 1e-3f);
  EXPECT_GT(crate->GetTransform()->Position().z, 0.5f);

  rb->Sleep();
  EXPECT_TRUE(rb->IsSleeping());
  rb->WakeUp();
  EXPECT_FALSE(rb->IsSleeping());

  // Frozen, it stays put whatever pushes it.
  rb->SetIsKinematic(true);
  Vector3 at = crate->GetTransform()->Position();
  rb->AddImpulse({0, 50, 0});
  Run(0.5f);
  // Exactly equal, not just near: a kinematic body's transform must not pick up even rounding from
  // the steps.
  EXPECT_EQ(crate->GetTransform()->Position(), at);
  rb->SetIsKinematic(false);
  // 10 on a mass of 2 gives 5 units per second, a rise of nearly half a unit in 0.1 s. The body
  // must answer to forces again once it is dynamic.
  rb->AddImpulse({0, 10, 0});
  Run(0.1f);
  EXPECT_GT(crate->GetTransform()->Position().y, at.y + 0.1f);
}

TEST_F(PhysicsTest, SettingTheTransformTeleportsADynamicBody) {
  Floor();
  GameObject* crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1}, Kind::Dynamic);
  auto* rb = crate->GetComponent<Rigidbody>();
  Run(3.0f);
  // The body must be asleep for the check to mean anything: setting the transform alone has to
  // wake it.
  ASSERT_TRUE(rb->IsSleeping());
  crate->GetTransform()->SetPosition({0, 5, 0});
  Run(0.2f);
  EXPECT_FALSE(rb->IsSleeping());
  // In 0.2 s earth gravity takes it down about 0.2. It must have started falling from 5, neither
  // hanging there nor snapping back to the floor.
  EXPECT_LT(crate->GetTransform()->Position().y, 5.0f);
  EXPECT_GT(crate->GetTransform()->Position().y, 4.0f);
  Run(3.0f);
  EXPECT_NEAR(crate->GetTransform()->Position().y, 0.5f, 0.05f);
}

}  // namespace
