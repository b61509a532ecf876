/*
 * Supplies RenderBackend's fallbacks, which turn skinned and instanced draws into plain DrawMesh
 * calls, and NullBackend's per-frame records.
 */
#include "engine/render/render_backend.h"

namespace engine {

void RenderBackend::DrawSkinnedMesh(const std::shared_ptr<Mesh>& mesh, const Material& material,
                                    const std::vector<Matrix4x4>& skin) {
  if (!mesh) return;
  // The posed copy lives for this one draw.
  auto posed = std::make_shared<Mesh>();
  mesh->Skin(skin, *posed);
  // Skinning has already put the vertices in world space, so a further model matrix would move
  // them twice.
  DrawMesh(posed, material, Matrix4x4::Identity());
}

void RenderBackend::DrawMeshInstances(const std::shared_ptr<Mesh>& mesh, const MeshInstance* instances,
                                      std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) DrawMesh(mesh, *instances[i].material, instances[i].model);
}

void NullBackend::BeginFrame(int width, int height) {
  // Resets every count here, so a finished frame stays readable through LastFrame until the next
  // begins.
  _frame = Frame{};
  _frame.width = width;
  _frame.height = height;
}

void NullBackend::Clear(bool color, bool, Color clearColor) {
  ++_frame.clears;
  if (color) _frame.lastClearColor = clearColor;
}

}  // namespace engine
