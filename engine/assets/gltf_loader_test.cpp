/*
 * Checks glTF loading end to end, from a good model in its three file forms down to files spoiled
 * in one particular way. The tests write files into a temporary Resources folder, load them by
 * resource path through GltfLoader or Resources, and compare the parsed data, the template or the
 * captured console errors. The asset root and cache are reached through static calls and so are
 * shared between tests. The fixture therefore sets the root, and the loops that reuse a path clear
 * the cache and the folder before they write. A LogCapture is opened after the files are written
 * and before the load, so that it holds the load's own messages.
 */
#include "engine/assets/gltf_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/assets/gltf_test_model.h"
#include "engine/assets/resources.h"
#include "engine/core/debug.h"

using namespace engine;
using engine::testing_support::TestModel;
namespace fs = std::filesystem;

namespace {

// Gives a test its own asset root with Resources/Models ready in it. `root` is the folder above
// Resources, so a file put straight into it lies outside the model's folder.
class GltfLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the real name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/dh_gltf_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    fs::create_directories(root / "Resources" / "Models");
    Resources::SetRoot(root.string());
  }
  void TearDown() override {
    Resources::SetRoot("");
    // The error_code overload keeps a failed deletion from throwing out of the teardown.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path Models() const { return root / "Resources" / "Models"; }

  fs::path root;
};

// Compares with a tolerance because the values have been through float conversion. A failure is
// reported at these lines and not at the caller's, so SCOPED_TRACE in the loops tells which case
// it was.
void ExpectSame(Vector3 a, Vector3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// Runs one list of expectations over the three forms, so a fault in one reader shows up as a
// difference from the others. The file name is the one expectation that depends on the form.
TEST_F(GltfLoaderTest, EveryFormLoadsTheSameModelMirroredIntoEngineSpace) {
  for (auto form : {TestModel::Form::Embedded, TestModel::Form::External, TestModel::Form::Binary}) {
    SCOPED_TRACE(static_cast<int>(form));
    // All three rounds load "Models/Test", so a cached model would hide the later forms. The
    // folder is emptied too, because a .gltf left from an earlier round is looked for before the
    // .glb.
    Resources::ClearCache();
    fs::remove_all(Models());
    TestModel().Write(Models(), "Test", form);
    LogCapture log;
    auto model = GltfLoader::Load("Models/Test");
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(log.OfType(LogType::Error).empty());
    EXPECT_EQ(model->file, form == TestModel::Form::Binary ? "Models/Test.glb" : "Models/Test.gltf");

    ASSERT_EQ(model->meshes.size(), 1u);
    ASSERT_EQ(model->meshes[0].primitives.size(), 2u);
    const ModelPrimitive& p = model->meshes[0].primitives[0];
    ASSERT_EQ(p.positions.size(), 3u);
    ExpectSame(p.positions[1], {-1, 0, 0});  // x mirrored
    ExpectSame(p.normals[0], {0, 0, 1});
    // The v coordinate is kept as written: the file's (1, 0) stays (1, 0), where a flip would give
    // (1, 1).
    EXPECT_EQ(p.uvs[1], (Vector2{1, 0}));
    EXPECT_EQ(p.colors[1], Color(0, 1, 0, 1));  // normalised bytes
    EXPECT_EQ(p.joints[1][0], 1);
    EXPECT_FLOAT_EQ(p.weights[2].y, 0.5f);
    EXPECT_EQ(p.indices, (std::vector<std::uint32_t>{0, 2, 1}));  // turned over with the mirror
    // As in the engine's own meshes, the face normal points the way the
    // vertex normals do (so back-face culling keeps the outside).
    Vector3 a = p.positions[p.indices[0]], b = p.positions[p.indices[1]], c = p.positions[p.indices[2]];
    // With the order 0, 2, 1 the corners are (0,0,0), (0,1,0) and (-1,0,0). The cross product of
    // the two edges is (0,0,1), which gives 1 against the normal. Mirroring x without turning the
    // indices over would give -1.
    EXPECT_GT(Vector3::Dot(Vector3::Cross(b - a, c - a), p.normals[0]), 0);
    EXPECT_EQ(p.material, 0);
    EXPECT_EQ(model->meshes[0].primitives[1].indices.size(), 3u);  // unindexed: one per vertex

    ASSERT_EQ(model->materials.size(), 2u);
    EXPECT_EQ(model->materials[0].baseColor, Color(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(model->materials[1].alphaMode, ModelMaterial::AlphaMode::Blend);
    EXPECT_EQ(model->materials[1].baseColorImage, 0);
    ASSERT_EQ(model->images.size(), 1u);
    EXPECT_EQ(model->images[0].width, 2);
    // Two pixels of four channels make 8 bytes: opaque red, then opaque blue.
    EXPECT_EQ(std::vector<std::uint8_t>(model->images[0].rgba.begin(), model->images[0].rgba.begin() + 8),
              (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));

    ASSERT_EQ(model->nodes.size(), 4u);
    EXPECT_EQ(model->roots, std::vector<int>{0});
    EXPECT_EQ(model->nodes[2].parent, 1);
    ExpectSame(model->nodes[1].position, {-1, 2, 3});
    ASSERT_EQ(model->skins.size(), 1u);
    EXPECT_EQ(model->skins[0].joints, (std::vector<int>{1, 2}));
    // The file stores matrices column by column, so the -1 at position 13 of the second one is row
    // 1, column 3. It moves along y, which the mirror across x leaves alone.
    EXPECT_FLOAT_EQ(model->skins[0].inverseBindMatrices[1].At(1, 3), -1);

    const ModelAnimation* wave = model->FindAnimation("wave");
    ASSERT_NE(wave, nullptr);
    // The duration is the time of the last key; the clip has keys at 0 and 1.
    EXPECT_FLOAT_EQ(wave->duration, 1);
    ASSERT_EQ(wave->channels.size(), 1u);
    // The channel targets node 2 by index in the file, but the clip finds its bone by that node's
    // name.
    EXPECT_EQ(wave->channels[0].bone, "Spine");
    EXPECT_EQ(wave->channels[0].path, ModelChannel::Path::Rotation);
    // A turn about z mirrored across x turns the other way.
    EXPECT_NEAR(wave->channels[0].values[1].z, -0.70710678f, 1e-6f);
  }
}

// Follows the tree downwards: the template's own root is named after the file, and the glTF node
// "Root" is its first child.
TEST_F(GltfLoaderTest, ResourcesLoadGivesATemplateOfTheNodeTree) {
  TestModel().Write(Models(), "Test", TestModel::Form::Embedded);
  TemplatePtr t = Resources::Load("Models/Test");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->File(), "Models/Test.gltf");
  // This local hides the fixture's `root` for the rest of the test; Models() still uses the
  // fixture's.
  const Json& root = t->Root();
  EXPECT_EQ(root["name"], "Test");
  const Json& top = root["children"][0];
  EXPECT_EQ(top["name"], "Root");
  const Json& body = top["children"][1];
  EXPECT_EQ(body["name"], "Body");
  // Two primitives: one child object each; the skinned one names its bones.
  ASSERT_EQ(body["children"].size(), 2u);
  const Json& skinned = body["children"][0]["components"][0];
  EXPECT_EQ(skinned["type"], "SkinnedMeshRenderer");
  EXPECT_EQ(skinned["mesh"], "Models/Test#mesh0.0@skin0");
  EXPECT_EQ(skinned["material"], "Models/Test#material0");
  // The bones are references to the objects of nodes 1 and 2, in the order of the skin's joint
  // list, which the vertices' joint numbers index.
  EXPECT_EQ(skinned["bones"], (Json{"#n1", "#n2"}));
  // The second primitive has positions but no joints or weights, so it comes out as a plain mesh
  // although its node has a skin.
  EXPECT_EQ(body["children"][1]["components"][0]["type"], "MeshFilter");
  // A JSON template of the same path still wins.
  std::ofstream(Models() / "Test.json") << R"({"name": "Hand-made"})";
  // The template from the .gltf was loaded under this same path, so without clearing the cache the
  // new JSON file would not be looked at.
  Resources::ClearCache();
  EXPECT_EQ(Resources::Load("Models/Test")->Root()["name"], "Hand-made");
}

// One way to break a model. `spoil` runs before the model is written: it edits the JSON in memory
// or puts files into `dir` itself. `expected` is a part of the error message, not the whole of it.
struct BadModel {
  const char* name;
  std::function<void(TestModel&, const fs::path& dir)> spoil;  // null: write nothing
  const char* expected;
};

TEST_F(GltfLoaderTest, BadInputGivesOneErrorNamingTheFileAndTheFault) {
  // The numbers are chosen against the sizes in TestModel. 50 normals of 12 bytes need 600 bytes
  // of a 36-byte view, a 4000-byte view cannot fit a 344-byte buffer, and making node 1 a child of
  // node 2 gives it a second parent besides node 0.
  const BadModel cases[] = {
      {"missing", nullptr, "Models/Bad.gltf: not found"},
      {"malformed JSON",
       [](TestModel&, const fs::path& dir) { std::ofstream(dir / "Bad.gltf") << "{\"asset\": {\"version\": "; },
       "Models/Bad.gltf: parse error at line 1"},
      {"required extension",
       [](TestModel& m, const fs::path&) {
         m.gltf["extensionsUsed"] = {"EXT_mesh_gpu_instancing"};
         m.gltf["extensionsRequired"] = {"EXT_mesh_gpu_instancing"};
       },
       "requires the extension 'EXT_mesh_gpu_instancing', which is not supported"},
      {"sparse accessor replacing more elements than it has",
       [](TestModel& m, const fs::path&) {
         m.gltf["accessors"][0]["sparse"] = {
             {"count", 5}, {"indices", {{"bufferView", 6}, {"componentType", 5123}}}, {"values", {{"bufferView", 0}}}};
       },
       "sparse: replaces 5 of 3 elements"},
      {"accessor past its view", [](TestModel& m, const fs::path&) { m.gltf["accessors"][1]["count"] = 50; },
       "accessor 1 (mesh 'Body' primitive 0 NORMAL): reads past the end of its buffer view"},
      {"view past its buffer", [](TestModel& m, const fs::path&) { m.gltf["bufferViews"][9]["byteLength"] = 4000; },
       "its buffer view runs past the end of its buffer"},
      {"index beyond the vertices",
       [](TestModel& m, const fs::path&) {
         // Points the indices at the inverse bind matrices and reads them as 32-bit integers. The
         // first number there is the float 1, whose bits 0x3F800000 read as 1065353216.
         m.gltf["accessors"][6]["bufferView"] = 7;
         m.gltf["accessors"][6]["componentType"] = 5125;
       },
       "index 1065353216 is beyond its 3 vertices"},
      {"clip naming a missing bone",
       [](TestModel& m, const fs::path&) { m.gltf["animations"][0]["channels"][0]["target"]["node"] = 42; },
       "animation 'wave' channel 0 animates node 42, which does not exist"},
      {"huge accessor without data",
       [](TestModel& m, const fs::path&) {
         // An accessor without a view has no bytes to be checked against, so its count alone
         // decides the memory needed: 4,000,000,000 floats would be 16 GB.
         m.gltf["accessors"][8].erase("bufferView");
         m.gltf["accessors"][8]["count"] = 4000000000u;
       },
       "4000000000 elements without a buffer view"},
      {"missing material", [](TestModel& m, const fs::path&) { m.gltf["meshes"][0]["primitives"][0]["material"] = 7; },
       "names material 7, which does not exist"},
      {"lines", [](TestModel& m, const fs::path&) { m.gltf["meshes"][0]["primitives"][1]["mode"] = 1; },
       "primitive mode 1 is not supported"},
      {"node cycle", [](TestModel& m, const fs::path&) { m.gltf["nodes"][2]["children"] = {1}; },
       "more than one parent"},
      {"file outside the folder",
       [](TestModel& m, const fs::path& dir) {
         TestModel::WritePng(dir.parent_path().parent_path() / "secret.png");
         m.gltf["images"][0]["uri"] = "../../secret.png";
       },
       "File not found : ../../secret.png"},  // it exists, beside the Resources folder
  };
  for (const BadModel& c : cases) {
    SCOPED_TRACE(c.name);
    Resources::ClearCache();
    fs::remove_all(Models());
    fs::create_directories(Models());
    if (c.spoil) {
      TestModel m;
      c.spoil(m, Models());
      // The malformed JSON case has already written Bad.gltf, and writing the model would replace
      // it with a good one.
      if (!fs::exists(Models() / "Bad.gltf")) m.Write(Models(), "Bad", TestModel::Form::Embedded);
    } else {
      // A file with the right name but another extension must not count as the model.
      std::ofstream(Models() / "Bad.txt") << "not a model";
    }
    LogCapture log;
    EXPECT_EQ(GltfLoader::Load("Models/Bad"), nullptr);
    auto errors = log.OfType(LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    // The shortened extension matches both .gltf and .glb.
    EXPECT_NE(errors[0].message.find("Models/Bad.gl"), std::string::npos) << errors[0].message;
    EXPECT_NE(errors[0].message.find(c.expected), std::string::npos) << errors[0].message;
  }
}

TEST_F(GltfLoaderTest, DeepNodesAndNumbersAFloatCannotHoldAreOneError) {
  const BadModel cases[] = {
      {"nodes 20,000 deep",
       [](TestModel& m, const fs::path&) {
         Json& nodes = m.gltf["nodes"];
         const int first = static_cast<int>(nodes.size());
         // Hangs a chain below node 2: it leads to node 4, each new node names the next one, and
         // the last has no children. Without this link the chain would not be part of the scene's
         // tree.
         nodes[2]["children"] = {first};
         for (int i = 0; i < 20000; ++i) {
           Json n = {{"name", "deep" + std::to_string(i)}};
           if (i + 1 < 20000) n["children"] = {first + i + 1};
           nodes.push_back(std::move(n));
         }
       },
       "is nested deeper than 256 levels"},
      {"a translation of 1e308",
       [](TestModel& m, const fs::path&) { m.gltf["nodes"][1]["translation"] = {1e308, 0, 0}; },
       "node 1 has a transform number out of range"},
      {"a scale of -1e300",
       [](TestModel& m, const fs::path&) { m.gltf["nodes"][2]["scale"] = {1, -1e300, 1}; },
       "node 2 has a transform number out of range"},
  };
  for (const BadModel& c : cases) {
    SCOPED_TRACE(c.name);
    Resources::ClearCache();
    fs::remove_all(Models());
    fs::create_directories(Models());
    TestModel m;
    c.spoil(m, Models());
    m.Write(Models(), "Bad", TestModel::Form::Embedded);
    LogCapture log;
    EXPECT_EQ(GltfLoader::Load("Models/Bad"), nullptr);
    EXPECT_EQ(Resources::Load("Models/Bad"), nullptr);
    auto errors = log.OfType(LogType::Error);
    // The model is loaded twice here, through both entry points, so the number of errors is not
    // fixed; the first one must name the fault.
    ASSERT_GE(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find("Models/Bad.gl"), std::string::npos) << errors[0].message;
    EXPECT_NE(errors[0].message.find(c.expected), std::string::npos) << errors[0].message;
  }
}

TEST_F(GltfLoaderTest, AModelsFilesAreKeptToItsFolderByThePathsTextAlone) {
  struct Case {
    std::string uri;
    bool loads;
  };
  // This is where "textures/../../../secret.png" leads, so that case is refused for its path and
  // not because the file is missing.
  TestModel::WritePng(root / "secret.png");
  const Case cases[] = {
      {"textures/Ok.png", true},
      {"./textures/Ok.png", true},
      {"textures/../textures/./Ok.png", true},
      {"textures//Ok.png", true},
      // Out and back in is still out: the rule does not ask the file system.
      {"../Models/textures/Ok.png", false},
      {"textures/../../Models/textures/Ok.png", false},
      {"textures/../../../secret.png", false},
      {(Models() / "textures" / "Ok.png").string(), false},  // absolute, though inside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    Resources::ClearCache();
    fs::remove_all(Models());
    TestModel().Write(Models(), "Ok", TestModel::Form::External);
    Json gltf;
    {
      // The inner scope closes the file before it is opened again for writing.
      std::ifstream in(Models() / "Ok.gltf");
      gltf = Json::parse(in);
    }
    gltf["images"][0]["uri"] = c.uri;
    std::ofstream(Models() / "Ok.gltf") << gltf.dump();
    LogCapture log;
    const bool loaded = GltfLoader::Load("Models/Ok") != nullptr;
    EXPECT_EQ(loaded, c.loads);
    EXPECT_EQ(log.OfType(LogType::Error).size(), c.loads ? 0u : 1u);
  }
}

TEST_F(GltfLoaderTest, AnImageLargerThanTheLimitIsRefusedBeforeItIsDecoded) {
  Resources::ClearCache();
  fs::remove_all(Models());
  fs::create_directories(Models());
  TestModel().Write(Models(), "Bad", TestModel::Form::External);
  // The 2 x 1 picture's header now says 16000 x 16000: decoded, 1 GB.
  const fs::path png = Models() / "textures" / "Bad.png";
  std::string bytes;
  {
    std::ifstream in(png, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GT(bytes.size(), 24u);
  // In a PNG the width is at byte 16 and the height at byte 20, each as four bytes with the
  // highest first. 16000 becomes 0, 0, 62, 128, since 62 * 256 + 128 = 16000.
  for (std::size_t at : {std::size_t{16}, std::size_t{20}}) {
    bytes[at] = 0;
    bytes[at + 1] = 0;
    bytes[at + 2] = static_cast<char>(16000 >> 8);
    bytes[at + 3] = static_cast<char>(16000 & 0xff);
  }
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // load.
  std::ofstream(png, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  LogCapture log;
  EXPECT_EQ(GltfLoader::Load("Models/Bad"), nullptr);
  auto errors = log.OfType(LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].message.find("Models/Bad.gltf"), std::string::npos) << errors[0].message;
  EXPECT_NE(errors[0].message.find("16000 x 16000"), std::string::npos) << errors[0].message;
}

// Goes in through Resources, where a template is built on top of the loader, and checks that the
// two layers do not both report the same fault.
TEST_F(GltfLoaderTest, AModelThatFailsAsATemplateReportsOnce) {
  std::ofstream(Models() / "Broken.gltf") << "[1, 2";
  LogCapture log;
  EXPECT_EQ(Resources::Load("Models/Broken"), nullptr);
  EXPECT_EQ(log.OfType(LogType::Error).size(), 1u);
}

}  // namespace
