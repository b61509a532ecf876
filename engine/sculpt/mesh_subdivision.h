#pragma once
// Splits each triangle of a mesh into four at its edge midpoints, `times`
// times over (16 triangles for each authored one after two), so a coarse
// ground has vertices for the sculpting brush to move. Midpoints are shared
// between the triangles on either side of an edge, so the surface stays
// closed when its vertices move; normals, colours and uvs are interpolated.
#include "engine/render/mesh.h"

namespace engine {

void SubdivideMesh(Mesh& mesh, int times = 1);

}  // namespace engine
