// The digging frame: one brush application on a level's ground (goal: well
// under 0.1 ms), the ray cast that finds where the shovel digs, the ground's
// collider following a stroke, and the path follower that runs the character
// and places the trees.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/path/path_follower.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/path/spline_path.h"
#include "engine/render/mesh_filter.h"
#include "engine/sculpt/sculptable_mesh.h"

using namespace engine;

namespace {

// A strip of ground 6 units wide and 30 long, subdivided twice as a level's
// ground is: `grid` authored squares a side become 4 x grid.
SculptableMesh* MakeGround(World& world, int grid) {
  GameObject* go = world.CreateGameObject("Ground");
  go->GetTransform()->SetLocalScale({0.6f, 1, 3});
  World::AwakeBatch batch(world);
  go->AddComponent<MeshFilter>(Mesh::Plane(grid));
  auto* ground = go->AddComponent<SculptableMesh>();
  ground->SetSubdivisions(2);
  ground->SetBrushSize(0.6f);  // the shovel at its third power level
  ground->SetMaxDepth(0.5f);
  return ground;
}

// One run down the track, then the ground as it was (off the clock), so
// every stroke digs fresh ground however many iterations the run takes.
struct Track {
  SculptableMesh* ground;
  std::vector<Vector3> fresh;
  float z = -14;
  explicit Track(SculptableMesh* g) : ground(g), fresh(g->GetMesh()->positions) {}
  void Advance(benchmark::State& state) {
    z += 8.0f / 60;  // the runner's frame at 8 units per second
    if (z <= 14) return;
    state.PauseTiming();
    ground->GetMesh()->positions = fresh;
    ground->GetMesh()->RecalculateNormals();
    ground->GetMesh();  // indexes the restored shape now, off the clock
    z = -14;
    state.ResumeTiming();
  }
};

void BM_BrushStroke(benchmark::State& state) {
  World world;
  SculptableMesh* ground = MakeGround(world, static_cast<int>(state.range(0)));
  Track track(ground);
  int moved = 0;
  for (auto _ : state) {
    // Brush strength 2 (its tweened top) over one frame.
    moved += ground->Stroke({0.3f, 0, track.z}, 2.0f / 60);
    track.Advance(state);
  }
  state.counters["vertices"] = static_cast<double>(ground->GetMesh()->VertexCount());
  state.counters["moved"] = benchmark::Counter(moved, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BrushStroke)->Arg(30)->Arg(60)->Unit(benchmark::kMicrosecond);

void BM_ShovelFrame(benchmark::State& state) {
  World world;
  SculptableMesh* ground = MakeGround(world, static_cast<int>(state.range(0)));
  Track track(ground);
  int hits = 0;
  for (auto _ : state) {
    SculptHit hit;
    if (ground->Raycast({0.3f, 1, track.z}, Vector3::Down(), 10, hit)) {
      ++hits;
      ground->Stroke(hit.point, 2.0f / 60);
    }
    track.Advance(state);
  }
  if (hits != static_cast<int>(state.iterations())) state.SkipWithError("the shovel's ray missed the ground");
  state.counters["triangles"] = static_cast<double>(ground->GetMesh()->TriangleCount());
}
BENCHMARK(BM_ShovelFrame)->Arg(30)->Arg(60)->Unit(benchmark::kMicrosecond);

// One stroke and the ground's collider following it, as a level's frame has
// them: a piece of the track's soil, 6 x 5 units, subdivided twice (2048
// triangles; a level's pieces have 1280) under a MeshCollider, the stroke,
// then the sync that brings the collider to the new surface, as the next
// step or ray cast does.
void BM_StrokeAndCollider(benchmark::State& state) {
  World world;
  World::SetCurrent(&world);
  GameObject* go = world.CreateGameObject("Ground");
  go->GetTransform()->SetLocalScale({0.6f, 1, 0.5f});
  SculptableMesh* ground = nullptr;
  {
    World::AwakeBatch batch(world);
    auto strip = Mesh::Plane(8);
    go->AddComponent<MeshFilter>(strip);
    ground = go->AddComponent<SculptableMesh>();
    ground->SetSubdivisions(2);
    ground->SetBrushSize(0.6f);
    ground->SetMaxDepth(0.45f);
    go->AddComponent<MeshCollider>();
  }
  world.Frame(1.0f / 60);
  const std::vector<Vector3> fresh = ground->GetMesh()->positions;
  float z = -2.4f;
  for (auto _ : state) {
    ground->Stroke({0.3f, 0, z}, 2.0f / 60);
    Physics::SyncTransforms();
    z += 8.0f / 60;
    if (z > 2.4f) {
      state.PauseTiming();
      ground->GetMesh()->positions = fresh;
      ground->GetMesh()->RecalculateNormals();
      ground->GetMesh()->MarkChanged();
      ground->GetMesh();
      Physics::SyncTransforms();
      z = -2.4f;
      state.ResumeTiming();
    }
  }
  state.counters["triangles"] = static_cast<double>(ground->GetMesh()->TriangleCount());
  World::SetCurrent(nullptr);
}
BENCHMARK(BM_StrokeAndCollider)->Unit(benchmark::kMicrosecond);

// A level's track: a winding path of 12 points over 150 units.
SplinePath* MakeTrack(World& world) {
  GameObject* go = world.CreateGameObject("Track");
  auto* path = go->AddComponent<SplinePath>();
  std::vector<Vector3> points;
  for (int i = 0; i < 12; ++i) points.push_back({(i % 3 - 1) * 4.0f, 0, i * 13.6f});
  path->SetPoints(points);
  return path;
}

void BM_PathFollowers(benchmark::State& state) {
  World world;
  SplinePath* path = MakeTrack(world);
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    auto* f = world.CreateGameObject("Runner")->AddComponent<PathFollower>();
    f->SetPath(path);
    f->SetEndMode(PathFollower::EndMode::Loop);
    f->SetSpeed(8);
    f->SetDistance(static_cast<float>(i % 150));
  }
  world.Frame(1.0f / 60);
  for (auto _ : state) world.Frame(1.0f / 60);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PathFollowers)->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_SplinePositionAt(benchmark::State& state) {
  World world;
  SplinePath* path = MakeTrack(world);
  float d = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(path->PositionAt(d));
    benchmark::DoNotOptimize(path->TangentAt(d));
    d += 0.137f;
    if (d > path->Length()) d = 0;
  }
}
BENCHMARK(BM_SplinePositionAt);

}  // namespace
