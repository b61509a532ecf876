#include "engine/physics/mesh_collider.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btOptimizedBvh.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/physics/physics_body.h"
#include "engine/render/mesh_filter.h"

namespace engine {

namespace {

// A triangle mesh whose tree is refitted in place. Bullet's refitTree also
// finds the shape's box again by six support-point searches over every
// triangle, which costs several times the refit itself; the box is the
// bounds of the triangles' corners, which the caller has at hand.
//
// A refit over the same bounds as the last one quantizes as that one did, so
// the nodes over triangles that did not move come out as they are: only the
// subtrees over the moved corners and the few nodes above the subtrees are
// made again. (Bullet's own partial refit leaves those upper nodes as they
// were, so a trench dug below them would not be found.)
class RefittedMeshShape final : public btBvhTriangleMeshShape {
 public:
  using btBvhTriangleMeshShape::btBvhTriangleMeshShape;

  // Whether the triangles use every vertex of the mesh (then the shape's box
  // is that of the vertices).
  bool UsesEveryVertex() const { return _usesEveryVertex; }
  void SetUsesEveryVertex(bool all) { _usesEveryVertex = all; }

  // The tree as a refit quantized over [quantizeMin, quantizeMax] makes it,
  // after the corners inside [movedMin, movedMax] (where they were and where
  // they are) moved; [cornersMin, cornersMax] bounds all of them.
  void Refit(const btVector3& quantizeMin, const btVector3& quantizeMax, const btVector3& movedMin,
             const btVector3& movedMax, const btVector3& cornersMin, const btVector3& cornersMax) {
    btOptimizedBvh* bvh = getOptimizedBvh();
    if (_refitted && quantizeMin == _quantizeMin && quantizeMax == _quantizeMax) {
      RefitPart(*bvh, movedMin, movedMax);
    } else {
      bvh->refit(getMeshInterface(), quantizeMin, quantizeMax);
      _quantizeMin = quantizeMin;
      _quantizeMax = quantizeMax;
      _refitted = true;
    }
    const btVector3 margin(getMargin(), getMargin(), getMargin());
    m_localAabbMin = cornersMin - margin;
    m_localAabbMax = cornersMax + margin;
  }

 private:
  void RefitPart(btOptimizedBvh& bvh, const btVector3& movedMin, const btVector3& movedMax) {
    QuantizedNodeArray& nodes = bvh.getQuantizedNodeArray();
    BvhSubtreeInfoArray& subtrees = bvh.getSubtreeInfoArray();
    if (nodes.size() == 0) return;
    const int count = nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex();
    if (_upper.empty()) {
      // The tree's shape never changes: which nodes lie above every subtree
      // is found once.
      std::vector<bool> inSubtree(static_cast<std::size_t>(count), false);
      for (int i = 0; i < subtrees.size(); ++i)
        for (int n = subtrees[i].m_rootNodeIndex; n < subtrees[i].m_rootNodeIndex + subtrees[i].m_subtreeSize; ++n)
          inSubtree[static_cast<std::size_t>(n)] = true;
      for (int n = count - 1; n >= 0; --n)
        if (!inSubtree[static_cast<std::size_t>(n)]) _upper.push_back(n);
    }
    unsigned short lo[3], hi[3];
    bvh.quantizeWithClamp(lo, movedMin, 0);
    bvh.quantizeWithClamp(hi, movedMax, 1);
    for (int i = 0; i < subtrees.size(); ++i) {
      btBvhSubtreeInfo& subtree = subtrees[i];
      if (!testQuantizedAabbAgainstQuantizedAabb(lo, hi, subtree.m_quantizedAabbMin, subtree.m_quantizedAabbMax))
        continue;
      bvh.updateBvhNodes(getMeshInterface(), subtree.m_rootNodeIndex, subtree.m_rootNodeIndex + subtree.m_subtreeSize, i);
      subtree.setAabbFromQuantizeNode(nodes[subtree.m_rootNodeIndex]);
    }
    // Children before parents: each upper node joins its children's boxes.
    for (int n : _upper) bvh.updateBvhNodes(getMeshInterface(), n, n + 1, 0);
  }

  bool _usesEveryVertex = false;
  bool _refitted = false;
  btVector3 _quantizeMin, _quantizeMax;
  std::vector<int> _upper;  // nodes above every subtree, deepest first
};

// The tree of the last triangle mesh built from scratch, with what it was
// built over. A level lays its ground in pieces that start alike: each piece
// after the first takes a copy of this tree, which costs a small part of
// building it again and comes out the same (the same input makes the same
// tree).
struct LastTree {
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  std::unique_ptr<btOptimizedBvh> bvh;
};

LastTree& Last() {
  static LastTree last;
  return last;
}

}  // namespace

void MeshCollider::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
  _mesh = std::move(mesh);
  ShapeChanged();
}

void MeshCollider::SetConvex(bool convex) {
  _convex = convex;
  ShapeChanged();
}

const Mesh* MeshCollider::SourceMesh() const {
  if (_mesh) return _mesh.get();
  if (auto* filter = GetComponent<MeshFilter>()) return filter->SharedMesh().get();
  return nullptr;
}

bool MeshCollider::ShapeOutdated(const ColliderShape& shape) const {
  const Mesh* mesh = SourceMesh();
  return mesh != shape.mesh || (mesh && mesh->Version() != shape.meshVersion);
}

bool MeshCollider::BuildShape(ColliderShape& out, Vector3 scale, bool convex) {
  const Mesh* mesh = SourceMesh();
  out.mesh = mesh;
  out.meshVersion = mesh ? mesh->Version() : 0;
  if (!mesh || mesh->positions.empty()) {
    ReportMissingShape(mesh ? "has a mesh with no vertices" : "has no mesh (none set and no MeshFilter mesh)");
    return false;
  }
  bool hull = _convex || convex;
  if (hull && !_convex && !_warnedConcave) {
    _warnedConcave = true;
    Debug::LogWarning("MeshCollider on '" + Name() +
                      "' is not convex but moves under physics: it collides as the convex hull of its mesh");
  }
  if (hull) {
    auto shape = std::make_unique<btConvexHullShape>();
    for (const Vector3& p : mesh->positions) shape->addPoint(ToBt(Vector3::Scale(p, scale)), false);
    shape->recalcLocalAabb();
    shape->optimizeConvexHull();
    out.shape = std::move(shape);
    out.concave = false;
    out.triangles.reset();
    out.bvh.reset();
    out.vertices.clear();
    out.indices.clear();
    return true;
  }

  const std::size_t triangleCount = mesh->indices.size() / 3;
  // Same triangles as the shape has: move the vertices and refit the tree,
  // which is what a sculpted ground needs every frame. (Indices below 2^31
  // read the same as int and as unsigned.)
  auto* existing = dynamic_cast<RefittedMeshShape*>(out.shape.get());
  static_assert(sizeof(int) == sizeof(std::uint32_t));
  const bool sameTriangles = existing && out.concave && out.vertices.size() == mesh->positions.size() * 3 &&
                             out.indices.size() == triangleCount * 3 && triangleCount > 0 &&
                             std::memcmp(out.indices.data(), mesh->indices.data(), triangleCount * 3 * sizeof(int)) == 0 &&
                             std::fabs(out.scale.x - scale.x) < 1e-6f && std::fabs(out.scale.y - scale.y) < 1e-6f &&
                             std::fabs(out.scale.z - scale.z) < 1e-6f;
  if (!sameTriangles) {  // the same ones were looked at when the shape was built
    bool indicesOk = triangleCount > 0;
    for (std::size_t i = 0; indicesOk && i < triangleCount * 3; ++i)
      indicesOk = mesh->indices[i] < mesh->positions.size();
    if (!indicesOk) {
      ReportMissingShape(triangleCount == 0 ? "has a mesh with no triangles" : "has a mesh whose indices leave its vertices");
      return false;
    }
  }
  out.vertices.resize(mesh->positions.size() * 3);
  btVector3 mn(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), mx = -mn;
  btVector3 movedMin = mn, movedMax = mx;  // where moved vertices were and are
  bool moved = false;
  for (std::size_t i = 0; i < mesh->positions.size(); ++i) {
    Vector3 p = Vector3::Scale(mesh->positions[i], scale);
    btScalar* v = &out.vertices[i * 3];
    if (sameTriangles && (v[0] != p.x || v[1] != p.y || v[2] != p.z)) {
      moved = true;
      movedMin.setMin(btVector3(v[0], v[1], v[2]));
      movedMax.setMax(btVector3(v[0], v[1], v[2]));
      movedMin.setMin(ToBt(p));
      movedMax.setMax(ToBt(p));
    }
    v[0] = p.x;
    v[1] = p.y;
    v[2] = p.z;
    mn.setMin(ToBt(p));
    mx.setMax(ToBt(p));
  }
  if (sameTriangles) {
    if (!moved) return true;  // a new version with the same shape
    // The box of the corners the triangles use, as Bullet would find it:
    // that of all the vertices when the triangles use every one.
    btVector3 cornersMin = mn, cornersMax = mx;
    if (!existing->UsesEveryVertex()) {
      cornersMin = btVector3(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
      cornersMax = -cornersMin;
      for (int index : out.indices) {
        const btScalar* v = &out.vertices[static_cast<std::size_t>(index) * 3];
        const btVector3 p(v[0], v[1], v[2]);
        cornersMin.setMin(p);
        cornersMax.setMax(p);
      }
    }
    existing->Refit(mn - btVector3(0.01f, 0.01f, 0.01f), mx + btVector3(0.01f, 0.01f, 0.01f), movedMin, movedMax,
                    cornersMin, cornersMax);
    return true;
  }
  out.indices.assign(mesh->indices.begin(), mesh->indices.begin() + static_cast<std::ptrdiff_t>(triangleCount * 3));
  out.shape.reset();
  out.bvh.reset();
  out.triangles = std::make_unique<btTriangleIndexVertexArray>(
      static_cast<int>(triangleCount), out.indices.data(), static_cast<int>(3 * sizeof(int)),
      static_cast<int>(mesh->positions.size()), out.vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
  std::vector<bool> used(mesh->positions.size(), false);
  for (int index : out.indices) used[static_cast<std::size_t>(index)] = true;
  const bool usesEveryVertex = std::find(used.begin(), used.end(), false) == used.end();
  LastTree& last = Last();
  if (last.bvh && last.vertices == out.vertices && last.indices == out.indices) {
    auto shape = std::make_unique<RefittedMeshShape>(out.triangles.get(), true, false);
    out.bvh = std::make_unique<btOptimizedBvh>(*last.bvh);
    shape->setOptimizedBvh(out.bvh.get());  // ours to keep: it outlives the shape
    shape->SetUsesEveryVertex(usesEveryVertex);
    out.shape = std::move(shape);
  } else {
    auto shape = std::make_unique<RefittedMeshShape>(out.triangles.get(), true);
    last.vertices = out.vertices;
    last.indices = out.indices;
    last.bvh = std::make_unique<btOptimizedBvh>(*shape->getOptimizedBvh());
    shape->SetUsesEveryVertex(usesEveryVertex);
    out.shape = std::move(shape);
  }
  out.concave = true;
  return true;
}

}  // namespace engine
