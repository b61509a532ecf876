#pragma once
// GltfLoader: glTF 2.0 models (".gltf" with external or embedded base64
// buffers and images, or ".glb") as ModelData, and as templates.
//
//   Resources::Load("Models/Character")   // Models/Character.json, else .gltf, else .glb
//
// gives a template like any other: a root named after the file, one object
// per node (named after it, with its local transform) and, on the nodes with
// a mesh, a MeshFilter + MeshRenderer per primitive, or a SkinnedMeshRenderer
// with its bones when the node has a skin (several primitives: one child
// object each). The parts are assets with paths of their own, which the render
// and animation layers load:
//   "Models/Character#mesh0.1"        mesh 0, primitive 1
//   "Models/Character#mesh0.1@skin0"  the same with skin 0's bind poses
//   "Models/Character#material2"      "Models/Character#default" (no material)
//   "Models/Character#image0"
//   "Models/Character#run"            the animation named "run"
//
// A file that is missing, malformed, needs an extension this loader lacks,
// uses a primitive other than triangles or morph targets, or whose
// indices, accessors or animation targets point outside what it holds, loads
// nothing, after one console error naming the file and the fault. External
// files must sit in the model's own folder or below it.
#include <memory>
#include <optional>
#include <string>

#include "engine/assets/model_data.h"
#include "engine/assets/type_info.h"

namespace engine {

class GltfLoader {
 public:
  // The model at "<root>/Resources/<path>.gltf" (or ".glb"), cached with the
  // other assets. Null after one error.
  static std::shared_ptr<const ModelData> Load(const std::string& path);
  // A file anywhere; null with `error` set ("<display>: what is wrong").
  static std::shared_ptr<ModelData> LoadFile(const std::string& fullPath, const std::string& display,
                                             std::string& error);
  // A file's bytes (`binary`: the .glb container); external files resolve in
  // `folder` and below.
  static std::shared_ptr<ModelData> LoadMemory(const std::string& bytes, bool binary, const std::string& folder,
                                               const std::string& display, std::string& error);
  // Whether a model file exists for the resource path.
  static bool Exists(const std::string& path);
  // Makes the resource path `path` name a model file that lies anywhere (a
  // tool's argument), so its template and parts load as any model's do; its
  // messages name it `display`. Empty `fullPath` takes the mount away.
  static void Mount(const std::string& path, const std::string& fullPath, const std::string& display);

  // The template tree of the model's default scene.
  static Json TemplateOf(const ModelData& model);

  // "<model>#<part>" split in two; false when the path names no part.
  static bool SplitPartPath(const std::string& path, std::string& model, std::string& part);
  static std::string MeshPath(const ModelData& model, int mesh, int primitive, int skin = -1);
  static std::string MaterialPath(const ModelData& model, int material);
  // The node names the template gives, so that clips find their bones.
  static std::string ObjectName(const ModelData& model, int node) { return model.nodes[node].name; }
};

}  // namespace engine
