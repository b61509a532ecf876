#pragma once
// SculptableMesh: ground that can be dug. It subdivides its MeshFilter's mesh
// when it wakes (pieces with the same mesh share one prepared copy of it,
// made once per world), takes a private copy on its first stroke (so digging
// one object leaves the asset and its siblings untouched), and lowers it under a
// round brush: the brush pushes vertices down along the object's own down
// axis, most at its centre and not at all from its rim outwards, never deeper
// than maxDepth below where they started. Normals around each change are
// recomputed and MeshChanged is raised, so a collider built from the mesh can
// follow. Ray casts against the current surface find where to dig.
//
// The digging tool calls ApplyBrush(hit, pressed) every frame it is held; the
// brush then lowers the ground by brushStrength x the frame's game time.
//
// A MeshCollider beside it (reading the MeshFilter's mesh) follows every
// stroke. With coarseContacts (the default) bodies meet the ground as it
// was before its last subdivision, through the same vertices: the same dug
// surface to a few centimetres, for a quarter of the triangles to test
// against each body. Ray casts meet the ground as it is drawn.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace engine {

class MeshFilter;
class SculptableMesh;

struct SculptHit {
  Vector3 point;   // world space
  Vector3 normal;  // world space, of the triangle hit
  float distance = 0;
  int triangle = -1;
  SculptableMesh* mesh = nullptr;
};

class SculptableMesh : public Behaviour {
 public:
  SculptableMesh();
  ~SculptableMesh() override;

  // Radius of the brush in world units.
  float BrushSize() const { return _brushSize; }
  void SetBrushSize(float size) { _brushSize = size; }
  // World units per second that the ground at the brush's centre sinks.
  float BrushStrength() const { return _brushStrength; }
  void SetBrushStrength(float strength) { _brushStrength = strength; }
  // How far below its authored height the ground may be dug, world units.
  float MaxDepth() const { return _maxDepth; }
  void SetMaxDepth(float depth) { _maxDepth = depth; }
  // Times the mesh is subdivided when it wakes (see SubdivideMesh).
  int Subdivisions() const { return _subdivisions; }
  void SetSubdivisions(int times) { _subdivisions = times; }
  // Whether bodies meet the ground one subdivision coarser than it is drawn
  // (see above); read when the ground is prepared.
  bool CoarseContacts() const { return _coarseContacts; }
  void SetCoarseContacts(bool coarse) { _coarseContacts = coarse; }

  // The held brush: while pressed, lowers the ground around the hit by
  // brushStrength x the frame's delta time. Not pressed: nothing changes.
  void ApplyBrush(const SculptHit& hit, bool pressed);
  // Lowers the ground around a world point by `depth` world units at the
  // centre, with the brush's size. The number of vertices moved.
  int Stroke(Vector3 worldPoint, float depth);
  // The nearest point of the surface along a world ray, at most
  // maxDistance world units from its origin.
  bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, SculptHit& hit);

  // The private mesh being sculpted (made private now if it was still
  // shared); null when there is nothing to sculpt.
  // Code that edits it calls its MarkChanged, and the brush starts again
  // from the shape it then has (its maximum depth counted from there).
  Mesh* GetMesh();
  // Raised after each stroke that moved the surface.
  OwnedEvent<SculptableMesh> MeshChanged;
  // Local-space box of the vertices the last stroke moved.
  Vector3 ChangedMin() const { return _changedMin; }
  Vector3 ChangedMax() const { return _changedMax; }

  void Awake() override;

  template <class T>
  static void Reflect(T& t) {
    t.Field("brushSize", &SculptableMesh::_brushSize);
    t.Field("brushStrength", &SculptableMesh::_brushStrength);
    t.Field("maxDepth", &SculptableMesh::_maxDepth);
    t.Field("subdivisions", &SculptableMesh::_subdivisions);
    t.Field("coarseContacts", &SculptableMesh::_coarseContacts);
    t.Method("SetBrushSize", &SculptableMesh::SetBrushSize);
    t.Method("SetBrushStrength", &SculptableMesh::SetBrushStrength);
  }

 private:
  class Index;     // the grids over the mesh's ground plane; see the .cpp
  class Prepared;  // the world's prepared grounds, shared until dug
  bool Prepare();
  // Trades the shared prepared ground for this object's own copy.
  void MakeOwn();
  void UpdateNormals();
  // Hands the collider beside it the coarser triangles (or none).
  void GiveColliderContacts();

  float _brushSize = 0.5f;
  float _brushStrength = 1;
  float _maxDepth = 1;
  int _subdivisions = 0;
  bool _coarseContacts = true;

  std::shared_ptr<Mesh> _mesh;
  std::shared_ptr<Index> _index;
  std::shared_ptr<const std::vector<std::uint32_t>> _coarser;  // the triangles before the last subdivision
  bool _shared = false;  // _mesh and _index are the world's prepared ones: read, never written
  std::uint64_t _indexedVersion = 0;  // the mesh's version the index was made for
  bool _reported = false;
  std::vector<std::uint32_t> _moved, _corners;  // scratch of one stroke, kept to spare allocations
  Vector3 _changedMin, _changedMax;
};

}  // namespace engine
