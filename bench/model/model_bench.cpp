// What the model viewer and a level with many characters cost: loading the
// game's character and a 50,000-triangle skinned model (time, and the memory
// the loaded model keeps), and the skin matrices of 30 characters per frame.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/anim/anim_components.h"
#include "engine/anim/animator.h"
#include "engine/assets/gltf_loader.h"
#include "engine/assets/resources.h"
#include "engine/core/world.h"
#include "engine/render/render_components.h"
#include "engine/render/skinned_mesh_renderer.h"

namespace {

using namespace engine;

// Measures model loading and skinning on the CPU. Load parses a file once per iteration and
// reports the last model's triangles and its size from BytesOf, which adds up element counts times
// element sizes and so leaves out spare capacity and container overhead. BigModel builds the large
// input as a binary glTF file in memory and hands Load its path. The skinning benchmark instead
// poses prefab instances once and then times only their matrices.
std::size_t BytesOf(const ModelData& m) {
  std::size_t n = 0;
  for (const auto& mesh : m.meshes)
    for (const auto& p : mesh.primitives)
      n += p.positions.size() * sizeof(Vector3) + p.normals.size() * sizeof(Vector3) +
           p.uvs.size() * sizeof(Vector2) + p.colors.size() * sizeof(Color) + p.joints.size() * 8 +
           p.weights.size() * sizeof(Vector4) + p.indices.size() * 4;
  for (const auto& i : m.images) n += i.rgba.size();
  return n;
}

// A .glb of a 159 x 159 quad grid (50,562 triangles) bent by a chain of 16
// joints, written once.
std::string BigModel() {
  static std::string path;
  // The library may call a benchmark function several times to settle its iteration count; the
  // cached path keeps later calls from rebuilding the file.
  if (!path.empty()) return path;
  constexpr int kQuads = 159, kJoints = 16;
  std::vector<float> pos, nrm;
  std::vector<std::uint8_t> joints;
  std::vector<float> weights;
  std::vector<std::uint32_t> idx;
  // Vertices go row by row, 160 to a row, which the index formula below relies on.
  for (int y = 0; y <= kQuads; ++y)
    for (int x = 0; x <= kQuads; ++x) {
      float fy = static_cast<float>(y) / kQuads;
      pos.insert(pos.end(), {static_cast<float>(x) / kQuads, fy * 2, 0});
      nrm.insert(nrm.end(), {0, 0, 1});
      float at = fy * (kJoints - 1);
      // The clamp to 14 keeps j + 1 a valid joint. On the top row at is 15, so j is 14 and t is 1,
      // all weight on joint 15; at 7.25 the weights are 0.75 on joint 7 and 0.25 on joint 8.
      auto j = static_cast<std::uint8_t>(std::min(kJoints - 2, static_cast<int>(at)));
      float t = at - j;
      joints.insert(joints.end(), {j, static_cast<std::uint8_t>(j + 1), 0, 0});
      weights.insert(weights.end(), {1 - t, t, 0, 0});
    }
  for (int y = 0; y < kQuads; ++y)
    for (int x = 0; x < kQuads; ++x) {
      // The first quad has a = 0, b = 1, c = 160, d = 161. Its triangles 0, 1, 161 and 0, 161, 160
      // run counter-clockwise seen from +Z, the side the normals face.
      std::uint32_t a = static_cast<std::uint32_t>(y * (kQuads + 1) + x), b = a + 1, c = a + kQuads + 1, d = c + 1;
      idx.insert(idx.end(), {a, b, d, a, d, c});
    }
  std::string bin;
  Json views = Json::array(), accessors = Json::array();
  // Each call adds one view and one accessor with the same index, so the order of the calls fixes
  // the numbers 0 to 4 used by the mesh. The offset is taken before the append, and padding keeps
  // the next block on a 4-byte boundary without counting in byteLength.
  auto add = [&](const void* data, std::size_t bytes, int type, std::size_t count, const char* kind) {
    views.push_back({{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", bytes}});
    bin.append(static_cast<const char*>(data), bytes);
    while (bin.size() % 4) bin.push_back('\0');
    accessors.push_back({{"bufferView", views.size() - 1}, {"componentType", type}, {"count", count}, {"type", kind}});
  };
  std::size_t vertices = pos.size() / 3;
  add(pos.data(), pos.size() * 4, 5126, vertices, "VEC3");
  // glTF requires bounds on the position accessor; the grid spans 0 to 1 in x and 0 to 2 in y.
  accessors.back()["min"] = {0, 0, 0};
  accessors.back()["max"] = {1, 2, 0};
  add(nrm.data(), nrm.size() * 4, 5126, vertices, "VEC3");
  add(joints.data(), joints.size(), 5121, vertices, "VEC4");
  add(weights.data(), weights.size() * 4, 5126, vertices, "VEC4");
  add(idx.data(), idx.size() * 4, 5125, idx.size(), "SCALAR");
  Json nodes = Json::array({{{"name", "Sheet"}, {"mesh", 0}, {"skin", 0}}});
  Json jointList = Json::array();
  for (int j = 0; j < kJoints; ++j) {
    // Node 0 is the sheet, so joint j is node j + 1 and its child is node j + 2. Translations are
    // relative to the parent: 15 steps of 2/15 put the last joint at height 2, level with the top
    // row.
    Json n = {{"name", "J" + std::to_string(j)}, {"translation", {0, j == 0 ? 0.0 : 2.0 / (kJoints - 1), 0}}};
    if (j + 1 < kJoints) n["children"] = {j + 2};
    nodes.push_back(n);
    jointList.push_back(j + 1);
  }
  Json gltf = {{"asset", {{"version", "2.0"}}},
               {"scenes", {{{"nodes", {0, 1}}}}},
               {"nodes", nodes},
               {"skins", {{{"joints", jointList}}}},
               {"meshes",
                {{{"primitives",
                   {{{"attributes", {{"POSITION", 0}, {"NORMAL", 1}, {"JOINTS_0", 2}, {"WEIGHTS_0", 3}}},
                     {"indices", 4}}}}}}},
               {"bufferViews", views},
               {"accessors", accessors},
               {"buffers", {{{"byteLength", bin.size()}}}}};
  // Chunk lengths must be multiples of 4; spaces pad the JSON without changing its meaning.
  std::string json = gltf.dump();
  while (json.size() % 4) json.push_back(' ');
  // Copies the bytes in the machine's own order, so it needs a little-endian host, as glTF binary
  // is little-endian.
  auto u32 = [](std::string& s, std::uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); };
  std::string glb = "glTF";
  u32(glb, 2);
  // The total counts the 12-byte header and 8 bytes ahead of each chunk: 1,000 bytes of JSON and
  // 2,000 of data give 3,028.
  u32(glb, static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
  u32(glb, static_cast<std::uint32_t>(json.size()));
  glb += "JSON" + json;
  u32(glb, static_cast<std::uint32_t>(bin.size()));
  // The explicit length keeps the zero byte of the chunk type, which a plain C string would lose.
  glb += std::string("BIN\0", 4) + bin;
  path = (std::filesystem::temp_directory_path() / ("dh_bench_sheet_" + std::to_string(getpid()) + ".glb")).string();
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(path, std::ios::binary) << glb;
  return path;
}

// A high-water mark for the whole process, in kilobytes on Linux: it never falls, so it includes
// benchmarks run earlier.
long PeakKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void Load(benchmark::State& state, const std::string& file) {
  std::size_t bytes = 0, triangles = 0;
  for (auto _ : state) {
    std::string error;
    auto model = GltfLoader::LoadFile(file, "model", error);
    if (!model) {
      state.SkipWithError(error.c_str());
      return;
    }
    bytes = BytesOf(*model);
    triangles = 0;
    for (const auto& m : model->meshes)
      for (const auto& p : m.primitives) triangles += p.indices.size() / 3;
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["model_kB"] = static_cast<double>(bytes) / 1024;
  state.counters["peak_rss_kB"] = static_cast<double>(PeakKilobytes());
}

void BM_LoadCharacter(benchmark::State& state) {
  Load(state, Resources::Root() + "/Resources/Models/Character.gltf");
}
BENCHMARK(BM_LoadCharacter)->Unit(benchmark::kMillisecond);

void BM_LoadSkinned50kTriangles(benchmark::State& state) { Load(state, BigModel()); }
BENCHMARK(BM_LoadSkinned50kTriangles)->Unit(benchmark::kMillisecond);

// 30 runners, each posed by its controller: the CPU side of one frame's
// skinning is their skin matrices.
void BM_SkinMatricesOf30Characters(benchmark::State& state) {
  RegisterRenderComponents();
  RegisterAnimComponents();
  World world;
  World::CurrentScope current(world);
  std::vector<SkinnedMeshRenderer*> renderers;
  for (int i = 0; i < 30; ++i) {
    GameObject* root = Resources::Instantiate(Resources::Load("Characters/Runner"), nullptr, &world);
    root->GetComponent<Animator>()->Evaluate(0.01f * static_cast<float>(i));
    for (auto* r : root->GetComponentsInChildren<SkinnedMeshRenderer>()) renderers.push_back(r);
  }
  std::vector<Matrix4x4> skin;
  std::size_t bones = 0;
  for (auto _ : state) {
    // Reset each frame so that the counter holds one frame's bones, not the sum over iterations.
    bones = 0;
    for (SkinnedMeshRenderer* s : renderers) {
      s->ComputeSkinMatrices(skin);
      bones += skin.size();
      benchmark::DoNotOptimize(skin.data());
    }
  }
  state.counters["bones"] = static_cast<double>(bones);
}
BENCHMARK(BM_SkinMatricesOf30Characters)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
