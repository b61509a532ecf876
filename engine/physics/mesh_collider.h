#pragma once
// MeshCollider: the triangles of a mesh (its own, or else the MeshFilter's on
// the same object), as a triangle mesh for static and kinematic use or, when
// `convex`, as the convex hull of its vertices. A body that moves under
// physics needs a convex shape: a non-convex mesh on one is carried as its
// hull, after one warning.
//
// The shape follows the mesh: a mesh whose Version() changed (Mesh::
// MarkChanged after editing it, as the sculpted ground does) is built again
// before the next step or ray cast; Rebuild() forces it. With the same
// triangles the tree over them is refitted rather than rebuilt.
//
// Contact triangles: a coarser set of triangles over the same vertices (a
// subdivided ground before its last subdivision) that bodies meet instead of
// the mesh's own, which costs a small part of meeting every fine one. Ray
// casts and the sweeps of fast bodies still meet the mesh's own triangles.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/render/mesh.h"

namespace engine {

class MeshCollider : public Collider {
 public:
  // The mesh set here, or null (then the MeshFilter's is used).
  const std::shared_ptr<Mesh>& SharedMesh() const { return _mesh; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh);
  bool Convex() const { return _convex; }
  void SetConvex(bool convex);
  // Builds the shape again from the mesh's present vertices.
  void Rebuild() { ShapeChanged(); }

  // The mesh the shape is built from.
  const Mesh* SourceMesh() const;

  // Triangles (three vertex indices each, into the mesh's vertices) that
  // bodies meet in place of the mesh's own; empty: the mesh's own.
  const std::vector<std::uint32_t>& ContactTriangles() const { return _contactTriangles; }
  void SetContactTriangles(std::vector<std::uint32_t> triangles);

  template <class T>
  static void Reflect(T& t) {
    t.template Base<Collider>();
    t.Property("mesh", &MeshCollider::SharedMesh, &MeshCollider::SetSharedMesh);
    t.Property("convex", &MeshCollider::Convex, &MeshCollider::SetConvex);
  }

  bool BuildShape(ColliderShape& out, Vector3 scale, bool convex) override;
  bool ShapeOutdated(const ColliderShape& shape) const override;
  bool RefitsInPlace(const ColliderShape& shape, Vector3 scale) const override;

 private:
  // The contact triangles to use (0: they name vertices the mesh lacks).
  std::size_t ContactCount(const Mesh& mesh) const;
  bool SameTriangles(const ColliderShape& out, const Mesh& mesh, Vector3 scale, std::size_t contactCount) const;

  std::shared_ptr<Mesh> _mesh;
  std::vector<std::uint32_t> _contactTriangles;
  bool _convex = false;
  bool _warnedConcave = false;
  bool _warnedContacts = false;
};

}  // namespace engine
