// Building a level-sized template: 200 objects, each with a behaviour of a
// few configured fields and a reference to its neighbour.
//
// BM_ReadLevel: a shipped level's tree from its bytes, as the text parses
// (/0) and as its packed form decodes (/1), the file already in memory.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/data_event.h"
#include "engine/assets/packed_json.h"
#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/world.h"

namespace {

using namespace engine;

// Times three ways to a level's content: instantiating a JSON template, copying a live object
// tree, and turning a level file's bytes into a JSON tree. The first two share Prop and
// MakeTemplate. The template names its component by the string "Prop" and its fields by the
// strings in Reflect, so both benchmarks register the type before they instantiate anything. Both
// destroy each result with the timer paused, so only the building is timed. BM_ReadLevel stands
// apart from them and builds no objects.
class Prop : public Behaviour {
 public:
  float speed = 0;
  Vector3 offset;
  Color tint;
  std::vector<int> prices;
  Ptr<GameObject> neighbour;
  DataEvent<> onHit;
  void Hit() {}
  // These strings must match the keys that MakeTemplate writes, underscores included. Hit is
  // listed because the template's onHit entries name it as their method.
  static void Reflect(TypeInfo<Prop>& t) {
    t.Field("_speed", &Prop::speed)
        .Field("_offset", &Prop::offset)
        .Field("_tint", &Prop::tint)
        .Field("_prices", &Prop::prices)
        .Field("_neighbour", &Prop::neighbour)
        .Field("onHit", &Prop::onHit)
        .Method("Hit", &Prop::Hit);
  }
};

TemplatePtr MakeTemplate(int objects) {
  Json children = Json::array();
  for (int i = 1; i < objects; ++i) {
    const std::string id = "p" + std::to_string(i);
    // The neighbours form a ring over the children's ids. With 200 objects, p1 points to p2 and
    // p198 to p199, while p199 gives 199 % 199 + 1 and so points back to p1.
    const std::string next = "#p" + std::to_string(i % (objects - 1) + 1);
    children.push_back({{"name", "Prop" + std::to_string(i)},
                        {"id", id},
                        {"tag", "Obstacle"},
                        {"transform", {{"position", {i * 0.5, 0, i * 2.0}}, {"rotation", {0, i * 3.0, 0}}}},
                        {"components", Json::array({{{"type", "Prop"},
                                                     {"_speed", i * 0.1},
                                                     {"_offset", {1, 2, 3}},
                                                     {"_tint", "#FFCC00"},
                                                     {"_prices", {1, 2, 3, 4}},
                                                     {"_neighbour", next},
                                                     {"onHit", Json::array({{{"target", next}, {"method", "Hit"}}})}}})}});
  }
  // The root counts as one of the objects, so the loop above starts at 1: 199 children and the
  // root make 200. The root's Prop sets no fields.
  Json root = {{"name", "Level"}, {"components", Json::array({{{"type", "Prop"}}})}, {"children", children}};
  return std::make_shared<Template>("Bench/Level", "Bench/Level.json", root);
}

void BM_InstantiateTemplate200(benchmark::State& state) {
  ComponentRegistry::Register<Prop>();
  Debug::SetConsoleOutput(false);
  World world;
  TemplatePtr level = MakeTemplate(200);
  for (auto _ : state) {
    GameObject* go = Resources::Instantiate(level);
    benchmark::DoNotOptimize(go);
    state.PauseTiming();
    // Without this the world would grow by 200 objects with each iteration.
    world.DestroyImmediate(go);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_InstantiateTemplate200)->Unit(benchmark::kMicrosecond);

void BM_CopyLiveObject200(benchmark::State& state) {
  ComponentRegistry::Register<Prop>();
  Debug::SetConsoleOutput(false);
  World world;
  // The source tree is built once, before timing, and stays alive; just the copies are destroyed.
  GameObject* original = Resources::Instantiate(MakeTemplate(200));
  for (auto _ : state) {
    GameObject* go = Resources::Instantiate(original);
    benchmark::DoNotOptimize(go);
    state.PauseTiming();
    world.DestroyImmediate(go);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_CopyLiveObject200)->Unit(benchmark::kMicrosecond);

}  // namespace

void BM_ReadLevel(benchmark::State& state) {
  const bool packed = state.range(0) == 1;
  auto file = Resources::FilePath("Levels/Level_C", packed ? ".jsonbin" : ".json");
  std::ifstream in(*file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string bytes = buffer.str();
  if (bytes.empty()) return state.SkipWithError("no Levels/Level_C");
  for (auto _ : state) {
    std::string error;
    std::optional<Json> tree = packed ? PackedJson::Decode(bytes, error) : std::optional<Json>(Json::parse(bytes));
    if (!tree) return state.SkipWithError(error.c_str());
    // The tree is local to the loop body, so the time includes freeing it as well as reading it.
    benchmark::DoNotOptimize(tree);
  }
  state.counters["file_kB"] = static_cast<double>(bytes.size()) / 1024.0;
}
BENCHMARK(BM_ReadLevel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
