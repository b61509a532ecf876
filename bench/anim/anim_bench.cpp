// The runner as the game plays it: loading its model, one frame of its
// controller (a cross-fade between two clips and three rig layers over 16
// bones), the skin matrices the renderer hands the GPU, and the CPU pose the
// null backend's readers use.
#include <benchmark/benchmark.h>

#include "engine/anim/anim_components.h"
#include "engine/anim/animator.h"
#include "engine/assets/gltf_loader.h"
#include "engine/assets/resources.h"
#include "engine/core/world.h"
#include "engine/render/render_components.h"
#include "engine/render/skinned_mesh_renderer.h"

namespace {

using namespace engine;

void BM_LoadCharacterModel(benchmark::State& state) {
  for (auto _ : state) {
    Resources::ClearCache();
    benchmark::DoNotOptimize(GltfLoader::Load("Models/Character"));
  }
}
BENCHMARK(BM_LoadCharacterModel)->Unit(benchmark::kMillisecond);

struct Runner {
  Runner() {
    RegisterRenderComponents();
    RegisterAnimComponents();
    root = Resources::Instantiate(Resources::Load("Characters/Runner"), nullptr, &world);
    animator = root->GetComponent<Animator>();
    renderers = root->GetComponentsInChildren<SkinnedMeshRenderer>();
    animator->Evaluate(0.01f);
  }
  World world;
  GameObject* root = nullptr;
  Animator* animator = nullptr;
  std::vector<SkinnedMeshRenderer*> renderers;
};

void BM_AnimatorFrameWithCrossFadeAndRigLayers(benchmark::State& state) {
  Runner r;
  auto& layers = r.animator->RigLayers();
  layers[0]->SetWeight(0.5f);
  layers[1]->SetWeight(0.5f);
  int frame = 0;
  for (auto _ : state) {
    // Keep a fade running: flip the state before each fade ends.
    if (frame++ % 10 == 0) r.animator->SetInteger("State", (frame / 10) % 2);
    r.animator->Evaluate(1.0f / 60);
  }
}
BENCHMARK(BM_AnimatorFrameWithCrossFadeAndRigLayers)->Unit(benchmark::kMicrosecond);

void BM_SkinMatricesOfTheRunner(benchmark::State& state) {
  Runner r;
  std::vector<Matrix4x4> skin;
  for (auto _ : state) {
    for (SkinnedMeshRenderer* s : r.renderers) s->ComputeSkinMatrices(skin);
    benchmark::DoNotOptimize(skin.data());
  }
}
BENCHMARK(BM_SkinMatricesOfTheRunner)->Unit(benchmark::kMicrosecond);

void BM_CpuPoseOfTheRunner(benchmark::State& state) {
  Runner r;
  Mesh posed;
  for (auto _ : state)
    for (SkinnedMeshRenderer* s : r.renderers) s->BakeMesh(posed);
}
BENCHMARK(BM_CpuPoseOfTheRunner)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
