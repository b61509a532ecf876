// What the creative backdrop nested in every level costs each level build:
// the shipped level built into a world and torn down, with its backdrop and
// with the backdrop taken out. (The backdrop's objects are inactive until a
// preset shows them, so a frame of play does not see them.)
#include <benchmark/benchmark.h>

#include <string>

#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "game/boot/game_components.h"

namespace {

using engine::Json;

Json Level(bool withBackdrop) {
  Json level = *engine::Resources::ReadJson("Levels/Level_C");
  if (!withBackdrop) {
    Json kept = Json::array();
    for (auto& child : level["children"])
      if (!child.contains("template") || child["template"].get<std::string>().rfind("Creative/", 0) != 0)
        kept.push_back(child);
    level["children"] = kept;
  }
  return level;
}

void BM_BuildLevel(benchmark::State& state) {
  engine::Debug::SetConsoleOutput(false);
  game::RegisterGameComponents();
  const Json level = Level(state.range(0) != 0);
  std::size_t objects = 0;
  for (auto _ : state) {
    engine::World world(engine::World::ClockMode::Manual);
    engine::World::SetCurrent(&world);
    benchmark::DoNotOptimize(engine::Resources::InstantiateJson(level, "Levels/Level_C.json", nullptr, &world));
    world.Frame(1.0f / 60);
    objects = world.ObjectCount();
  }
  state.counters["objects"] = static_cast<double>(objects);
  state.SetLabel(state.range(0) ? "with the creative backdrop" : "without it");
}
BENCHMARK(BM_BuildLevel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
