/*
 * Subdivides a mesh in place: each pass appends edge midpoints to the vertex arrays and replaces
 * the index list. SubdivideMesh repeats SubdivideOnce, then rebuilds missing normals and marks the
 * mesh changed once, after the last pass.
 */
#include "engine/sculpt/mesh_subdivision.h"

#include <unordered_map>

namespace engine {

namespace {

void SubdivideOnce(Mesh& m) {
  const std::size_t vertexCount = m.positions.size();
  // Attributes of the wrong length cannot be interpolated; normals come back
  // from the faces, the others are dropped.
  const bool normals = m.normals.size() == vertexCount;
  const bool colors = m.colors.size() == vertexCount;
  const bool uvs = m.uvs.size() == vertexCount;
  if (!normals) m.normals.clear();
  if (!colors) m.colors.clear();
  if (!uvs) m.uvs.clear();

  std::unordered_map<std::uint64_t, std::uint32_t> midpoints;
  midpoints.reserve(m.indices.size());
  auto midpoint = [&](std::uint32_t a, std::uint32_t b) {
    // The smaller index goes in the high half, so both directions of an edge share a key: 7-2 and
    // 2-7 both give 2 << 32 | 7.
    const std::uint64_t key = a < b ? (std::uint64_t{a} << 32 | b) : (std::uint64_t{b} << 32 | a);
    // The size before the push is the index the new midpoint will get; for a known edge the stored
    // index stays.
    auto [it, added] = midpoints.try_emplace(key, static_cast<std::uint32_t>(m.positions.size()));
    if (added) {
      m.positions.push_back((m.positions[a] + m.positions[b]) * 0.5f);
      if (normals) m.normals.push_back((m.normals[a] + m.normals[b]).Normalized());
      if (colors) m.colors.push_back((m.colors[a] + m.colors[b]) * 0.5f);
      if (uvs) m.uvs.push_back((m.uvs[a] + m.uvs[b]) * 0.5f);
    }
    return it->second;
  };

  std::vector<std::uint32_t> out;
  out.reserve(m.indices.size() * 4);
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const std::uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
    // Checked against the count before this pass. A triangle naming a missing vertex is dropped,
    // so the result can have fewer than four times the triangles.
    if (a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
    const std::uint32_t ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
    // The same turning order as the parent, so every part faces its way.
    out.insert(out.end(), {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca});
  }
  m.indices = std::move(out);
}

}  // namespace

void SubdivideMesh(Mesh& mesh, int times) {
  std::vector<std::uint32_t> unused;
  SubdivideMesh(mesh, times, unused);
}

void SubdivideMesh(Mesh& mesh, int times, std::vector<std::uint32_t>& beforeLast) {
  beforeLast = mesh.indices;
  for (int i = 0; i < times; ++i) {
    // With times = 2 this saves the list after the first pass, four triangles for each authored
    // one.
    if (i + 1 == times) beforeLast = mesh.indices;
    SubdivideOnce(mesh);
  }
  if (times > 0) {
    if (mesh.normals.size() != mesh.positions.size()) mesh.RecalculateNormals();
    mesh.MarkChanged();
  }
}

}  // namespace engine
