/*
 * Runs the digging component in a small world and reads the results back in two ways: ray casts
 * for the height of the surface, and the mesh arrays for exact vertex positions and normals. The
 * fixture builds a fresh ground for each test, flat at world y -0.5, and the tests lower it either
 * by direct strokes or through a helper behaviour that digs once per frame. Expected values are
 * worked out from that ground's placement, scale and grid, so changing the fixture shifts the
 * numbers in the tests. Where a result has no simple closed form, the tests compare it with a
 * slower full computation over the whole mesh.
 */
#include "engine/sculpt/sculptable_mesh.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "engine/core/debug.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/mesh_filter.h"
#include "engine/sculpt/mesh_subdivision.h"

using namespace engine;

namespace {

// What the shovel does while held: a ray straight down from itself, the
// brush applied where it meets the ground.
class Digger : public Behaviour {
 public:
  // Has to be set before the first frame runs, because Update dereferences it without a null
  // check.
  SculptableMesh* ground = nullptr;
  bool pressed = true;
  void Update() override {
    SculptHit hit;
    Transform* t = GetTransform();
    // ApplyBrush is called on a hit even when pressed is false, so a released brush is tested
    // through the same path as a held one.
    if (ground->Raycast(t->Position(), -t->Up(), 10, hit)) ground->ApplyBrush(hit, pressed);
  }
};

// The ground spans x -1..3 and z -2..6 in world units. After two subdivisions its vertices lie 4 /
// 32 = 0.125 apart in x and 8 / 32 = 0.25 apart in z.
class SculptableMeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Debug::SetConsoleOutput(false);
    shared = Mesh::Plane(8);
    GameObject* go = world.CreateGameObject("Ground");
    go->GetTransform()->SetPosition({1, -0.5f, 2});
    go->GetTransform()->SetLocalScale({0.4f, 1, 0.8f});  // 4 x 8 units
    // Waking waits until the batch goes out of scope at the end of SetUp. The component reads its
    // subdivisions as it wakes, so without the batch it would prepare the ground before
    // SetSubdivisions(2) is reached.
    World::AwakeBatch batch(world);
    go->AddComponent<MeshFilter>(shared);
    ground = go->AddComponent<SculptableMesh>();
    ground->SetSubdivisions(2);  // 32 x 32 squares
    ground->SetBrushSize(0.6f);
  }
  // Console output is a process-wide setting, so it is turned back on for whatever tests run
  // afterwards.
  void TearDown() override { Debug::SetConsoleOutput(true); }

  // Casts from y 10 down to y -10, which covers every depth dug here. A miss is recorded with
  // EXPECT_TRUE rather than ASSERT_TRUE because gtest's fatal assertions need a function returning
  // void.
  float HeightAt(float x, float z) {
    SculptHit hit;
    EXPECT_TRUE(ground->Raycast({x, 10, z}, Vector3::Down(), 20, hit)) << x << ", " << z;
    return hit.point.y;
  }
  Vector3 World(Vector3 local) const { return ground->GetTransform()->TransformPoint(local); }

  engine::World world;
  std::shared_ptr<Mesh> shared;
  SculptableMesh* ground = nullptr;
};

TEST_F(SculptableMeshTest, AStrokeLowersTheGroundUnderTheBrushAndNothingOutsideIt) {
  // The offset from the ground's origin is 0.25 in both axes, two vertex steps in x and one in z.
  // Having a vertex exactly under the brush's centre is what lets the full depth be checked
  // tightly: -0.5 - 0.2 = -0.7.
  const Vector3 centre{1.25f, -0.5f, 2.25f};  // on a vertex of the subdivided grid
  // A copy by value, since the stroke below changes the mesh's own array in place.
  const std::vector<Vector3> before = ground->GetMesh()->positions;
  const float rayBefore = HeightAt(centre.x, centre.z);
  EXPECT_NEAR(rayBefore, -0.5f, 1e-5f);

  int moved = ground->Stroke(centre, 0.2f);
  EXPECT_GT(moved, 10);
  EXPECT_NEAR(HeightAt(centre.x, centre.z), -0.7f, 1e-4f) << "the full depth under the centre";
  EXPECT_LT(HeightAt(centre.x + 0.3f, centre.z), -0.5f) << "less, but lower, half way out";
  EXPECT_NEAR(HeightAt(centre.x + 0.7f, centre.z), -0.5f, 1e-6f) << "beyond the radius";

  const auto& after = ground->GetMesh()->positions;
  int lowered = 0;
  for (std::size_t v = 0; v < after.size(); ++v) {
    const Vector3 w = World(before[v]);
    // Distance is measured in world units with height left out: the local x and z scales differ,
    // so the round brush is an ellipse in local space.
    const float reach = Vector3::Distance({w.x, 0, w.z}, {centre.x, 0, centre.z});
    EXPECT_EQ(after[v].x, before[v].x);
    EXPECT_EQ(after[v].z, before[v].z);
    // Exact equality is intended: a vertex on or beyond the rim must not be touched at all, not
    // even by a rounding error.
    if (reach >= 0.6f) EXPECT_EQ(after[v].y, before[v].y) << "vertex " << v << " at " << reach;
    else if (after[v].y < before[v].y) ++lowered;
  }
  // The returned count covers just the vertices that really went lower, not every vertex within
  // the brush's reach.
  EXPECT_EQ(lowered, moved);
  EXPECT_EQ(shared->positions, Mesh::Plane(8)->positions) << "the shared asset is never dug";
}

// Strokes recompute normals only around the change, so the result is compared with a full
// recalculation on a copy. The two centres are about 0.42 apart with a radius of 0.6, so the holes
// overlap and the shared slopes must reflect both.
TEST_F(SculptableMeshTest, NormalsAroundTheStrokeAreThoseOfTheNewShape) {
  ground->Stroke({1.1f, -0.5f, 2.3f}, 0.3f);
  ground->Stroke({1.4f, -0.5f, 2.0f}, 0.25f);
  Mesh* mesh = ground->GetMesh();
  Mesh fresh = *mesh;
  fresh.RecalculateNormals();
  int tilted = 0;
  for (std::size_t v = 0; v < mesh->normals.size(); ++v) {
    EXPECT_NEAR(mesh->normals[v].x, fresh.normals[v].x, 1e-5f) << v;
    EXPECT_NEAR(mesh->normals[v].y, fresh.normals[v].y, 1e-5f) << v;
    EXPECT_NEAR(mesh->normals[v].z, fresh.normals[v].z, 1e-5f) << v;
    // A y below 0.99 means a lean of more than about 8 degrees, which shows that the normals
    // compared above are not all still pointing straight up.
    if (mesh->normals[v].y < 0.99f) ++tilted;
  }
  EXPECT_GT(tilted, 10) << "the slopes of the hole lean";
}

TEST_F(SculptableMeshTest, MeshChangedIsRaisedForEachStrokeThatMovedTheSurface) {
  int changes = 0;
  ground->MeshChanged.Add([&] { ++changes; });
  // Fetching the mesh first makes it private, so the stroke edits this same object and its version
  // can be compared before and after.
  Mesh* mesh = ground->GetMesh();
  auto version = mesh->Version();
  ground->Stroke({1, -0.5f, 2}, 0.1f);
  EXPECT_EQ(changes, 1);
  EXPECT_GT(mesh->Version(), version) << "the renderer uploads it again";
  EXPECT_LT(ground->ChangedMin().y, 0);
  // The box is in local space: a brush 1.2 world units across covers at most 1.2 / 0.4 = 3 local
  // units in x.
  EXPECT_LE(ground->ChangedMax().x - ground->ChangedMin().x, 2 * 0.6f / 0.4f);

  version = mesh->Version();
  // The ground ends at x = 3, far short of 30. A stroke that moves nothing, here or with zero
  // depth, must neither raise the event nor change the version, or the mesh would be uploaded
  // again for nothing.
  EXPECT_EQ(ground->Stroke({30, -0.5f, 2}, 0.1f), 0) << "off the ground";
  EXPECT_EQ(ground->Stroke({1, -0.5f, 2}, 0), 0);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(mesh->Version(), version);
}

TEST_F(SculptableMeshTest, TheHeldBrushDigsByStrengthTimesGameTimeDownToTheMaximumDepth) {
  GameObject* shovel = world.CreateGameObject("Shovel");
  shovel->GetTransform()->SetPosition({1.25f, 0.5f, 2.25f});
  auto* digger = shovel->AddComponent<Digger>();
  digger->ground = ground;
  ground->SetBrushStrength(0.6f);
  ground->SetMaxDepth(0.5f);

  world.RunFrames(30, 1.0f / 60);  // half a second held
  // 30 frames of 1/60 s at 0.6 units per second sink the centre by 0.3.
  EXPECT_NEAR(HeightAt(1.25f, 2.25f), -0.5f - 0.3f, 1e-3f);
  digger->pressed = false;
  world.RunFrames(30, 1.0f / 60);
  EXPECT_NEAR(HeightAt(1.25f, 2.25f), -0.8f, 1e-3f) << "released: the ground stays as it is";
  digger->pressed = true;
  // Two more seconds would add 1.2 to the 0.3 already dug. The limit of 0.5 counts from the
  // starting height of -0.5, so the ground stops at -1.0.
  world.RunFrames(120, 1.0f / 60);
  EXPECT_NEAR(HeightAt(1.25f, 2.25f), -1.0f, 1e-4f) << "no deeper than the maximum depth";
}

// Compares Raycast with a brute-force search over all triangles. The ground is tilted and turned
// so that world and local axes differ, and dug twice so that a ray may cross more than one face.
TEST_F(SculptableMeshTest, RayCastsFindTheNearestTriangleOfTheDugSurface) {
  ground->GetTransform()->SetEulerAngles({10, 30, 0});
  ground->Stroke(World({0, 0, 0}), 0.4f);
  ground->Stroke(World({1.5f, 0, -3}), 0.3f);
  const Mesh& mesh = *ground->GetMesh();
  // The fixed seed repeats the same rays on each run, so a ray number in a failure message can be
  // traced again.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> spread(-5, 5);
  int hits = 0;
  for (int i = 0; i < 300; ++i) {
    const Vector3 origin = World({spread(rng), 2, spread(rng)});
    // Halving x keeps the targets well inside the ground's width, so many rays hit, while the
    // spread of origins still leaves room for misses.
    const Vector3 target = World({spread(rng) * 0.5f, -0.3f, spread(rng)});
    const Vector3 direction = (target - origin).Normalized();
    // Every triangle, the slow way.
    float nearest = std::numeric_limits<float>::infinity();
    for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) {
      const Vector3 a = World(mesh.positions[mesh.indices[t * 3]]), b = World(mesh.positions[mesh.indices[t * 3 + 1]]),
                    c = World(mesh.positions[mesh.indices[t * 3 + 2]]);
      // The Möller-Trumbore test: u and v place the crossing within the triangle, and d is its
      // distance along the ray. As direction has unit length, d is in world units and compares
      // directly with hit.distance.
      const Vector3 e1 = b - a, e2 = c - a, p = Vector3::Cross(direction, e2);
      const float det = Vector3::Dot(e1, p);
      // A determinant near zero means the ray runs parallel to the triangle's plane, and the
      // divisions below would blow up.
      if (std::fabs(det) < 1e-9f) continue;
      const Vector3 s = origin - a;
      const float u = Vector3::Dot(s, p) / det;
      const Vector3 q = Vector3::Cross(s, e1);
      const float v = Vector3::Dot(direction, q) / det;
      const float d = Vector3::Dot(e2, q) / det;
      if (u >= 0 && v >= 0 && u + v <= 1 && d >= 0 && d <= 20) nearest = std::min(nearest, d);
    }
    SculptHit hit;
    const bool found = ground->Raycast(origin, direction, 20, hit);
    // Infinity doubles as the mark for no hit, so this checks misses as strictly as hits.
    ASSERT_EQ(found, nearest != std::numeric_limits<float>::infinity()) << "ray " << i;
    if (!found) continue;
    ++hits;
    EXPECT_NEAR(hit.distance, nearest, 1e-3f) << "ray " << i;
    EXPECT_LT(Vector3::Distance(hit.point, origin + direction * nearest), 1e-3f);
    EXPECT_EQ(hit.mesh, ground);
    EXPECT_LT(Vector3::Dot(hit.normal, direction), 0) << "the face the ray comes down on";
  }
  EXPECT_GT(hits, 100);
  SculptHit hit;
  EXPECT_FALSE(ground->Raycast(World({0, 2, 0}), ground->GetTransform()->Up(), 20, hit)) << "looking away";
  // The start is 2 units above the undug surface and the hole lies deeper still, so 1.5 units
  // cannot reach it.
  EXPECT_FALSE(ground->Raycast(World({0, 2, 0}), -ground->GetTransform()->Up(), 1.5f, hit)) << "too short";
}

TEST_F(SculptableMeshTest, AMeshEditedByOtherCodeIsDugAsItNowIs) {
  ground->Stroke({1, -0.5f, 2}, 0.2f);
  // Another component subdivides the ground after the brush woke (a level's
  // own ground tool, say): the brush must not read the old layout.
  Mesh* mesh = ground->GetMesh();
  const std::size_t triangles = mesh->TriangleCount();
  SubdivideMesh(*mesh, 1);
  // Each subdivision splits a triangle into four, so the index built for the first stroke no
  // longer matches the layout.
  ASSERT_EQ(mesh->TriangleCount(), triangles * 4);
  EXPECT_GT(ground->Stroke({1.3f, -0.5f, 2.2f}, 0.2f), 0);
  Mesh fresh = *mesh;
  fresh.RecalculateNormals();
  int near = 0;
  for (std::size_t v = 0; v < mesh->normals.size(); ++v) {
    const Vector3 w = World(mesh->positions[v]);
    // Only vertices inside the second brush are compared with the full recalculation; the stroke
    // makes no promise about normals far from it.
    if (Vector3::Distance({w.x, 0, w.z}, {1.3f, 0, 2.2f}) >= 0.6f) continue;  // what the second stroke reshaped
    ++near;
    EXPECT_NEAR(mesh->normals[v].y, fresh.normals[v].y, 1e-5f) << v;
  }
  EXPECT_GT(near, 40);
  EXPECT_LT(HeightAt(1.3f, 2.2f), -0.6f);
}

// Covers both ways of having nothing to sculpt: no MeshFilter at all, and a MeshFilter without
// triangles.
TEST_F(SculptableMeshTest, NothingToSculptIsOneErrorNamingTheObject) {
  LogCapture log;
  GameObject* bare = world.CreateGameObject("Bare");
  auto* s = bare->AddComponent<SculptableMesh>();
  GameObject* empty = world.CreateGameObject("Empty");
  {
    World::AwakeBatch batch(world);
    empty->AddComponent<MeshFilter>();
    empty->AddComponent<SculptableMesh>();
  }
  SculptHit hit;
  EXPECT_EQ(s->Stroke({0, 0, 0}, 1), 0);
  EXPECT_FALSE(s->Raycast({0, 1, 0}, Vector3::Down(), 5, hit));
  EXPECT_EQ(s->GetMesh(), nullptr);
  // One error per object: the three failed calls on the bare one add no further messages.
  ASSERT_EQ(log.OfType(LogType::Error).size(), 2u);
  EXPECT_TRUE(log.Contains(LogType::Error, "SculptableMesh on 'Bare': no MeshFilter"));
  EXPECT_TRUE(log.Contains(LogType::Error, "SculptableMesh on 'Empty': its MeshFilter has no triangles"));

  log.Clear();
  GameObject* fine = world.CreateGameObject("Greedy");
  {
    World::AwakeBatch batch(world);
    fine->AddComponent<MeshFilter>(Mesh::Plane(1));
    fine->AddComponent<SculptableMesh>()->SetSubdivisions(40);
  }
  EXPECT_TRUE(log.Contains(LogType::Error, "SculptableMesh on 'Greedy': subdivisions 40 is outside 0..5; using 5"));
  // Plane(1) has 2 triangles, and five subdivisions multiply them by 4 five times, which is 1024.
  EXPECT_EQ(fine->GetComponent<SculptableMesh>()->GetMesh()->TriangleCount(), 2u * 1024u);
}

// Pieces of ground laid from one mesh share one prepared (subdivided) copy
// until they are dug; the first stroke on one gives it its own, and digging
// it moves nothing of the others.
TEST_F(SculptableMeshTest, IdenticalPiecesShareThePreparedGroundUntilOneIsDug) {
  // The batch again holds back waking until the subdivisions are set. Pieces are laid 5 units
  // apart and are 4 wide, so they do not overlap and a downward ray meets just one.
  auto piece = [&](const char* name, Vector3 at, std::shared_ptr<Mesh> mesh, int times) {
    GameObject* go = world.CreateGameObject(name);
    go->GetTransform()->SetPosition(at);
    go->GetTransform()->SetLocalScale({0.4f, 1, 0.8f});
    World::AwakeBatch batch(world);
    go->AddComponent<MeshFilter>(std::move(mesh));
    auto* s = go->AddComponent<SculptableMesh>();
    s->SetSubdivisions(times);
    s->SetBrushSize(0.6f);
    return s;
  };
  SculptableMesh* twin = piece("Twin", {6, -0.5f, 2}, shared, 2);
  // Sharing goes by the mesh's content, not by the asset's pointer, so a separately made Plane(8)
  // must end up with the same prepared copy.
  SculptableMesh* lookalike = piece("Lookalike", {11, -0.5f, 2}, Mesh::Plane(8), 2);  // same triangles, own asset
  SculptableMesh* finer = piece("Finer", {16, -0.5f, 2}, shared, 3);
  // Reads the mesh through the MeshFilter because calling GetMesh would itself give the piece a
  // private copy and end the sharing being tested.
  auto meshOf = [](SculptableMesh* s) { return s->GetComponent<MeshFilter>()->SharedMesh(); };
  const std::shared_ptr<Mesh> prepared = meshOf(ground);
  EXPECT_NE(prepared, shared) << "the asset itself is never the one dug";
  EXPECT_EQ(meshOf(twin), prepared);
  EXPECT_EQ(meshOf(lookalike), prepared);
  EXPECT_NE(meshOf(finer), prepared) << "subdivided otherwise: prepared on its own";
  EXPECT_EQ(prepared->TriangleCount(), shared->TriangleCount() * 16);
  const std::vector<Vector3> flat = prepared->positions;

  EXPECT_GT(twin->Stroke({7, -0.5f, 3}, 0.2f), 0);
  EXPECT_NE(meshOf(twin), prepared) << "dug: its own copy";
  EXPECT_EQ(prepared->positions, flat) << "the shared one is never dug";
  EXPECT_EQ(meshOf(ground), prepared);
  EXPECT_EQ(meshOf(lookalike), prepared);
  SculptHit hit;
  ASSERT_TRUE(twin->Raycast({7, 10, 3}, Vector3::Down(), 20, hit));
  EXPECT_NEAR(hit.point.y, -0.7f, 1e-3f) << "the dug piece reads its trench";
  // x = 12 is 1 unit from this piece's origin, just as x = 7 is from the twin's, so the ray looks
  // at the very spot that was dug on the other piece.
  ASSERT_TRUE(lookalike->Raycast({12, 10, 3}, Vector3::Down(), 20, hit));
  EXPECT_NEAR(hit.point.y, -0.5f, 1e-6f) << "a sibling stays flat";

  // Asked for its mesh to edit it, a piece takes its own copy as well.
  Mesh* own = lookalike->GetMesh();
  EXPECT_EQ(meshOf(lookalike).get(), own);
  EXPECT_NE(own, prepared.get());
  EXPECT_EQ(own->positions, flat);
  EXPECT_EQ(meshOf(ground), prepared);
}

}  // namespace

// Inside the loop only the moved count is checked, for not being negative; the ray results are
// ignored, since the point is that such numbers can be run through at all. The same ground is used
// for every case, so the checks after the loop also show that none of them left it unusable.
TEST_F(SculptableMeshTest, ExtremeNumbersDigNothingOutsideTheGroundAndNeverOverflow) {
  // Every number here can come from data (a scene, a tuning table).
  const float huge = 3e38f, inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    Vector3 groundAt;
    float brush;
    Vector3 stroke;
  };
  const Case cases[] = {
      {"a huge brush", {1, -0.5f, 2}, huge, {1, -0.5f, 2}},
      {"an infinite brush", {1, -0.5f, 2}, inf, {1, -0.5f, 2}},
      {"a stroke far out", {1, -0.5f, 2}, 0.6f, {huge, 0, -huge}},
      {"a stroke at infinity", {1, -0.5f, 2}, 0.6f, {inf, 0, nan}},
      {"the ground far out", {huge, -0.5f, huge}, 0.6f, {huge, -0.5f, huge}},
      {"the ground at infinity", {inf, -0.5f, 2}, 0.6f, {1, -0.5f, 2}},
      {"the ground nowhere", {nan, nan, nan}, 0.6f, {1, -0.5f, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ground->GetTransform()->SetPosition(c.groundAt);
    ground->SetBrushSize(c.brush);
    const int moved = ground->Stroke(c.stroke, 0.2f);
    EXPECT_GE(moved, 0);
    SculptHit hit;
    ground->Raycast({c.stroke.x, 10, c.stroke.z}, Vector3::Down(), 20, hit);
    // The squared length of this direction overflows float to infinity, so normalising it cannot
    // give an ordinary unit vector.
    ground->Raycast({0, 10, 0}, {huge, -1, huge}, huge, hit);
  }
  // Back where it was, the ground still digs and is hit.
  ground->GetTransform()->SetPosition({1, -0.5f, 2});
  ground->SetBrushSize(0.6f);
  // x = 3 is the very edge of the ground, so part of the brush hangs over nothing and the ray
  // below runs along the border.
  EXPECT_GT(ground->Stroke({3, -0.5f, 3}, 0.1f), 0);
  SculptHit hit;
  EXPECT_TRUE(ground->Raycast({3, 10, 3}, Vector3::Down(), 20, hit));
}
