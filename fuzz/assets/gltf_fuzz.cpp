// Model files as the loader meets them: any bytes, as a .gltf and as a .glb,
// must load or fail with a message, never crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/assets/gltf_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  // No folder to read external files from: only what the bytes hold.
  engine::GltfLoader::LoadMemory(bytes, false, "/nonexistent", "fuzz.gltf", error);
  engine::GltfLoader::LoadMemory(bytes, true, "/nonexistent", "fuzz.glb", error);
  return 0;
}
