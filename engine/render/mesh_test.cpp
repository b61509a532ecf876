/*
 * Checks the built-in primitive meshes and the normals a mesh works out for itself. One
 * parameterised test runs over a table of primitive names and expected extents, looking at array
 * sizes, index ranges, unit normals, winding and bounds. The plain tests cover an unknown name, a
 * subdivided plane and RecalculateNormals on meshes filled in by hand.
 */
#include "engine/render/mesh.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct PrimitiveCase {
  const char* name;
  Vector3 min, max;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in PrimitiveCase's
// namespace; a failure then prints the name instead of raw bytes.
void PrintTo(const PrimitiveCase& c, std::ostream* os) { *os << c.name; }

class PrimitiveTest : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveTest, IsWellFormedWoundClockwiseFromOutside) {
  const PrimitiveCase& c = GetParam();
  auto mesh = Mesh::Shared(c.name);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh, Mesh::Shared(c.name)) << "one shared instance per primitive";
  ASSERT_EQ(mesh->indices.size() % 3, 0u);
  ASSERT_EQ(mesh->normals.size(), mesh->positions.size());
  ASSERT_EQ(mesh->uvs.size(), mesh->positions.size());
  // An assertion that ends the test, because the winding loop below indexes positions and normals
  // with these values unchecked.
  for (std::uint32_t i : mesh->indices) ASSERT_LT(i, mesh->positions.size());
  for (const Vector3& n : mesh->normals) EXPECT_NEAR(n.Magnitude(), 1.0f, 1e-4f);
  // Back faces are culled, with clockwise fronts (left-handed space): every
  // triangle's winding must agree with the normals it carries.
  for (std::size_t t = 0; t < mesh->indices.size(); t += 3) {
    std::uint32_t a = mesh->indices[t], b = mesh->indices[t + 1], d = mesh->indices[t + 2];
    Vector3 face = Vector3::Cross(mesh->positions[b] - mesh->positions[a], mesh->positions[d] - mesh->positions[a]);
    // The cross product's length is twice the triangle's area, so this skips areas below about
    // 5e-6, whose direction would be mostly rounding.
    if (face.SqrMagnitude() < 1e-10f) continue;  // degenerate triangles at a sphere's poles
    // Only the sign of the dot product counts, so the sum needs no averaging.
    Vector3 n = mesh->normals[a] + mesh->normals[b] + mesh->normals[d];
    ASSERT_GT(Vector3::Dot(face, n), 0.0f) << c.name << " triangle " << t / 3;
  }
  Vector3 lo = mesh->BoundsMin(), hi = mesh->BoundsMax();
  EXPECT_NEAR(lo.x, c.min.x, 1e-4f);
  EXPECT_NEAR(lo.y, c.min.y, 1e-4f);
  EXPECT_NEAR(lo.z, c.min.z, 1e-4f);
  EXPECT_NEAR(hi.x, c.max.x, 1e-4f);
  EXPECT_NEAR(hi.y, c.max.y, 1e-4f);
  EXPECT_NEAR(hi.z, c.max.z, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(All, PrimitiveTest,
                         ::testing::Values(PrimitiveCase{"Cube", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                                           PrimitiveCase{"Sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                                           PrimitiveCase{"Cylinder", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
                                           PrimitiveCase{"Plane", {-5, 0, -5}, {5, 0, 5}},
                                           PrimitiveCase{"Quad", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MeshTest, UnknownPrimitiveNameGivesNull) { EXPECT_EQ(Mesh::Shared("Teapot"), nullptr); }

TEST(MeshTest, SubdividedPlaneHasAGridOfVertices) {
  auto plane = Mesh::Plane(4);
  // Four cells a side give 5 x 5 vertices and 4 x 4 x 2 triangles.
  EXPECT_EQ(plane->VertexCount(), 25u);
  EXPECT_EQ(plane->TriangleCount(), 32u);
}

TEST(MeshTest, MeshBuiltInCodeGetsNormalsFromItsWinding) {
  Mesh m;
  // A unit square in the y = 0 plane. The first triangle's edges (0,0,1) and (1,0,1) cross to
  // (0,1,0), so the expected normal is up.
  m.positions = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
  m.indices = {0, 1, 2, 0, 2, 3};
  std::uint64_t before = m.Version();
  m.RecalculateNormals();
  ASSERT_EQ(m.normals.size(), 4u);
  for (const Vector3& n : m.normals) EXPECT_NEAR(Vector3::Dot(n, Vector3::Up()), 1.0f, 1e-5f);
  // MeshRenderer::WorldBounds compares versions to notice a changed mesh, so an edit has to raise
  // the number.
  EXPECT_GT(m.Version(), before);
}

TEST(MeshTest, RecalculateNormalsIgnoresIndicesOutOfRange) {
  Mesh m;
  m.positions = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  // The second triangle names vertex 7 of 3. The first alone gives (0,1,0) x (1,1,0) = (0,0,-1).
  m.indices = {0, 1, 2, 0, 7, 2};
  m.RecalculateNormals();
  EXPECT_NEAR(m.normals[0].z, -1.0f, 1e-5f);
}

}  // namespace
