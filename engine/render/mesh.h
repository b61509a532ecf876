#pragma once
// Mesh: triangles built in code (positions, normals, vertex colours, uvs and
// indices), with the primitives the levels are made of. The backend uploads a
// mesh on first use and again whenever Version() changes.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/bounds.h"

namespace engine {

class Mesh {
 public:
  enum class Primitive { Cube, Sphere, Cylinder, Plane, Quad };

  std::vector<Vector3> positions;
  std::vector<Vector3> normals;  // empty: computed by RecalculateNormals on upload
  std::vector<Color> colors;     // empty: white
  std::vector<Vector2> uvs;      // empty: (0, 0)
  std::vector<std::uint32_t> indices;
  // Skinning, both empty for a rigid mesh: up to four bones per vertex (indices
  // into the renderer's bone list, weights summing to 1), and per bone the
  // matrix from the mesh's space into the bone's at bind time.
  std::vector<std::array<std::uint16_t, 4>> boneIndices;
  std::vector<Vector4> boneWeights;
  std::vector<Matrix4x4> bindPoses;

  const std::string& Name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }

  // Smooth normals: the area-weighted average of the faces around each vertex.
  // Meshes that should look faceted keep a vertex per face corner.
  void RecalculateNormals();
  // Call after editing the arrays (a ground mesh deformed at run time).
  void MarkChanged() { _version = NextVersion(); }
  std::uint64_t Version() const { return _version; }
  std::size_t VertexCount() const { return positions.size(); }
  std::size_t TriangleCount() const { return indices.size() / 3; }
  // Corners of the bounding box in local space.
  Vector3 BoundsMin() const;
  Vector3 BoundsMax() const;
  Vector3 BoundsCenter() const { return (BoundsMin() + BoundsMax()) * 0.5f; }
  // The same box, worked out once per Version() (what the renderer asks for
  // every frame).
  const Bounds& LocalBounds() const;
  // A fingerprint of the arrays (once per Version()): meshes with equal ones
  // hold the same triangles, so that copies of one mesh (ground pieces not
  // yet sculpted) can be drawn as instances of one of them.
  std::uint64_t ContentHash() const;

  // Unit primitives centred on the origin: a cube of side 1, a sphere of
  // diameter 1, a cylinder of diameter 1 and height 2, a plane of 10 x 10 in
  // xz facing up (subdivided into `subdivisions` squares per side, so it can
  // be deformed), a quad of 1 x 1 in xy facing -z (towards a default camera).
  static std::shared_ptr<Mesh> CreatePrimitive(Primitive kind);
  static std::shared_ptr<Mesh> Cube();
  static std::shared_ptr<Mesh> Sphere(int longitude = 24, int latitude = 16);
  static std::shared_ptr<Mesh> Cylinder(int segments = 24);
  static std::shared_ptr<Mesh> Plane(int subdivisions = 10);
  static std::shared_ptr<Mesh> Quad();
  // The shared instance of a primitive by its scene-data name ("Cube",
  // "Sphere", "Cylinder", "Plane", "Quad"); null for an unknown name.
  static std::shared_ptr<Mesh> Shared(const std::string& primitiveName);

  bool IsSkinned() const { return !boneWeights.empty() && boneWeights.size() == positions.size(); }
  // The skinned mesh posed by `skin` (one matrix per bone, from this mesh's
  // space into the world): positions and normals of `out` in world space,
  // everything else copied. What a backend without skinning draws, and what
  // headless code reads.
  void Skin(const std::vector<Matrix4x4>& skin, Mesh& out) const;

 private:
  std::string _name;
  // Unique across meshes, so that a cache keyed by a mesh's address and
  // version cannot take a new mesh at a freed one's address for the old one.
  static std::uint64_t NextVersion();
  std::uint64_t _version = NextVersion();
  mutable Bounds _bounds;
  mutable std::uint64_t _boundsVersion = 0;
  mutable std::uint64_t _hash = 0, _hashVersion = 0;
};

}  // namespace engine
