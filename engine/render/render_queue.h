#pragma once
// RenderQueue: one camera's draws for one frame. Opaque meshes are sorted by
// what they need set (texture and the rest of the material but its colour,
// then the mesh, copies holding the same triangles counting as one, then the
// winding) and front to back within that, so equal neighbours go to the
// backend as one instanced batch; opaque skinned meshes go before them.
// Transparent surfaces and particles keep their order from far to near, and
// only neighbours in that order are batched, so blending stays as it was.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/render_backend.h"

namespace engine {

class ParticleSystem;
class SkinnedMeshRenderer;

class RenderQueue {
 public:
  struct Item {
    std::uint64_t key = 0;  // equal keys: one batch
    float depth = 0;        // along the camera's forward axis
    const std::shared_ptr<Mesh>* mesh = nullptr;
    const Material* material = nullptr;
    const Matrix4x4* model = nullptr;
    SkinnedMeshRenderer* skinned = nullptr;
    ParticleSystem* particles = nullptr;
  };

  void Clear();
  // `model` must stay where it is until the queue is drawn.
  void AddMesh(const std::shared_ptr<Mesh>& mesh, const Material& material, const Matrix4x4& model, float depth);
  void AddSkinned(SkinnedMeshRenderer& renderer, const std::shared_ptr<Mesh>& mesh, const Material& material,
                  float depth);
  void AddParticles(ParticleSystem& particles, float depth);

  // Sorts, then hands every batch of meshes to `meshes(mesh, instances,
  // count)` and every skinned mesh and particle system to `other(item)`, in
  // drawing order.
  template <class Meshes, class Other>
  void Draw(Meshes meshes, Other other);

  std::size_t OpaqueCount() const { return _opaque.size() + _opaqueSkinned.size(); }
  std::size_t TransparentCount() const { return _transparent.size(); }

 private:
  std::uint64_t KeyOf(const Mesh& mesh, const Material& material, const Matrix4x4& model);
  void Sort();
  template <class Meshes>
  void Batch(const std::vector<Item>& items, std::size_t& i, Meshes& meshes);

  std::vector<Item> _opaque, _opaqueSkinned, _transparent;
  std::vector<MeshInstance> _instances;
  // Small dense numbers for the sort key, in order of first use this frame
  // (the same scene sorts the same way on every run).
  struct SurfaceState {
    const Texture* texture;
    bool lit, transparent, doubleSided, fogged;
    float alphaCutoff;
    float trenchDepth, trenchDarkness;
    bool operator==(const SurfaceState&) const = default;
  };
  std::vector<SurfaceState> _states;
  std::vector<int> _statesByTexture;  // parallel to _states: the texture's number
  std::vector<const Texture*> _textures;
  // By content: copies of one mesh share a number, and so a batch.
  std::unordered_map<std::uint64_t, std::uint32_t> _meshes;
};

template <class Meshes>
void RenderQueue::Batch(const std::vector<Item>& items, std::size_t& i, Meshes& meshes) {
  _instances.clear();
  std::size_t j = i;
  for (; j < items.size() && items[j].key == items[i].key && items[j].mesh && !items[j].skinned; ++j)
    _instances.push_back({*items[j].model, items[j].material});
  meshes(*items[i].mesh, _instances.data(), _instances.size());
  i = j;
}

template <class Meshes, class Other>
void RenderQueue::Draw(Meshes meshes, Other other) {
  Sort();
  // Skinned meshes first: the surface program then stays bound from the
  // opaque batches into the transparent ones.
  for (const Item& item : _opaqueSkinned) other(item);
  for (std::size_t i = 0; i < _opaque.size();) Batch(_opaque, i, meshes);
  for (std::size_t i = 0; i < _transparent.size();) {
    if (_transparent[i].mesh && !_transparent[i].skinned) {
      Batch(_transparent, i, meshes);
    } else {
      other(_transparent[i]);
      ++i;
    }
  }
}

}  // namespace engine
