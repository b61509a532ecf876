// Files shaped the way 3D tools export them, each reduced to the feature it
// shows: the loader must take every one, and read it as the format means.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/gltf_loader.h"

using namespace engine;

namespace {

// Packs three bytes into 24 bits and cuts them into four 6-bit indices. Missing bytes at the end
// count as zero bits and their characters become '=': the single byte 255 encodes as "/w==".
std::string Base64(const std::vector<std::uint8_t>& bytes) {
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t v = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
  }
  return out;
}

// One embedded buffer that accessors are appended to, as an exporter lays
// them out (each view 4-byte aligned).
class File {
 public:
  File() { gltf = {{"asset", {{"version", "2.0"}, {"generator", "a 3D tool"}}}}; }

  // Appends the values as a new view and returns the accessor's index for use in attributes or
  // samplers. count is in elements, not components: nine floats make 3 of "VEC3". componentType
  // must agree with T, which nothing here checks: 5126 goes with float, 5121 with uint8_t and 5123
  // with uint16_t.
  template <class T>
  int Accessor(const std::vector<T>& values, int componentType, int count, const char* type, bool normalized = false) {
    int view = View(values);
    Json a = {{"bufferView", view}, {"componentType", componentType}, {"count", count}, {"type", type}};
    if (normalized) a["normalized"] = true;
    // push_back on a key that does not exist yet turns the null value into an array, so the first
    // accessor needs no setup.
    gltf["accessors"].push_back(a);
    return static_cast<int>(gltf["accessors"].size()) - 1;
  }
  template <class T>
  int View(const std::vector<T>& values) {
    while (_bytes.size() % 4) _bytes.push_back(0);
    // Taken after the padding: six bytes of uvs behind a 36-byte triangle end at 42, so the next
    // view starts at 44.
    std::size_t at = _bytes.size();
    _bytes.resize(at + values.size() * sizeof(T));
    std::memcpy(_bytes.data() + at, values.data(), values.size() * sizeof(T));
    gltf["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", at}, {"byteLength", values.size() * sizeof(T)}});
    return static_cast<int>(gltf["bufferViews"].size()) - 1;
  }
  // Positions of one triangle, (0,0,0) (1,0,0) (0,1,0).
  int Triangle() { return Accessor<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}, 5126, 3, "VEC3"); }

  std::shared_ptr<ModelData> Load(std::string& error) {
    // The buffer entry goes into a copy, because its length and contents are only final once every
    // view has been appended; the document itself stays free of it.
    Json doc = gltf;
    doc["buffers"] = {{{"byteLength", _bytes.size()},
                       {"uri", "data:application/octet-stream;base64," + Base64(_bytes)}}};
    // The data travels inside the document, so the directory need not exist. The file name given
    // here is the prefix of the error messages checked below.
    return GltfLoader::LoadMemory(doc.dump(), false, "/nonexistent", "tool.gltf", error);
  }

  // Public so that cases can write nodes, materials or deliberately unusual accessors straight
  // into the document.
  Json gltf;

 private:
  std::vector<std::uint8_t> _bytes;
};

void Near(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// A single-mesh scene over the given primitive.
void OneMesh(File& f, Json primitive, Json node = Json::object()) {
  node["mesh"] = 0;
  f.gltf["nodes"].push_back(node);
  f.gltf["scenes"] = {{{"nodes", {0}}}};
  // Json::array: a braced single json value would read as a copy of it.
  f.gltf["meshes"] = {{{"primitives", Json::array({primitive})}}};
}

// A skinned triangle: node 0 the mesh, nodes 1 and 2 the joints (2 the child
// of 1), joints named in the order `joints`.
void Skinned(File& f, Json skin, std::vector<std::uint8_t> jointIndices, std::vector<std::uint8_t> weights) {
  // Expects four joint indices and four weights for each of the three vertices, twelve bytes in
  // each list.
  int pos = f.Triangle();
  int j = f.Accessor(jointIndices, 5121, 3, "VEC4");
  // Weights are marked normalised, so 255 reads as 1; the joint indices above are not, and stay
  // whole numbers.
  int w = f.Accessor(weights, 5121, 3, "VEC4", true);
  f.gltf["nodes"] = {{{"mesh", 0}, {"skin", 0}},
                     {{"name", "Hips"}, {"translation", {0, 1, 0}}, {"children", {2}}},
                     {{"name", "Spine"}, {"translation", {0, 1, 0}}}};
  // Node 2 is left out because it is reached as a child of node 1; a node must not be both a root
  // and a child.
  f.gltf["scenes"] = {{{"nodes", {0, 1}}}};
  f.gltf["meshes"] = {{{"primitives", {{{"attributes", {{"POSITION", pos}, {"JOINTS_0", j}, {"WEIGHTS_0", w}}}}}}}};
  f.gltf["skins"] = Json::array({skin});
}

// One row of the table: write fills an empty File, check inspects the model loaded from it, and
// name labels failures.
struct Case {
  const char* name;
  std::function<void(File&)> write;
  std::function<void(const ModelData&)> check;
};

}  // namespace

TEST(GltfExporterFilesTest, WhatToolsWriteLoadsAsTheFormatMeansIt) {
  const std::vector<Case> cases = {
      {"non-indexed triangles with byte-normalised uvs",
       [](File& f) {
         int pos = f.Triangle();
         // Bytes are divided by 255, so the second vertex reads (1, 0) and the third (0, 1).
         int uv = f.Accessor<std::uint8_t>({0, 0, 255, 0, 0, 255}, 5121, 3, "VEC2", true);
         OneMesh(f, {{"attributes", {{"POSITION", pos}, {"TEXCOORD_0", uv}}}});
       },
       [](const ModelData& m) {
         const auto& p = m.meshes[0].primitives[0];
         // The file has no index list, so the loader must supply one index per vertex.
         ASSERT_EQ(p.indices.size(), 3u);
         ASSERT_EQ(p.uvs.size(), 3u);
         EXPECT_FLOAT_EQ(p.uvs[1].x, 1);
         EXPECT_FLOAT_EQ(p.uvs[2].y, 1);
       }},
      {"unsigned byte indices and short-normalised uvs",
       [](File& f) {
         int pos = f.Triangle();
         int uv = f.Accessor<std::uint16_t>({0, 0, 65535, 0, 0, 32768}, 5123, 3, "VEC2", true);
         int idx = f.Accessor<std::uint8_t>({0, 1, 2}, 5121, 3, "SCALAR");
         OneMesh(f, {{"attributes", {{"POSITION", pos}, {"TEXCOORD_0", uv}}}, {"indices", idx}});
       },
       [](const ModelData& m) {
         const auto& p = m.meshes[0].primitives[0];
         ASSERT_EQ(p.indices.size(), 3u);
         EXPECT_EQ(p.indices[0], 0u);
         // 32768 / 65535 is 0.500008, hence a tolerance instead of an exact match.
         EXPECT_NEAR(p.uvs[2].y, 0.5f, 1e-4f);
       }},
      {"weights quantised to bytes that do not add up to one",
       [](File& f) {
         // The vertices' weights sum to 250, 200 and 254 instead of 255, as rounding to bytes can
         // leave them.
         Skinned(f, Json::object({{"joints", {1, 2}}}), {0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0},
                 {200, 50, 0, 0, 100, 100, 0, 0, 254, 0, 0, 0});
       },
       [](const ModelData& m) {
         const auto& w = m.meshes[0].primitives[0].weights;
         ASSERT_EQ(w.size(), 3u);
         for (const auto& v : w) EXPECT_NEAR(v.x + v.y + v.z + v.w, 1, 1e-5f);
         // Rescaled by the actual sum: 200 / 250 = 0.8, where dividing by 255 alone would give
         // 0.784.
         EXPECT_NEAR(w[0].x, 0.8f, 1e-5f);
       }},
      {"no inverse bind matrices, joints not in node order, a skeleton root",
       [](File& f) {
         // The joint list runs against node order. A vertex's joint index points into this list,
         // not at nodes: index 1 means node 1 and index 0 means node 2.
         Skinned(f, Json::object({{"joints", {2, 1}}, {"skeleton", 1}}), {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
                 {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0});
       },
       [](const ModelData& m) {
         ASSERT_EQ(m.skins.size(), 1u);
         EXPECT_EQ(m.skins[0].joints, (std::vector<int>{2, 1}));
         EXPECT_EQ(m.skins[0].skeleton, 1);
         // The format takes absent inverse bind matrices as identity; the model still has to hold
         // one for each joint.
         ASSERT_EQ(m.skins[0].inverseBindMatrices.size(), 2u);
         EXPECT_EQ(m.skins[0].inverseBindMatrices[1].At(0, 3), 0);
         // The index stays as the file wrote it, which is right only as long as the skin's joint
         // list keeps its order too.
         EXPECT_EQ(m.meshes[0].primitives[0].joints[0][0], 1);
         EXPECT_EQ(m.roots, (std::vector<int>{0, 1}));
       }},
      {"node matrices, several roots, camera and light nodes, a zero scale",
       [](File& f) {
         int pos = f.Triangle();
         // Listed as used but not as required, so a loader that does not know the extension must
         // still accept the file.
         f.gltf["extensionsUsed"] = {"KHR_lights_punctual"};
         f.gltf["extensions"] = {{"KHR_lights_punctual", {{"lights", {{{"type", "directional"}}}}}}};
         f.gltf["cameras"] = {{{"type", "perspective"}, {"perspective", {{"yfov", 0.8}, {"znear", 0.1}}}}};
         // A root that scales centimetres to metres and moves by (1, 2, 3).
         f.gltf["nodes"] = {{{"mesh", 0},
                             {"matrix", {0.01, 0, 0, 0, 0, 0.01, 0, 0, 0, 0, 0.01, 0, 1, 2, 3, 1}}},
                            {{"name", "Camera"}, {"camera", 0}, {"translation", {0, 1, 5}}},
                            {{"name", "Sun"}, {"extensions", {{"KHR_lights_punctual", {{"light", 0}}}}}},
                            {{"name", "Hidden"}, {"mesh", 0}, {"scale", {0, 0, 0}}}};
         f.gltf["scenes"] = {{{"nodes", {0, 1, 2, 3}}}};
         f.gltf["meshes"] = {{{"primitives", {{{"attributes", {{"POSITION", pos}}}}}}}};
       },
       [](const ModelData& m) {
         EXPECT_EQ(m.roots.size(), 4u);
         // glTF stores matrices column by column, so the translation is the last column, (1, 2,
         // 3). Its x changes sign because the loader mirrors across x.
         Near(m.nodes[0].position, {-1, 2, 3});
         // The scale has to be recovered from the matrix and stays positive: the mirroring must
         // not turn up as a negative scale.
         Near(m.nodes[0].scale, {0.01f, 0.01f, 0.01f});
         // A zero scale is legal and must come through as it is, without a division by it spoiling
         // the node.
         Near(m.nodes[3].scale, {0, 0, 0});
         // -1 marks a node without a mesh; the camera node is kept as a plain node.
         EXPECT_EQ(m.nodes[1].mesh, -1);
       }},
      {"optional extensions the loader does not read, a textured second uv set",
       [](File& f) {
         int pos = f.Triangle();
         // The first uv set is all zeros, so a nonzero uv in the result can only have come from
         // the second set.
         int uv0 = f.Accessor<float>({0, 0, 0, 0, 0, 0}, 5126, 3, "VEC2");
         int uv1 = f.Accessor<float>({0, 0, 1, 0, 0, 1}, 5126, 3, "VEC2");
         f.gltf["extensionsUsed"] = {"KHR_texture_transform", "KHR_materials_emissive_strength"};
         f.gltf["images"] = {{{"uri",
                               "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAADklEQVR4nGP4z8AAQv8BD/"
                               "kD/YURmXYAAAAASUVORK5CYII="}}};
         f.gltf["samplers"] = {{{"wrapS", 10497}, {"wrapT", 33648}, {"magFilter", 9729}}};
         f.gltf["textures"] = {{{"source", 0}, {"sampler", 0}}};
         f.gltf["materials"] = {
             {{"pbrMetallicRoughness",
               {{"baseColorFactor", {0.5, 0.5, 1, 1}},
                {"baseColorTexture",
                 {{"index", 0}, {"texCoord", 1}, {"extensions", {{"KHR_texture_transform", {{"scale", {2, 2}}}}}}}}}},
              {"emissiveFactor", {1, 1, 1}},
              {"extensions", {{"KHR_materials_emissive_strength", {{"emissiveStrength", 4}}}}}}};
         OneMesh(f, {{"attributes", {{"POSITION", pos}, {"TEXCOORD_0", uv0}, {"TEXCOORD_1", uv1}}}, {"material", 0}});
       },
       [](const ModelData& m) {
         ASSERT_EQ(m.materials.size(), 1u);
         // The material refers to a texture, and the texture to an image; the model stores the
         // image index at the end of that chain.
         EXPECT_EQ(m.materials[0].baseColorImage, 0);
         EXPECT_FLOAT_EQ(m.materials[0].baseColor.r, 0.5f);
         ASSERT_EQ(m.images.size(), 1u);
         EXPECT_EQ(m.images[0].width, 2);
         EXPECT_EQ(m.images[0].rgba[0], 255) << "the first pixel is red";
         // Vertex 1 has u = 1 in the second set. Reading 1 and not 2 also shows that the texture
         // transform's scale was left unapplied.
         EXPECT_FLOAT_EQ(m.meshes[0].primitives[0].uvs[1].x, 1) << "the texture's uv set is the mesh's";
       }},
      {"sparse positions over a zero base",
       [](File& f) {
         // Bare views, because sparse indices and values refer to buffer views directly and not to
         // accessors.
         int idx = f.View<std::uint16_t>({1, 2});
         int val = f.View<float>({1, 0, 0, 0, 1, 0});
         // Written by hand, since Accessor always adds a bufferView. Without one the base is three
         // zero vectors, of which elements 1 and 2 are then replaced. As the first accessor in the
         // file it has index 0.
         f.gltf["accessors"].push_back({{"componentType", 5126},
                                        {"count", 3},
                                        {"type", "VEC3"},
                                        {"sparse",
                                         {{"count", 2},
                                          {"indices", {{"bufferView", idx}, {"componentType", 5123}}},
                                          {"values", {{"bufferView", val}}}}}});
         OneMesh(f, {{"attributes", {{"POSITION", 0}}}});
       },
       [](const ModelData& m) {
         const auto& p = m.meshes[0].primitives[0].positions;
         ASSERT_EQ(p.size(), 3u);
         Near(p[0], {0, 0, 0});
         Near(p[1], {-1, 0, 0});  // mirrored across x
         Near(p[2], {0, 1, 0});
       }},
      {"step, linear and cubic-spline keys, a sampler shared by two channels, rotations off unit length",
       [](File& f) {
         int times = f.Accessor<float>({0, 1}, 5126, 2, "SCALAR");
         int moves = f.Accessor<float>({0, 0, 0, 2, 0, 0}, 5126, 2, "VEC3");
         // Both quaternions have length 2, so they only describe the intended turns once they are
         // normalised.
         int turns = f.Accessor<float>({0, 0, 0, 2, 0, 0, 2, 0}, 5126, 2, "VEC4");  // 2 x identity, 2 x 180 deg about z
         // in-tangent, value, out-tangent per key; flat tangents.
         int spline = f.Accessor<float>({0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 3, 3, 3, 0, 0, 0}, 5126, 6, "VEC3");
         f.gltf["nodes"] = {{{"name", "A"}}, {{"name", "B"}}};
         f.gltf["scenes"] = {{{"nodes", {0, 1}}}};
         // The second sampler names no interpolation, which the format reads as LINEAR. Sampler 0
         // drives the translation of both nodes.
         f.gltf["animations"] = {
             {{"name", "act"},
              {"samplers",
               {{{"input", times}, {"output", moves}, {"interpolation", "STEP"}},
                {{"input", times}, {"output", turns}},
                {{"input", times}, {"output", spline}, {"interpolation", "CUBICSPLINE"}}}},
              {"channels",
               {{{"sampler", 0}, {"target", {{"node", 0}, {"path", "translation"}}}},
                {{"sampler", 0}, {"target", {{"node", 1}, {"path", "translation"}}}},
                {{"sampler", 1}, {"target", {{"node", 0}, {"path", "rotation"}}}},
                {{"sampler", 2}, {"target", {{"node", 1}, {"path", "scale"}}}}}}}};
       },
       [](const ModelData& m) {
         ASSERT_EQ(m.animations.size(), 1u);
         const auto& a = m.animations[0];
         ASSERT_EQ(a.channels.size(), 4u);
         // The duration comes from the last key time, 1 s, and not from the number of keys.
         EXPECT_FLOAT_EQ(a.duration, 1);
         EXPECT_EQ(a.channels[0].interpolation, ModelChannel::Interpolation::Step);
         EXPECT_EQ(a.channels[1].values, a.channels[0].values) << "one sampler, two channels";
         // Translations are mirrored like positions, so the key at x = 2 becomes -2. Both channels
         // match, so the shared data was converted once for each and not twice for the second.
         EXPECT_FLOAT_EQ(a.channels[1].values[1].x, -2);
         for (const auto& q : a.channels[2].values)
           EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1, 1e-5f);
         EXPECT_EQ(a.channels[3].interpolation, ModelChannel::Interpolation::CubicSpline);
         // Two keys of three entries each: in-tangent, value, out-tangent.
         ASSERT_EQ(a.channels[3].values.size(), 6u);
         // Entry 3 * 1 + 1 = 4 is the second key's value.
         EXPECT_FLOAT_EQ(a.channels[3].values[4].y, 3);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh File for each row, so no accessor or node index carries over from the row before.
    File f;
    c.write(f);
    std::string error;
    auto model = f.Load(error);
    // A failed load ends the whole test here, since check needs a model. An ASSERT inside a check
    // only leaves that lambda, and the loop goes on.
    ASSERT_TRUE(model) << error;
    EXPECT_EQ(error, "");
    c.check(*model);
  }
}

TEST(GltfExporterFilesTest, WhatTheLoaderCannotReadIsNamedInOneError) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"KHR_draco_mesh_compression", "requires the extension 'KHR_draco_mesh_compression', which is not supported"},
      {"EXT_meshopt_compression", "requires the extension 'EXT_meshopt_compression', which is not supported"},
      {"KHR_texture_basisu", "requires the extension 'KHR_texture_basisu', which is not supported"},
  };
  for (const auto& [extension, message] : cases) {
    SCOPED_TRACE(extension);
    File f;
    int pos = f.Triangle();
    OneMesh(f, {{"attributes", {{"POSITION", pos}}}});
    f.gltf["extensionsUsed"] = Json::array({extension});
    // Being required is what makes the file unreadable: the geometry itself is the plain triangle
    // that loads elsewhere.
    f.gltf["extensionsRequired"] = Json::array({extension});
    std::string error;
    EXPECT_FALSE(f.Load(error));
    // Compared in full, so an additional message or a missing file name would fail as well.
    EXPECT_EQ(error, "tool.gltf: " + message);
  }
  File f;
  int pos = f.Triangle();
  int target = f.Triangle();
  // The morph target has the same vertex count as the base, leaving its mere presence as the
  // reason to refuse the file.
  OneMesh(f, {{"attributes", {{"POSITION", pos}}}, {"targets", {{{"POSITION", target}}}}});
  std::string error;
  EXPECT_FALSE(f.Load(error));
  // The mesh was given no name, so the message uses one made from its index, 'mesh0'.
  EXPECT_EQ(error, "tool.gltf: mesh 'mesh0' primitive 0: morph targets are not supported");
}
