/*
 * Checks subdivision on ready-made shapes by properties that splitting must preserve: total area,
 * facing, shared vertices and linear uvs. Each test works on a copy of the mesh.
 */
#include "engine/sculpt/mesh_subdivision.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

float Area(const Mesh& m) {
  float area = 0;
  for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
    const Vector3 &a = m.positions[m.indices[t * 3]], &b = m.positions[m.indices[t * 3 + 1]],
                  &c = m.positions[m.indices[t * 3 + 2]];
    // The cross product's length is twice the triangle's area.
    area += Vector3::Cross(b - a, c - a).Magnitude() * 0.5f;
  }
  return area;
}

TEST(MeshSubdivisionTest, EachTriangleBecomesSixteenFacingTheSameWay) {
  for (auto mesh : {Mesh::Plane(3), Mesh::Cube(), Mesh::Cylinder(8)}) {
    SCOPED_TRACE(mesh->Name());
    Mesh m = *mesh;
    SubdivideMesh(m, 2);
    ASSERT_EQ(m.TriangleCount(), mesh->TriangleCount() * 16);
    EXPECT_EQ(m.normals.size(), m.positions.size());
    EXPECT_EQ(m.uvs.size(), m.positions.size());
    EXPECT_NEAR(Area(m), Area(*mesh), Area(*mesh) * 1e-5f) << "flat faces keep their area";
    // Every part of a face turns the way its face did: its normal agrees
    // with the interpolated vertex normals.
    for (std::size_t t = 0; t < m.TriangleCount(); ++t) {
      const std::uint32_t* i = &m.indices[t * 3];
      Vector3 face = Vector3::Cross(m.positions[i[1]] - m.positions[i[0]], m.positions[i[2]] - m.positions[i[0]]);
      Vector3 vertices = m.normals[i[0]] + m.normals[i[1]] + m.normals[i[2]];
      // Only the sign matters, so neither vector is normalised; a part with reversed winding gives
      // a negative product, and one without area gives zero and fails too.
      EXPECT_GT(Vector3::Dot(face, vertices), 0) << "triangle " << t;
    }
  }
}

TEST(MeshSubdivisionTest, NeighboursShareTheirMidpointsSoTheGroundStaysOnePiece) {
  Mesh m = *Mesh::Plane(2);  // a 3 x 3 grid of vertices
  // Each pass halves the grid spacing: 3 x 3 vertices become 5 x 5, then 9 x 9. Midpoints made
  // separately for each triangle would push the count above 81.
  SubdivideMesh(m, 2);
  EXPECT_EQ(m.positions.size(), 81u) << "a 9 x 9 grid: no vertex twice";
  for (std::size_t v = 0; v < m.positions.size(); ++v) {
    const Vector3 p = m.positions[v];
    // The uvs are linear in position, running from 0 at -5 to 1 at 5, so averaging two ends gives
    // exactly the midpoint's value.
    EXPECT_NEAR(m.uvs[v].x, p.x / 10 + 0.5f, 1e-5f);
    EXPECT_NEAR(m.uvs[v].y, p.z / 10 + 0.5f, 1e-5f);
    EXPECT_EQ(m.normals[v], Vector3::Up());
  }
  const auto version = m.Version();
  SubdivideMesh(m, 0);
  EXPECT_EQ(m.Version(), version) << "nothing to do, nothing to upload";
}

}  // namespace
