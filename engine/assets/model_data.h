#pragma once
// ModelData: what a glTF 2.0 file holds, in the engine's own space and
// types, with no graphics API behind it: meshes (one entry per primitive),
// materials, decoded images, the node hierarchy, skins and animation clips.
// The render and animation layers turn the parts into their own assets; the
// asset system turns the hierarchy into a template (see GltfLoader).
//
// glTF is right-handed and the engine left-handed: everything is mirrored
// across x on load (positions, normals, rotations, bind matrices, keys), so a
// model facing +z in its file faces +z here; triangles are turned over so
// that their face normals (b - a) x (c - a) point out, as the engine's own
// meshes do.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct ModelPrimitive {
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;                      // empty when the file has none
  std::vector<Vector2> uvs;                          // the material's uv set, v down the image as in the file
  std::vector<Color> colors;                         // COLOR_0
  std::vector<std::array<std::uint16_t, 4>> joints;  // JOINTS_0: indices into the skin's joint list
  std::vector<Vector4> weights;                      // WEIGHTS_0
  std::vector<std::uint32_t> indices;                // triangles
  int material = -1;
};

struct ModelMesh {
  std::string name;
  std::vector<ModelPrimitive> primitives;
};

struct ModelMaterial {
  enum class AlphaMode { Opaque, Mask, Blend };
  std::string name;
  Color baseColor = Color::White();
  int baseColorImage = -1;  // index into images
  int uvSet = 0;            // the TEXCOORD_n that image is sampled by
  AlphaMode alphaMode = AlphaMode::Opaque;
  float alphaCutoff = 0.5f;
  bool doubleSided = false;
  bool unlit = false;  // KHR_materials_unlit
};

struct ModelImage {
  std::string name;
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows from the top of the image
};

struct ModelNode {
  std::string name;  // unique within the model (made so on load)
  int parent = -1;
  std::vector<int> children;
  Vector3 position;
  Quaternion rotation = Quaternion::Identity();
  Vector3 scale = Vector3::One();
  int mesh = -1;
  int skin = -1;
};

struct ModelSkin {
  std::string name;
  std::vector<int> joints;  // node indices
  std::vector<Matrix4x4> inverseBindMatrices;
  int skeleton = -1;
};

struct ModelChannel {
  enum class Path { Translation, Rotation, Scale };
  enum class Interpolation { Linear, Step, CubicSpline };
  int node = -1;
  std::string bone;  // the node's name
  Path path = Path::Translation;
  Interpolation interpolation = Interpolation::Linear;
  std::vector<float> times;
  // One value per key (xyz, or a quaternion xyzw); for cubic splines three
  // per key: in-tangent, value, out-tangent.
  std::vector<Vector4> values;
};

struct ModelAnimation {
  std::string name;  // unique within the model ("animation<i>" when unnamed)
  std::vector<ModelChannel> channels;
  float duration = 0;
};

struct ModelData {
  std::string path;  // resource path, "Models/Character"
  std::string file;  // for messages, "Models/Character.gltf"
  std::vector<ModelMesh> meshes;
  std::vector<ModelMaterial> materials;
  std::vector<ModelImage> images;
  std::vector<ModelNode> nodes;
  std::vector<ModelSkin> skins;
  std::vector<ModelAnimation> animations;
  std::vector<int> roots;  // the nodes of the default scene

  const ModelAnimation* FindAnimation(const std::string& name) const {
    for (const auto& a : animations)
      if (a.name == name) return &a;
    return nullptr;
  }
};

}  // namespace engine
