#include "engine/physics/physics_scene.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <tuple>
#include <unordered_map>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/rigidbody.h"
#include "engine/routine/guard.h"

namespace engine {
namespace {

// Rays are finite for Bullet; farther than any level reaches.
constexpr float kLongestRay = 1e5f;
// Sleep: a body slower than this (units/s, radians/s) for two seconds rests.
constexpr float kSleepLinear = 0.5f;
constexpr float kSleepAngular = 0.8f;
constexpr float kFriction = 0.8f;

PhysicsBody* BodyOf(const btCollisionObject* object) {
  return object ? static_cast<PhysicsBody*>(object->getUserPointer()) : nullptr;
}

bool BelongsToBody(const PhysicsBody& b) { return b.kind == BodyKind::Rigid || b.rigidbody != nullptr; }
bool IsDynamic(const PhysicsBody& b) { return b.kind == BodyKind::Rigid && !b.kinematic; }

// Which pairs the simulation looks at: the layer matrix, then the rules of
// triggers (one side must belong to a body) and of solid contacts (one side
// must be dynamic). A body never touches itself or its own triggers.
bool ShouldTouch(const PhysicsBody& a, const PhysicsBody& b) {
  if (a.gone || b.gone) return false;
  if (a.rigidbody && a.rigidbody == b.rigidbody) return false;
  if (Physics::GetIgnoreLayerCollision(a.layer, b.layer)) return false;
  if (a.kind == BodyKind::Trigger || b.kind == BodyKind::Trigger) return BelongsToBody(a) || BelongsToBody(b);
  return IsDynamic(a) || IsDynamic(b);
}

struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const PhysicsBody* a = BodyOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const PhysicsBody* b = BodyOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
    if (!a || !b) return true;
    return ShouldTouch(*a, *b);
  }
};

btTransform PoseOf(const Transform* t) { return btTransform(ToBt(t->Rotation()), ToBt(t->Position())); }

// The collider's shape frame in the world: its object's pose moved by the
// scaled center.
btTransform ColliderPose(const Collider* c) {
  const Transform* t = c->GetTransform();
  Vector3 offset = Vector3::Scale(c->Center(), t->LossyScale());
  Quaternion r = t->Rotation();
  return btTransform(ToBt(r), ToBt(t->Position() + r * offset));
}

bool SameScale(Vector3 a, Vector3 b) {
  return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f && std::fabs(a.z - b.z) < 1e-6f;
}

// What may still raise callbacks: alive, enabled, in an active object, and
// not waiting to be destroyed.
bool Usable(const Collider* c) {
  if (!c || !c->IsAlive() || !c->IsActiveAndEnabled() || c->IsPendingDestroy()) return false;
  return !c->GetGameObject()->IsPendingDestroy();
}

template <class F>
void Safely(const char* what, Behaviour* b, F&& f) {
  Guarded(std::forward<F>(f),
          [&](const std::string& error) { Debug::LogException(std::string(what) + " of '" + b->Name() + "': " + error); });
}

struct PairKey {
  std::uint64_t first = 0, second = 0;
  bool trigger = false;
  bool operator<(const PairKey& o) const {
    return std::tie(first, second, trigger) < std::tie(o.first, o.second, o.trigger);
  }
};

struct Pair {
  PairKey key;
  Ptr<Collider> first, second;
  // Solid pairs: the contact as the first collider sees it.
  std::vector<ContactPoint> contacts;
  Vector3 relativeVelocity;
  float impulse = 0;
};

// One touching point of the last step, by pair.
struct Found {
  PairKey key;
  Collider* first;
  Collider* second;
  const btManifoldPoint* point;
  bool swap;  // body 0 of the manifold holds the second collider
  Vector3 relativeVelocity;  // first minus second
};

// A ball on a triangle mesh meets a triangle at every corner and edge under
// it, and Bullet keeps up to four points of one contact a few millimetres
// apart, each a row or three for the solver. After the contacts of a step
// are found, a ball keeps one point for each way it is pushed (the deepest):
// on the ground one, in a trench one against each wall it leans on.
class ContactDispatcher final : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;

  void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                 btDispatcher* dispatcher) override {
    btCollisionDispatcher::dispatchAllCollisionPairs(pairs, info, dispatcher);
    const int count = getNumManifolds();
    for (int i = 0; i < count; ++i) {
      btPersistentManifold* m = getManifoldByIndexInternal(i);
      if (m->getNumContacts() > 1 && BallOnMesh(*m)) KeepOnePointEachWay(*m);
    }
  }

 private:
  // Normals closer than this (the cosine of about 15 degrees) push the same way.
  static constexpr btScalar kSameWay = 0.966f;

  static bool BallOnMesh(const btPersistentManifold& m) {
    const int a = m.getBody0()->getCollisionShape()->getShapeType();
    const int b = m.getBody1()->getCollisionShape()->getShapeType();
    return (a == SPHERE_SHAPE_PROXYTYPE && b == TRIANGLE_MESH_SHAPE_PROXYTYPE) ||
           (b == SPHERE_SHAPE_PROXYTYPE && a == TRIANGLE_MESH_SHAPE_PROXYTYPE);
  }

  static void KeepOnePointEachWay(btPersistentManifold& m) {
    // From the last: removing a point moves the last one into its place.
    for (int i = m.getNumContacts() - 1; i >= 0; --i) {
      const btManifoldPoint& p = m.getContactPoint(i);
      for (int j = 0; j < m.getNumContacts(); ++j) {
        if (j == i) continue;
        const btManifoldPoint& q = m.getContactPoint(j);
        const bool deeper = q.getDistance() < p.getDistance() || (q.getDistance() == p.getDistance() && j < i);
        if (deeper && q.m_normalWorldOnB.dot(p.m_normalWorldOnB) > kSameWay) {
          m.removeContactPoint(i);
          break;
        }
      }
    }
  }
};

// Bullet's pools of contact manifolds and pair algorithms start at 4096 each,
// several megabytes laid out in full when a world's simulation is made (the
// frame that builds the first level). A level's busiest moment holds about
// 400 of each (the pile in the cart, the obstacles, a burst's fragments on
// the ground); past the pool Bullet takes them from the heap, so a busier
// scene is slower to set up a pair, never wrong.
btDefaultCollisionConstructionInfo PoolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 512;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
  return info;
}

enum class Callback { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter, CollisionExit };

struct ContactEvent {
  Callback kind;
  Pair pair;
};

}  // namespace

struct PhysicsScene::Impl {
  explicit Impl(World& w) : world(w) {
    dynamics.getPairCache()->setOverlapFilterCallback(&filter);
    dynamics.setForceUpdateAllAabbs(false);
    // Two friction directions a contact: with one, a stack of items turned a
    // little from one another twists apart, and stacks of four to six burst
    // (PhysicsPileTest.StacksOfItemsOfEveryHeightStandStill). Bullet's other
    // extras fixed nothing a test finds and each cost a good part of a busy
    // step: twenty solver passes and a random solver order (stacks stand
    // and rest with the default ten in order; they only creep a few
    // millimetres less), several contact points a step from perturbed
    // contact searches (items land flat and still on the cart's floor and on
    // the dug ground without them), box-box through convex hulls and cached
    // friction directions.
    dynamics.getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
    dynamics.setGravity(ToBt(Physics::Gravity()));
  }
  ~Impl() {
    // Objects still here lost their components without being disabled;
    // Bullet must not keep pointers to them.
    for (auto& b : bodies)
      if (b->inWorld) RemoveFromWorld(*b);
  }

  World& world;
  PairFilter filter;  // outlives the pair cache that calls it
  btDefaultCollisionConfiguration configuration{PoolSizes()};
  ContactDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &configuration};

  std::vector<std::unique_ptr<PhysicsBody>> bodies;  // in the order they were made
  std::vector<Ptr<Collider>> dirty;                  // colliders to place again
  std::vector<Collider*> colliders;                  // every registered collider
  std::vector<Pair> pairs;  // touching after the last step, in key order
  std::vector<Found> found;  // reused by every step
  std::uint64_t settingsVersion = 0;
  bool anyRebuild = false;
  // Transform::LatestVersion() when the last sync ended (0: sync again), and
  // the colliders whose shape follows a mesh, which changes without a move.
  std::uint64_t syncedAt = 0;
  std::vector<Collider*> meshShapes;

  // ---- placing colliders -------------------------------------------------

  Rigidbody* FindOwner(const Collider* c) const {
    for (const Transform* t = c->GetTransform(); t; t = t->Parent())
      for (const auto& comp : t->GetGameObject()->Components())
        if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->_body && rb->_scene) return rb;
    return nullptr;
  }

  void MarkDirty(Collider* c) {
    if (c->_dirty) return;
    c->_dirty = true;
    dirty.emplace_back(c);
  }

  void AddToWorld(PhysicsBody& b) {
    if (b.inWorld || b.gone) return;
    if (b.kind == BodyKind::Rigid) {
      dynamics.addRigidBody(b.Rigid(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    } else {
      dynamics.addCollisionObject(b.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    }
    b.inWorld = true;
  }

  void RemoveFromWorld(PhysicsBody& b) {
    if (!b.inWorld) return;
    if (b.kind == BodyKind::Rigid) dynamics.removeRigidBody(b.Rigid());
    else dynamics.removeCollisionObject(b.object.get());
    b.inWorld = false;
  }

  void DestroyBody(PhysicsBody* b) {
    RemoveFromWorld(*b);
    for (Collider* m : b->members) {
      m->_body = nullptr;
      m->_childIndex = -1;
    }
    if (b->collider) b->collider->_body = nullptr;
    if (b->kind == BodyKind::Rigid && b->rigidbody) b->rigidbody->_body = nullptr;
    bodies.erase(std::remove_if(bodies.begin(), bodies.end(), [&](const auto& p) { return p.get() == b; }),
                 bodies.end());
  }

  // Takes the collider out of whatever body holds it.
  void Detach(Collider* c) {
    PhysicsBody* b = c->_body;
    if (!b) return;
    if (b->kind == BodyKind::Rigid) {
      b->members.erase(std::remove(b->members.begin(), b->members.end(), c), b->members.end());
      c->_body = nullptr;
      c->_childIndex = -1;
      b->rebuild = true;
      anyRebuild = true;
    } else {
      DestroyBody(b);
    }
  }

  bool BuildColliderShape(Collider* c, bool convex) {
    if (!c->_shape) c->_shape = std::make_unique<ColliderShape>();
    Vector3 scale = c->GetTransform()->LossyScale();
    if (!c->BuildShape(*c->_shape, scale, convex)) {
      c->_shape->shape.reset();
      return false;
    }
    c->_shape->scale = scale;
    return true;
  }

  // A static or trigger collider: its own object, placed where it stands.
  void MakeSingle(Collider* c, Rigidbody* attached) {
    auto body = std::make_unique<PhysicsBody>();
    PhysicsBody& b = *body;
    b.kind = c->IsTrigger() ? BodyKind::Trigger : BodyKind::Static;
    b.collider = c;
    b.rigidbody = c->IsTrigger() ? attached : nullptr;
    b.transform = c->GetTransform();
    b.layer = c->GetGameObject()->Layer();
    b.object = std::make_unique<btCollisionObject>();
    b.object->setUserPointer(&b);
    c->_body = &b;
    bodies.push_back(std::move(body));
    BuildSingle(b);
  }

  void BuildSingle(PhysicsBody& b) {
    RemoveFromWorld(b);
    Collider* c = b.collider;
    if (!BuildColliderShape(c, false)) return;  // reported; it stays out of the simulation
    btCollisionObject* o = b.object.get();
    o->setCollisionShape(c->_shape->shape.get());
    int flags = o->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                                           btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (b.kind == BodyKind::Trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (b.kind == BodyKind::Trigger && b.rigidbody) {
      // Moves with its body: always looked at.
      flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
      o->setCollisionFlags(flags);
      o->forceActivationState(DISABLE_DEACTIVATION);
    } else {
      // Static objects sleep, so resting bodies on them cost nothing.
      flags |= btCollisionObject::CF_STATIC_OBJECT;
      o->setCollisionFlags(flags);
      o->forceActivationState(ISLAND_SLEEPING);
    }
    o->setWorldTransform(ColliderPose(c));
    o->setFriction(kFriction);
    b.version = b.transform->Version();
    b.scale = c->_shape->scale;
    b.moved = true;
    AddToWorld(b);
  }

  void Place(Collider* c) {
    c->_dirty = false;
    Detach(c);
    if (!c->_scene || !c->IsActiveAndEnabled()) return;
    Rigidbody* owner = FindOwner(c);
    c->_attached = owner;
    if (c->IsTrigger() || !owner) {
      MakeSingle(c, owner);
      return;
    }
    PhysicsBody* b = owner->_body;
    b->members.push_back(c);
    c->_body = b;
    b->rebuild = true;
    anyRebuild = true;
  }

  // ---- bodies ------------------------------------------------------------

  void MakeRigid(Rigidbody* rb) {
    auto body = std::make_unique<PhysicsBody>();
    PhysicsBody& b = *body;
    b.kind = BodyKind::Rigid;
    b.rigidbody = rb;
    b.transform = rb->GetTransform();
    b.empty = std::make_unique<btEmptyShape>();
    b.compound = std::make_unique<btCompoundShape>(true, 0);
    btRigidBody::btRigidBodyConstructionInfo info(rb->Mass(), nullptr, b.empty.get());
    info.m_friction = kFriction;
    b.object = std::make_unique<btRigidBody>(info);
    b.object->setUserPointer(&b);
    b.Rigid()->setFlags(b.Rigid()->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    btTransform pose = PoseOf(b.transform);
    b.object->setWorldTransform(pose);
    b.object->setInterpolationWorldTransform(pose);
    b.previous = b.current = pose;
    rb->_body = &b;
    b.rebuild = true;
    anyRebuild = true;
    bodies.push_back(std::move(body));
  }

  void Rebuild(PhysicsBody& b) {
    b.rebuild = false;
    RemoveFromWorld(b);
    Rigidbody* rb = b.rigidbody;
    btRigidBody* body = b.Rigid();
    const bool kinematic = rb->IsKinematic();
    // The pose the body had (a rebuild keeps it where the simulation put it).
    btTransform objectPose = body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), -b.centerOfMass);
    if (b.version != b.transform->Version()) objectPose = PoseOf(b.transform);

    while (b.compound->getNumChildShapes() > 0) b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
    std::vector<Collider*> built;
    std::vector<btTransform> local;
    btTransform inverse = objectPose.inverse();
    btVector3 weighted(0, 0, 0);
    btScalar totalVolume = 0;
    for (Collider* c : b.members) {
      if (!BuildColliderShape(c, !kinematic)) {
        c->_childIndex = -1;
        continue;
      }
      btTransform rel = inverse * ColliderPose(c);
      btVector3 mn, mx;
      c->_shape->shape->getAabb(btTransform::getIdentity(), mn, mx);
      btVector3 e = mx - mn;
      btScalar volume = std::max<btScalar>(e.x() * e.y() * e.z(), 1e-9f);
      weighted += rel.getOrigin() * volume;
      totalVolume += volume;
      c->_shape->memberVersion = c->GetTransform()->Version();
      built.push_back(c);
      local.push_back(rel);
    }
    b.centerOfMass = totalVolume > 0 ? weighted / totalVolume : btVector3(0, 0, 0);
    btTransform shift(btQuaternion::getIdentity(), -b.centerOfMass);
    for (std::size_t i = 0; i < built.size(); ++i) {
      built[i]->_childIndex = static_cast<int>(i);
      b.compound->addChildShape(shift * local[i], built[i]->_shape->shape.get());
    }
    // Members that could not be built sit at the end, out of the compound.
    std::stable_partition(b.members.begin(), b.members.end(), [](Collider* c) { return c->_childIndex >= 0; });

    const bool wasKinematic = b.kinematic;
    btCollisionShape* shape = built.empty() ? b.empty.get() : static_cast<btCollisionShape*>(b.compound.get());
    // One collider on the body's own object (the usual item, its box raised
    // to sit on the ground) goes in as itself, the body's centre of mass at
    // the collider's centre: no compound to walk in every contact.
    b.direct = built.size() == 1 && built[0]->GetGameObject() == rb->GetGameObject();
    if (b.direct) shape = built[0]->_shape->shape.get();
    body->setCollisionShape(shape);
    b.kinematic = kinematic;
    b.layer = rb->GetGameObject()->Layer();
    ApplyMass(b, wasKinematic);
    btTransform pose = objectPose * btTransform(btQuaternion::getIdentity(), b.centerOfMass);
    body->setWorldTransform(pose);
    body->setInterpolationWorldTransform(pose);
    b.previous = b.current = pose;
    b.moved = true;
    b.version = b.transform->Version();
    b.localPosition = b.transform->LocalPosition();
    b.localRotation = b.transform->LocalRotation();
    b.scale = b.transform->LossyScale();
    b.interpolate = rb->Interpolation() == RigidbodyInterpolation::Interpolate;
    if (!built.empty() && !kinematic) {
      btVector3 mn, mx;
      shape->getAabb(btTransform::getIdentity(), mn, mx);
      btVector3 e = (mx - mn) * 0.5f;
      btScalar smallest = std::min(e.x(), std::min(e.y(), e.z()));
      // Small fast items would step through thin walls: sweep them.
      body->setCcdMotionThreshold(smallest);
      body->setCcdSweptSphereRadius(smallest * 0.8f);
    } else {
      body->setCcdMotionThreshold(0);
    }
    // A kinematic body with nothing solid has nothing to simulate: its
    // triggers are objects of their own.
    if (!(built.empty() && kinematic)) AddToWorld(b);
    ApplySettings(b);
  }

  void ApplyMass(PhysicsBody& b, bool wasKinematic) {
    Rigidbody* rb = b.rigidbody;
    btRigidBody* body = b.Rigid();
    int flags = body->getCollisionFlags();
    if (b.kinematic) {
      body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
      body->setMassProps(0, btVector3(0, 0, 0));
      body->setLinearVelocity(btVector3(0, 0, 0));
      body->setAngularVelocity(btVector3(0, 0, 0));
      body->forceActivationState(DISABLE_DEACTIVATION);
    } else {
      body->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
      btScalar mass = std::max(rb->Mass(), 1e-4f);
      btVector3 inertia(0, 0, 0);
      if (body->getCollisionShape() == b.empty.get()) inertia = btVector3(1, 1, 1) * mass * 0.1f;
      else body->getCollisionShape()->calculateLocalInertia(mass, inertia);
      body->setMassProps(mass, inertia);
      if (wasKinematic || body->getActivationState() == DISABLE_DEACTIVATION) {
        body->forceActivationState(ACTIVE_TAG);
        body->activate(true);
      }
      body->setSleepingThresholds(kSleepLinear, kSleepAngular);
    }
    body->updateInertiaTensor();
  }

  // Damping, constraints and gravity, which need no rebuild.
  void ApplySettings(PhysicsBody& b) {
    Rigidbody* rb = b.rigidbody;
    btRigidBody* body = b.Rigid();
    float step = world.TimeState().fixedDeltaTime > 0 ? world.TimeState().fixedDeltaTime : 0.02f;
    // Drag divides the velocity by (1 + drag * step) each step; Bullet
    // multiplies it by (1 - damping)^step.
    auto damping = [step](float drag) {
      if (drag <= 0) return 0.0f;
      float perStep = 1.0f / (1.0f + drag * step);
      return std::clamp(1.0f - std::pow(perStep, 1.0f / step), 0.0f, 1.0f);
    };
    body->setDamping(damping(rb->Drag()), damping(rb->AngularDrag()));
    RigidbodyConstraints c = rb->Constraints();
    body->setLinearFactor(btVector3(HasConstraint(c, RigidbodyConstraints::FreezePositionX) ? 0 : 1,
                                    HasConstraint(c, RigidbodyConstraints::FreezePositionY) ? 0 : 1,
                                    HasConstraint(c, RigidbodyConstraints::FreezePositionZ) ? 0 : 1));
    body->setAngularFactor(btVector3(HasConstraint(c, RigidbodyConstraints::FreezeRotationX) ? 0 : 1,
                                     HasConstraint(c, RigidbodyConstraints::FreezeRotationY) ? 0 : 1,
                                     HasConstraint(c, RigidbodyConstraints::FreezeRotationZ) ? 0 : 1));
    body->setGravity(rb->UseGravity() && !b.kinematic ? ToBt(Physics::Gravity()) : btVector3(0, 0, 0));
    b.interpolate = rb->Interpolation() == RigidbodyInterpolation::Interpolate;
  }

  // ---- keeping up with the scene ----------------------------------------

  void Flush() {
    // Placing may find more to place (a collider that moved under another
    // body); each round takes what is there.
    for (int round = 0; round < 4 && !dirty.empty(); ++round) {
      auto list = std::move(dirty);
      dirty.clear();
      for (auto& c : list)
        if (c) Place(c.Get());
    }
    if (anyRebuild) {
      anyRebuild = false;
      for (auto& b : bodies)
        if (b->kind == BodyKind::Rigid && b->rebuild && !b->gone) Rebuild(*b);
    }
  }

  // Out of the simulation at once, and silent, while the object waits for
  // the end of the frame to be destroyed.
  void Retire(PhysicsBody& b) {
    b.gone = true;
    RemoveFromWorld(b);
    if (b.collider) ForgetPairs(b.collider);
    for (Collider* m : b.members) ForgetPairs(m);
  }

  static bool Leaving(const PhysicsBody& b) {
    if (b.kind == BodyKind::Rigid)
      return b.rigidbody->IsPendingDestroy() || b.rigidbody->GetGameObject()->IsPendingDestroy();
    return b.collider->IsPendingDestroy() || b.collider->GetGameObject()->IsPendingDestroy();
  }

  void ForgetPairs(const Collider* c) {
    std::erase_if(pairs, [c](const Pair& p) { return p.first.Get() == c || p.second.Get() == c || !p.first || !p.second; });
  }

  void SyncTransforms() {
    if (settingsVersion != Physics::SettingsVersion()) {
      settingsVersion = Physics::SettingsVersion();
      dynamics.setGravity(ToBt(Physics::Gravity()));
      for (auto& b : bodies) {
        if (b->kind == BodyKind::Rigid && b->object) ApplySettings(*b);
        // The layer matrix may have changed: pairs are filtered again.
        if (b->inWorld) dynamics.refreshBroadphaseProxy(b->object.get());
      }
      WakeDynamicBodies();
    }
    Flush();
    bool replace = false;
    for (auto& bp : bodies) {
      PhysicsBody& b = *bp;
      if (b.gone) continue;
      if (Leaving(b)) {
        Retire(b);
        continue;
      }
      if (b.kind == BodyKind::Rigid) SyncRigid(b, replace);
      else SyncSingle(b, replace);
    }
    if (replace) Flush();
    syncedAt = Transform::LatestVersion();
    meshShapes.clear();
    for (Collider* c : colliders)
      if (c->_shape && c->_shape->mesh) meshShapes.push_back(c);
  }

  // A query between steps syncs only when something could have changed
  // since the last sync: a transform moved (anywhere), a collider or body
  // changed, a mesh under a collider was edited. Several ray casts in one
  // frame then cost one sync. Layers and colliders waiting to be destroyed
  // are filtered by the query itself.
  void SyncForQuery() {
    bool current = syncedAt != 0 && syncedAt == Transform::LatestVersion() && dirty.empty() && !anyRebuild &&
                   settingsVersion == Physics::SettingsVersion();
    for (std::size_t i = 0; current && i < meshShapes.size(); ++i)
      current = !(meshShapes[i]->_shape && meshShapes[i]->ShapeOutdated(*meshShapes[i]->_shape));
    if (!current) SyncTransforms();
  }

  // Its pairs are filtered again; resting bodies wake, since what holds them
  // up may be gone.
  void Refilter(PhysicsBody& b) {
    dynamics.refreshBroadphaseProxy(b.object.get());
    WakeDynamicBodies();
  }

  void WakeDynamicBodies() {
    for (auto& other : bodies)
      if (other->inWorld && IsDynamic(*other)) other->object->activate(true);
  }

  void SyncSingle(PhysicsBody& b, bool& replace) {
    Collider* c = b.collider;
    bool outdated = c->_shape && c->ShapeOutdated(*c->_shape);
    if (b.version == b.transform->Version() && !outdated) {
      if (b.inWorld && b.layer != c->GetGameObject()->Layer()) {
        b.layer = c->GetGameObject()->Layer();
        Refilter(b);
      }
      return;
    }
    // Moved: still under the same body (if any)?
    if (FindOwner(c) != c->_attached) {
      MarkDirty(c);
      replace = true;
      return;
    }
    b.layer = c->GetGameObject()->Layer();
    const Vector3 scale = c->GetTransform()->LossyScale();
    if (outdated && b.inWorld && c->_shape->shape && c->RefitsInPlace(*c->_shape, scale)) {
      // The dug ground: the shape changes in place and only its box moves
      // in the broadphase; the bodies resting on it keep their contacts.
      if (BuildColliderShape(c, false)) {
        b.object->setWorldTransform(ColliderPose(c));
        b.version = b.transform->Version();
        b.moved = true;
        dynamics.updateSingleAabb(b.object.get());
        return;
      }
    }
    if (outdated || !c->_shape || !c->_shape->shape || !SameScale(c->_shape->scale, scale)) {
      BuildSingle(b);
      return;
    }
    b.object->setWorldTransform(ColliderPose(c));
    b.version = b.transform->Version();
    b.moved = true;
    if (b.inWorld) dynamics.updateSingleAabb(b.object.get());
  }

  void SyncRigid(PhysicsBody& b, bool& replace) {
    btRigidBody* body = b.Rigid();
    for (Collider* m : b.members) {
      if (!m->_shape) continue;
      if (m->ShapeOutdated(*m->_shape)) {
        b.rebuild = true;
      } else if (m->GetGameObject() != b.rigidbody->GetGameObject() &&
                 m->_shape->memberVersion != m->GetTransform()->Version()) {
        // A member on a child object: moved out from under the body, or moved within it.
        if (FindOwner(m) != b.rigidbody) {
          MarkDirty(m);
          replace = true;
          continue;
        }
        m->_shape->memberVersion = m->GetTransform()->Version();
        if (m->_childIndex >= 0 && !b.direct && SameScale(m->_shape->scale, m->GetTransform()->LossyScale())) {
          btTransform objectPose = PoseOf(b.transform);
          btTransform rel = btTransform(btQuaternion::getIdentity(), -b.centerOfMass) * objectPose.inverse() *
                            ColliderPose(m);
          b.compound->updateChildTransform(m->_childIndex, rel, true);
          if (b.inWorld) dynamics.updateSingleAabb(body);
        } else {
          b.rebuild = true;
        }
      }
    }
    if (b.version != b.transform->Version()) {
      if (!SameScale(b.scale, b.transform->LossyScale())) b.rebuild = true;
      btTransform pose = PoseOf(b.transform) * btTransform(btQuaternion::getIdentity(), b.centerOfMass);
      if (b.kinematic) {
        // Bullet takes the velocity from the move, so the body pushes what it meets.
        body->setWorldTransform(pose);
        b.moved = true;
      } else {
        // A teleport; a body only carried by its parent keeps sleeping.
        bool ownMove = !(b.transform->LocalPosition() == b.localPosition) ||
                       !(b.transform->LocalRotation() == b.localRotation);
        body->setWorldTransform(pose);
        body->setInterpolationWorldTransform(pose);
        b.previous = b.current = pose;
        if (ownMove) body->activate(true);
      }
      b.version = b.transform->Version();
      b.localPosition = b.transform->LocalPosition();
      b.localRotation = b.transform->LocalRotation();
      if (b.inWorld) dynamics.updateSingleAabb(body);
    }
    if (b.inWorld && b.layer != b.rigidbody->GetGameObject()->Layer()) {
      b.layer = b.rigidbody->GetGameObject()->Layer();
      Refilter(b);
    }
    if (b.rebuild) {
      anyRebuild = true;
      replace = true;
    }
  }

  // ---- stepping ----------------------------------------------------------

  void WritePose(PhysicsBody& b, const btTransform& pose) {
    btTransform objectPose = pose * btTransform(btQuaternion::getIdentity(), -b.centerOfMass);
    Transform* t = b.transform;
    t->SetPosition(FromBt(objectPose.getOrigin()));
    t->SetRotation(FromBt(objectPose.getRotation()));
    b.version = t->Version();
    b.localPosition = t->LocalPosition();
    b.localRotation = t->LocalRotation();
  }

  float Alpha() const {
    const Time::State& t = world.TimeState();
    if (t.fixedDeltaTime <= 0) return 1;
    return std::clamp(static_cast<float>((t.time - t.fixedTime) / t.fixedDeltaTime), 0.0f, 1.0f);
  }

  void WriteInterpolated() {
    float alpha = Alpha();
    for (auto& bp : bodies) {
      PhysicsBody& b = *bp;
      if (b.kind != BodyKind::Rigid || !b.inWorld || b.kinematic || !b.interpolate) continue;
      if (b.version != b.transform->Version()) continue;  // moved by someone: that wins
      if (!b.object->isActive() && !b.wasActive) continue;
      btTransform pose;
      pose.setOrigin(b.previous.getOrigin().lerp(b.current.getOrigin(), alpha));
      pose.setRotation(b.previous.getRotation().slerp(b.current.getRotation(), alpha));
      WritePose(b, pose);
    }
  }

  // Everything but dynamic bodies sleeps while it stands still, so that the
  // floor under a resting pile, a frozen pile and the obstacles waiting on
  // the track cost nothing; a move (or being new) wakes it for the step, so
  // what it now overlaps is looked at.
  void RestStillKinematics() {
    for (auto& bp : bodies) {
      PhysicsBody& b = *bp;
      if ((b.kind == BodyKind::Rigid && !b.kinematic) || !b.inWorld) continue;
      btCollisionObject* o = b.object.get();
      if (b.moved) {
        b.moved = false;
        b.stillSteps = 0;
        if (o->getActivationState() == ISLAND_SLEEPING) o->forceActivationState(DISABLE_DEACTIVATION);
      } else if (++b.stillSteps >= 2 && o->getActivationState() != ISLAND_SLEEPING) {
        if (b.kind == BodyKind::Rigid) {
          b.Rigid()->setLinearVelocity(btVector3(0, 0, 0));
          b.Rigid()->setAngularVelocity(btVector3(0, 0, 0));
        }
        o->forceActivationState(ISLAND_SLEEPING);
      }
    }
  }

  void Step(float step) {
    if (!(step > 0)) return;
    SyncTransforms();
    RestStillKinematics();
    for (auto& bp : bodies) {
      PhysicsBody& b = *bp;
      if (b.kind != BodyKind::Rigid || !b.inWorld) continue;
      b.previous = b.object->getWorldTransform();
      b.velocityBeforeStep = b.Rigid()->getLinearVelocity();
    }
    dynamics.stepSimulation(step, 0, step);
    for (auto& bp : bodies) {
      PhysicsBody& b = *bp;
      if (b.kind != BodyKind::Rigid || !b.inWorld || b.kinematic) continue;
      bool active = b.object->isActive();
      if (active || b.wasActive) {
        b.current = b.object->getWorldTransform();
        if (!b.interpolate && b.version == b.transform->Version()) WritePose(b, b.current);
      }
      b.wasActive = active;
    }
    WriteInterpolated();
    Deliver(Collect());
  }

  // ---- contacts ----------------------------------------------------------

  static Collider* ColliderAt(const PhysicsBody& b, int index) {
    if (b.kind != BodyKind::Rigid) return b.collider;
    if (b.direct) return b.members.front();
    for (Collider* m : b.members)
      if (m->_childIndex == index) return m;
    return b.members.empty() ? nullptr : b.members.front();
  }

  static Vector3 VelocityOf(const PhysicsBody& b) {
    return b.kind == BodyKind::Rigid ? FromBt(b.velocityBeforeStep) : Vector3::Zero();
  }


  std::vector<ContactEvent> Collect() {
    found.clear();
    const int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const PhysicsBody* a = BodyOf(m->getBody0());
      const PhysicsBody* b = BodyOf(m->getBody1());
      if (!a || !b || a->gone || b->gone) continue;
      const bool trigger = a->kind == BodyKind::Trigger || b->kind == BodyKind::Trigger;
      for (int j = 0; j < m->getNumContacts(); ++j) {
        const btManifoldPoint& pt = m->getContactPoint(j);
        // Triggers count overlaps; solid contacts count from the moment Bullet
        // keeps the point (within its small breaking distance).
        if (trigger && pt.getDistance() > 0) continue;
        Collider* ca = ColliderAt(*a, pt.m_index0);
        Collider* cb = ColliderAt(*b, pt.m_index1);
        if (!ca || !cb || ca == cb) continue;
        const bool swap = ca->InstanceId() > cb->InstanceId();
        Vector3 rel = VelocityOf(*a) - VelocityOf(*b);
        found.push_back({{swap ? cb->InstanceId() : ca->InstanceId(), swap ? ca->InstanceId() : cb->InstanceId(), trigger},
                         swap ? cb : ca, swap ? ca : cb, &pt, swap, swap ? -rel : rel});
      }
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& x, const Found& y) { return x.key < y.key; });

    // Walk the pairs of the step before and of this one, both in key order.
    std::vector<ContactEvent> events;
    std::vector<Pair> now;
    now.reserve(pairs.size() + 8);
    std::size_t o = 0, f = 0;
    while (o < pairs.size() || f < found.size()) {
      const bool takeOld = f == found.size() || (o < pairs.size() && pairs[o].key < found[f].key);
      if (takeOld) {
        Pair& gone = pairs[o++];
        if (gone.first && gone.second)
          events.push_back({gone.key.trigger ? Callback::TriggerExit : Callback::CollisionExit, std::move(gone)});
        continue;
      }
      const PairKey key = found[f].key;
      std::size_t end = f;
      while (end < found.size() && !(key < found[end].key)) ++end;
      if (o < pairs.size() && !(key < pairs[o].key)) {
        // Touching before and now: a trigger stays; a solid contact goes on quietly.
        now.push_back(std::move(pairs[o++]));
        if (key.trigger) events.push_back({Callback::TriggerStay, now.back()});
      } else {
        Pair p;
        p.key = key;
        p.first = found[f].first;
        p.second = found[f].second;
        p.relativeVelocity = found[f].relativeVelocity;
        if (!key.trigger) {
          for (std::size_t k = f; k < end; ++k) {
            const btManifoldPoint& pt = *found[k].point;
            // Bullet's normal points from body 1 to body 0.
            Vector3 normal = FromBt(pt.m_normalWorldOnB);
            ContactPoint cp;
            cp.point = FromBt(pt.getPositionWorldOnB());
            cp.normal = found[k].swap ? -normal : normal;
            cp.separation = pt.getDistance();
            cp.thisCollider = p.first.Get();
            cp.otherCollider = p.second.Get();
            p.contacts.push_back(cp);
            p.impulse += pt.getAppliedImpulse();
          }
        }
        now.push_back(p);
        events.push_back({key.trigger ? Callback::TriggerEnter : Callback::CollisionEnter, std::move(p)});
      }
      f = end;
    }
    pairs = std::move(now);
    return events;
  }

  // The behaviours of one side: on the collider's object and on its body's.
  static std::vector<Ptr<Behaviour>> Listeners(const Collider* c) {
    std::vector<Ptr<Behaviour>> out;
    auto add = [&](const GameObject* go) {
      for (const auto& comp : go->Components())
        if (auto* b = dynamic_cast<Behaviour*>(comp.get())) out.emplace_back(b);
    };
    add(c->GetGameObject());
    if (c->_attached && c->_attached->GetGameObject() != c->GetGameObject()) add(c->_attached->GetGameObject());
    return out;
  }

  static Collision MakeCollision(const Pair& p, bool forFirst) {
    Collision col;
    Collider* other = forFirst ? p.second.Get() : p.first.Get();
    col.collider = other;
    col.rigidbody = other->_attached;
    col.gameObject = col.rigidbody ? col.rigidbody->GetGameObject() : other->GetGameObject();
    col.transform = col.gameObject->GetTransform();
    col.relativeVelocity = forFirst ? p.relativeVelocity : -p.relativeVelocity;
    Vector3 sum;
    for (const ContactPoint& cp : p.contacts) {
      ContactPoint c = cp;
      if (!forFirst) {
        c.normal = -c.normal;
        std::swap(c.thisCollider, c.otherCollider);
      }
      sum += c.normal * (p.impulse / static_cast<float>(p.contacts.size()));
      col.contacts.push_back(c);
    }
    col.impulse = sum;
    return col;
  }

  void Deliver(const std::vector<ContactEvent>& events) {
    for (const ContactEvent& e : events) {
      for (int side = 0; side < 2; ++side) {
        const Ptr<Collider>& self = side == 0 ? e.pair.first : e.pair.second;
        const Ptr<Collider>& other = side == 0 ? e.pair.second : e.pair.first;
        if (!Usable(self.Get()) || !Usable(other.Get())) break;
        Collision col;
        if (e.kind == Callback::CollisionEnter || e.kind == Callback::CollisionExit)
          col = MakeCollision(e.pair, side == 0);
        for (auto& b : Listeners(self.Get())) {
          // A callback may have ended either side: nothing more for them.
          if (!Usable(self.Get()) || !Usable(other.Get())) break;
          if (!b || !b->IsActiveAndEnabled()) continue;
          Collider& o = *other.Get();
          switch (e.kind) {
            case Callback::TriggerEnter: Safely("OnTriggerEnter", b.Get(), [&] { b->OnTriggerEnter(o); }); break;
            case Callback::TriggerStay: Safely("OnTriggerStay", b.Get(), [&] { b->OnTriggerStay(o); }); break;
            case Callback::TriggerExit: Safely("OnTriggerExit", b.Get(), [&] { b->OnTriggerExit(o); }); break;
            case Callback::CollisionEnter:
              Safely("OnCollisionEnter", b.Get(), [&] { b->OnCollisionEnter(col); });
              break;
            case Callback::CollisionExit: Safely("OnCollisionExit", b.Get(), [&] { b->OnCollisionExit(col); }); break;
          }
        }
      }
    }
  }

  // ---- queries -----------------------------------------------------------

  struct RayCallback : btCollisionWorld::RayResultCallback {
    std::uint32_t mask = Physics::kAllLayers;
    bool hitTriggers = true;
    bool all = false;
    struct Hit {
      Collider* collider;
      btScalar fraction;
      btVector3 normal;
    };
    std::vector<Hit> hits;

    bool needsCollision(btBroadphaseProxy*) const override { return true; }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      const PhysicsBody* b = BodyOf(r.m_collisionObject);
      // A body waiting to be destroyed leaves at the next sync; a query before it misses it already.
      if (!b || b->gone || Leaving(*b)) return m_closestHitFraction;
      int index = 0;
      if (b->kind == BodyKind::Rigid && r.m_localShapeInfo && r.m_localShapeInfo->m_shapePart == -1)
        index = r.m_localShapeInfo->m_triangleIndex;
      Collider* c = ColliderAt(*b, index);
      if (!Usable(c)) return m_closestHitFraction;
      int layer = c->GetGameObject()->Layer();
      if (layer < 0 || layer >= Physics::kLayerCount || !(mask & (1u << layer))) return m_closestHitFraction;
      if (c->IsTrigger() && !hitTriggers) return m_closestHitFraction;
      btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                            : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      if (all) {
        auto it = std::find_if(hits.begin(), hits.end(), [&](const Hit& h) { return h.collider == c; });
        if (it == hits.end()) hits.push_back({c, r.m_hitFraction, normal});
        else if (r.m_hitFraction < it->fraction) *it = {c, r.m_hitFraction, normal};
        m_collisionObject = r.m_collisionObject;
        return m_closestHitFraction;
      }
      if (r.m_hitFraction <= m_closestHitFraction) {
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        hits.assign(1, {c, r.m_hitFraction, normal});
      }
      return m_closestHitFraction;
    }
  };

  std::vector<RaycastHit> Cast(Vector3 origin, Vector3 direction, float maxDistance, std::uint32_t mask,
                               QueryTriggerInteraction triggers, bool all) {
    std::vector<RaycastHit> out;
    Vector3 dir = direction.Normalized();
    if (dir.SqrMagnitude() == 0 || !(maxDistance > 0)) return out;
    float length = std::min(maxDistance, kLongestRay);
    SyncForQuery();
    RayCallback cb;
    cb.mask = mask;
    cb.all = all;
    cb.hitTriggers = triggers == QueryTriggerInteraction::Collide ||
                     (triggers == QueryTriggerInteraction::UseGlobal && Physics::QueriesHitTriggers());
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    dynamics.rayTest(from, to, cb);
    for (const auto& h : cb.hits) {
      RaycastHit hit;
      hit.distance = static_cast<float>(h.fraction) * length;
      hit.point = origin + dir * hit.distance;
      hit.normal = FromBt(h.normal.length2() > 0 ? h.normal.normalized() : h.normal);
      hit.collider = h.collider;
      hit.rigidbody = h.collider->_attached;
      hit.transform = h.collider->GetTransform();
      out.push_back(hit);
    }
    std::stable_sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return out;
  }
};

// ---- PhysicsScene --------------------------------------------------------

PhysicsScene& PhysicsScene::For(World& world) { return world.Get<PhysicsScene>(); }

PhysicsScene* PhysicsScene::Find(const World& world) { return world.Find<PhysicsScene>(); }

PhysicsScene::PhysicsScene(World& world) : _world(world), _impl(std::make_unique<Impl>(world)) {
  // The last step of a frame leaves the interpolated pose for its frame time;
  // a frame with no step moves it on here, before anything updates.
  _inputHook = world.AddFrameHook(FramePhase::Input, [this] { Interpolate(); });
  _physicsHook = world.AddFrameHook(FramePhase::Physics, [this] { Step(_world.TimeState().fixedDeltaTime); });
}

PhysicsScene::~PhysicsScene() {
  _world.RemoveFrameHook(FramePhase::Input, _inputHook);
  _world.RemoveFrameHook(FramePhase::Physics, _physicsHook);
  for (Collider* c : _impl->colliders) {
    c->_scene = nullptr;
    c->_body = nullptr;
  }
  for (auto& b : _impl->bodies)
    if (b->kind == BodyKind::Rigid && b->rigidbody) {
      b->rigidbody->_scene = nullptr;
      b->rigidbody->_body = nullptr;
    }
}

void PhysicsScene::Step(float step) { _impl->Step(step); }
void PhysicsScene::SyncTransforms() { _impl->SyncTransforms(); }
void PhysicsScene::Flush() { _impl->Flush(); }
void PhysicsScene::Interpolate() { _impl->WriteInterpolated(); }

bool PhysicsScene::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                           std::uint32_t layerMask, QueryTriggerInteraction triggers) {
  auto hits = _impl->Cast(origin, direction, maxDistance, layerMask, triggers, false);
  if (hits.empty()) return false;
  hitInfo = hits.front();
  return true;
}

std::vector<RaycastHit> PhysicsScene::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                                 std::uint32_t layerMask, QueryTriggerInteraction triggers) {
  return _impl->Cast(origin, direction, maxDistance, layerMask, triggers, true);
}

int PhysicsScene::ObjectCount() const { return _impl->dynamics.getNumCollisionObjects(); }
int PhysicsScene::ContactCount() const { return static_cast<int>(_impl->pairs.size()); }

void PhysicsScene::AddCollider(Collider* c) {
  if (std::find(_impl->colliders.begin(), _impl->colliders.end(), c) == _impl->colliders.end())
    _impl->colliders.push_back(c);
  _impl->MarkDirty(c);
}

void PhysicsScene::RemoveCollider(Collider* c) {
  auto& list = _impl->colliders;
  list.erase(std::remove(list.begin(), list.end(), c), list.end());
  std::erase(_impl->meshShapes, c);
  _impl->syncedAt = 0;
  _impl->Detach(c);
  _impl->ForgetPairs(c);
  c->_attached = nullptr;
  c->_shape.reset();
  c->_dirty = false;  // a stale entry in the list is skipped (its Ptr still reads it, Place returns)
}

void PhysicsScene::ColliderChanged(Collider* c) {
  _impl->ForgetPairs(c);
  _impl->MarkDirty(c);
}

void PhysicsScene::AddRigidbody(Rigidbody* rb) {
  _impl->MakeRigid(rb);
  // Colliders below it (up to another body) now move with it.
  for (Collider* c : rb->GetComponentsInChildren<Collider>())
    if (c->_scene == this) _impl->MarkDirty(c);
}

void PhysicsScene::RemoveRigidbody(Rigidbody* rb) {
  PhysicsBody* b = rb->_body;
  if (!b) return;
  std::vector<Collider*> members = b->members;
  for (Collider* m : members) _impl->ForgetPairs(m);
  _impl->DestroyBody(b);
  rb->_body = nullptr;
  // Its colliders (and triggers attached to it) find their place again.
  for (Collider* c : _impl->colliders)
    if (c->_attached == rb || std::find(members.begin(), members.end(), c) != members.end()) {
      c->_attached = nullptr;
      _impl->MarkDirty(c);
    }
}

void PhysicsScene::RigidbodyChanged(Rigidbody* rb) {
  PhysicsBody* b = rb->_body;
  if (!b) return;
  if (b->kinematic != rb->IsKinematic()) {
    // Pairs are filtered by kind: the body goes in again.
    for (Collider* m : b->members) _impl->ForgetPairs(m);
    b->rebuild = true;
    _impl->anyRebuild = true;
    _impl->Flush();
    return;
  }
  if (b->rebuild) return;
  if (b->inWorld) {
    _impl->ApplySettings(*b);
    if (!b->kinematic) {
      btRigidBody* body = b->Rigid();
      btVector3 inertia(0, 0, 0);
      btScalar mass = std::max(rb->Mass(), 1e-4f);
      if (body->getCollisionShape() == b->empty.get()) inertia = btVector3(1, 1, 1) * mass * 0.1f;
      else body->getCollisionShape()->calculateLocalInertia(mass, inertia);
      body->setMassProps(mass, inertia);
      body->updateInertiaTensor();
      body->setGravity(rb->UseGravity() ? ToBt(Physics::Gravity()) : btVector3(0, 0, 0));
    }
  }
}

}  // namespace engine
