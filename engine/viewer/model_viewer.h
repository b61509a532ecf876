#pragma once
// ModelViewer: `deephaul --view-model FILE` shows one glTF model, lit, on a
// ground grid under an orbit camera (drag orbits, the wheel zooms), its first
// clip looping. Keys: n / p the next and previous clip, k the skeleton (in
// place of the skin; `--skeleton` starts with it), m the mesh. `--clip NAME|N`
// picks the clip, `--screenshot OUT --frames N`
// writes frame N and exits, `--headless` prints the summary line and exits.
// It first prints one line, the counts of the file (nodes, meshes, skins,
// clips) and then of what was built (vertices, triangles):
//   model Character.gltf: nodes=20 meshes=1 skins=1 clips=4 vertices=2712 triangles=3024
// A file that does not load is one error naming it, and exit status 1.
#include <string>

#include "engine/assets/model_data.h"

namespace engine {

class ModelViewer {
 public:
  // Whether the arguments ask for the viewer rather than the game.
  static bool Requested(int argc, char** argv);
  // Runs the viewer; the process's exit status.
  static int Main(int argc, char** argv);
  // The summary line, without its newline.
  static std::string Summary(const std::string& file, const engine::ModelData& model);
};

}  // namespace engine
