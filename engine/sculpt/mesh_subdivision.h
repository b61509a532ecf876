#pragma once
// Splits each triangle of a mesh into four at its edge midpoints, `times`
// times over (16 triangles for each authored one after two), so a coarse
// ground has vertices for the sculpting brush to move. Midpoints are shared
// between the triangles on either side of an edge, so the surface stays
// closed when its vertices move; normals, colours and uvs are interpolated.
#include <cstdint>
#include <vector>

#include "engine/render/mesh.h"

namespace engine {

void SubdivideMesh(Mesh& mesh, int times = 1);
// The same, keeping in `beforeLast` the triangles as they were before the
// last pass (the mesh's own when `times` is 0). Each pass adds its midpoints
// after the vertices there were, so those triangles name the same vertices
// in the finished mesh: the coarser surface through the same corners.
void SubdivideMesh(Mesh& mesh, int times, std::vector<std::uint32_t>& beforeLast);

}  // namespace engine
