/*
 * Collects draws, gives plain meshes a sort key and orders the lists for drawing. Items keep
 * pointers to what was added, so those objects must stay in place until drawing is done. Clearing
 * drops the items together with the numbering behind the keys, since keys are comparable only
 * within one numbering.
 */
#include "engine/render/render_queue.h"

#include <algorithm>
#include <limits>

namespace engine {

namespace {
// KeyOf leaves bits 1 to 7 zero, so no real key can equal this one.
constexpr std::uint64_t kUnbatched = std::numeric_limits<std::uint64_t>::max();

// A mirrored object (one negative scale) is wound the other way round.
bool Mirrored(const Matrix4x4& m) {
  // A scale of (-1, 1, 1) gives -1; with two negative axes the signs cancel and the winding is
  // kept.
  float det = m.At(0, 0) * (m.At(1, 1) * m.At(2, 2) - m.At(1, 2) * m.At(2, 1)) -
              m.At(0, 1) * (m.At(1, 0) * m.At(2, 2) - m.At(1, 2) * m.At(2, 0)) +
              m.At(0, 2) * (m.At(1, 0) * m.At(2, 1) - m.At(1, 1) * m.At(2, 0));
  return det < 0;
}
}  // namespace

void RenderQueue::Clear() {
  _opaque.clear();
  _opaqueSkinned.clear();
  _transparent.clear();
  _states.clear();
  _statesByTexture.clear();
  _textures.clear();
  _meshes.clear();
}

std::uint64_t RenderQueue::KeyOf(const Mesh& mesh, const Material& m, const Matrix4x4& model) {
  // The colour is left out because each instance carries its material, so differently coloured
  // meshes can share a batch.
  SurfaceState state{m.MainTexture().get(), m.GetKind() == Material::Kind::Lit, m.IsTransparent(), m.DoubleSided(),
                     m.Fogged(), m.AlphaCutoff(), m.TrenchDepth(), m.TrenchDarkness()};
  auto s = static_cast<std::size_t>(std::find(_states.begin(), _states.end(), state) - _states.begin());
  if (s == _states.size()) {
    _states.push_back(state);
    auto t = static_cast<std::size_t>(std::find(_textures.begin(), _textures.end(), state.texture) - _textures.begin());
    if (t == _textures.size()) _textures.push_back(state.texture);
    _statesByTexture.push_back(static_cast<int>(t));
  }
  // The size is taken before the insertion, so the first mesh gets 0; a known hash keeps its old
  // number.
  auto [it, added] = _meshes.try_emplace(mesh.ContentHash(), static_cast<std::uint32_t>(_meshes.size()));
  (void)added;
  // From the top: 12 bits of texture, 20 of state, 24 of mesh and the winding in bit 0, so sorting
  // groups by texture first. Texture 1, state 2, mesh 3, mirrored is 1<<52 | 2<<32 | 3<<8 | 1.
  return static_cast<std::uint64_t>(_statesByTexture[s] & 0xFFF) << 52 | static_cast<std::uint64_t>(s & 0xFFFFF) << 32 |
         static_cast<std::uint64_t>(it->second & 0xFFFFFF) << 8 | (Mirrored(model) ? 1u : 0u);
}

void RenderQueue::AddMesh(const std::shared_ptr<Mesh>& mesh, const Material& material, const Matrix4x4& model,
                          float depth) {
  Item item;
  item.key = KeyOf(*mesh, material, model);
  item.depth = depth;
  item.mesh = &mesh;
  item.material = &material;
  item.model = &model;
  (material.IsTransparent() ? _transparent : _opaque).push_back(item);
}

void RenderQueue::AddSkinned(SkinnedMeshRenderer& renderer, const std::shared_ptr<Mesh>& mesh,
                             const Material& material, float depth) {
  Item item;
  item.key = kUnbatched;
  item.depth = depth;
  item.mesh = &mesh;
  item.material = &material;
  item.skinned = &renderer;
  (material.IsTransparent() ? _transparent : _opaqueSkinned).push_back(item);
}

void RenderQueue::AddParticles(ParticleSystem& particles, float depth) {
  Item item;
  item.key = kUnbatched;
  item.depth = depth;
  item.particles = &particles;
  _transparent.push_back(item);
}

void RenderQueue::Sort() {
  // Front to back within a batch's kind: nearer surfaces hide farther ones
  // before their fragments are shaded.
  std::stable_sort(_opaque.begin(), _opaque.end(), [](const Item& a, const Item& b) {
    return a.key != b.key ? a.key < b.key : a.depth < b.depth;
  });
  // Stable, so surfaces at equal depth keep the order in which they were added.
  std::stable_sort(_transparent.begin(), _transparent.end(),
                   [](const Item& a, const Item& b) { return a.depth > b.depth; });
}

}  // namespace engine
