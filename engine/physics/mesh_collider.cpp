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
//
// With contact triangles, bodies meet those (through their own tree, over
// the same vertices): Bullet's contact search asks the shape for the
// triangles in a box, and this shape answers from the contact tree. Ray
// casts and sweeps walk the mesh's own tree.
class RefittedMeshShape final : public btBvhTriangleMeshShape {
 public:
  using btBvhTriangleMeshShape::btBvhTriangleMeshShape;

  // Whether the triangles use every vertex of the mesh (then the shape's box
  // is that of the vertices).
  bool UsesEveryVertex() const { return _usesEveryVertex; }
  void SetUsesEveryVertex(bool all) { _usesEveryVertex = all; }

  // Triangles over the same vertices that contacts meet instead, with their
  // tree; both stay the caller's.
  void SetContacts(btTriangleIndexVertexArray* triangles, btOptimizedBvh* bvh) {
    _contacts.bvh = bvh;
    _contacts.mesh = triangles;
    _contacts.refitted = false;
    _contacts.upper.clear();
  }

  // The trees as a refit quantized over [quantizeMin, quantizeMax] makes
  // them, after the corners inside [movedMin, movedMax] (where they were and
  // where they are) moved; [cornersMin, cornersMax] bounds all of them.
  void Refit(const btVector3& quantizeMin, const btVector3& quantizeMax, const btVector3& movedMin,
             const btVector3& movedMax, const btVector3& cornersMin, const btVector3& cornersMax) {
    _own.bvh = getOptimizedBvh();
    _own.mesh = getMeshInterface();
    _own.Refit(quantizeMin, quantizeMax, movedMin, movedMax);
    if (_contacts.bvh) _contacts.Refit(quantizeMin, quantizeMax, movedMin, movedMax);
    const btVector3 margin(getMargin(), getMargin(), getMargin());
    m_localAabbMin = cornersMin - margin;
    m_localAabbMax = cornersMax + margin;
  }

  void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                           const btVector3& aabbMax) const override {
    if (!_contacts.bvh) {
      btBvhTriangleMeshShape::processAllTriangles(callback, aabbMin, aabbMax);
      return;
    }
    // As Bullet's own walk of the tree, over the contact triangles.
    struct Overlap final : btNodeOverlapCallback {
      btTriangleCallback* callback;
      btStridingMeshInterface* mesh;
      void processNode(int part, int triangle) override {
        const unsigned char *vertexBase, *indexBase;
        int vertexCount, vertexStride, indexStride, faceCount;
        PHY_ScalarType vertexType, indexType;
        mesh->getLockedReadOnlyVertexIndexBase(&vertexBase, vertexCount, vertexType, vertexStride, &indexBase,
                                               indexStride, faceCount, indexType, part);
        const int* corners = reinterpret_cast<const int*>(indexBase + triangle * indexStride);
        btVector3 corner[3];
        for (int j = 0; j < 3; ++j) {
          const btScalar* v = reinterpret_cast<const btScalar*>(vertexBase + corners[j] * vertexStride);
          corner[j] = btVector3(v[0], v[1], v[2]);
        }
        callback->processTriangle(corner, part, triangle);
        mesh->unLockReadOnlyVertexBase(part);
      }
    } overlap;
    overlap.callback = callback;
    overlap.mesh = _contacts.mesh;
    _contacts.bvh->reportAabbOverlappingNodex(&overlap, aabbMin, aabbMax);
  }

 private:
  struct Tree {
    btOptimizedBvh* bvh = nullptr;
    btStridingMeshInterface* mesh = nullptr;
    bool refitted = false;
    btVector3 quantizeMin, quantizeMax;
    std::vector<int> upper;  // nodes above every subtree, deepest first

    void Refit(const btVector3& qMin, const btVector3& qMax, const btVector3& movedMin, const btVector3& movedMax) {
      if (refitted && qMin == quantizeMin && qMax == quantizeMax) {
        RefitPart(movedMin, movedMax);
        return;
      }
      bvh->refit(mesh, qMin, qMax);
      quantizeMin = qMin;
      quantizeMax = qMax;
      refitted = true;
    }

    void RefitPart(const btVector3& movedMin, const btVector3& movedMax) {
      QuantizedNodeArray& nodes = bvh->getQuantizedNodeArray();
      BvhSubtreeInfoArray& subtrees = bvh->getSubtreeInfoArray();
      if (nodes.size() == 0) return;
      const int count = nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex();
      if (upper.empty()) {
        // The tree's shape never changes: which nodes lie above every
        // subtree is found once.
        std::vector<bool> inSubtree(static_cast<std::size_t>(count), false);
        for (int i = 0; i < subtrees.size(); ++i)
          for (int n = subtrees[i].m_rootNodeIndex; n < subtrees[i].m_rootNodeIndex + subtrees[i].m_subtreeSize; ++n)
            inSubtree[static_cast<std::size_t>(n)] = true;
        for (int n = count - 1; n >= 0; --n)
          if (!inSubtree[static_cast<std::size_t>(n)]) upper.push_back(n);
      }
      unsigned short lo[3], hi[3];
      bvh->quantizeWithClamp(lo, movedMin, 0);
      bvh->quantizeWithClamp(hi, movedMax, 1);
      for (int i = 0; i < subtrees.size(); ++i) {
        btBvhSubtreeInfo& subtree = subtrees[i];
        if (!testQuantizedAabbAgainstQuantizedAabb(lo, hi, subtree.m_quantizedAabbMin, subtree.m_quantizedAabbMax))
          continue;
        bvh->updateBvhNodes(mesh, subtree.m_rootNodeIndex, subtree.m_rootNodeIndex + subtree.m_subtreeSize, i);
        subtree.setAabbFromQuantizeNode(nodes[subtree.m_rootNodeIndex]);
      }
      // Children before parents: each upper node joins its children's boxes.
      for (int n : upper) bvh->updateBvhNodes(mesh, n, n + 1, 0);
    }
  };

  bool _usesEveryVertex = false;
  Tree _own, _contacts;
};

// The trees of the last triangle mesh built from scratch, with what they
// were built over. A level lays its ground in pieces that start alike: each
// piece after the first takes a copy of these trees, which costs a small part
// of building them again and comes out the same (the same input makes the
// same tree). The contact tree is kept with the contact triangles it was
// built over.
struct LastTree {
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  std::unique_ptr<btOptimizedBvh> bvh;
  std::vector<int> contactIndices;
  std::unique_ptr<btOptimizedBvh> contactBvh;
};

LastTree& Last() {
  static LastTree last;
  return last;
}

// The box of the corners the triangles use (when some vertex is left out,
// the vertices' box is larger than the one Bullet would find).
void CornerBounds(const ColliderShape& shape, btVector3& min, btVector3& max) {
  min = btVector3(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
  max = -min;
  for (int index : shape.indices) {
    const btScalar* v = &shape.vertices[static_cast<std::size_t>(index) * 3];
    const btVector3 p(v[0], v[1], v[2]);
    min.setMin(p);
    max.setMax(p);
  }
}

}  // namespace

void MeshCollider::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
  _mesh = std::move(mesh);
  ShapeChanged();
}

void MeshCollider::SetContactTriangles(std::vector<std::uint32_t> triangles) {
  _contactTriangles = std::move(triangles);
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

std::size_t MeshCollider::ContactCount(const Mesh& mesh) const {
  // Contact triangles that name no vertex of the mesh are left out: bodies
  // meet the mesh's own triangles then.
  const std::vector<std::uint32_t>& contacts = _contactTriangles;
  bool ok = !contacts.empty() && contacts.size() % 3 == 0;
  for (std::size_t i = 0; ok && i < contacts.size(); ++i) ok = contacts[i] < mesh.positions.size();
  return ok ? contacts.size() : 0;
}

// Same triangles as the shape has: its vertices move and its trees are
// refitted, which is what a sculpted ground needs every frame. (Indices
// below 2^31 read the same as int and as unsigned.)
bool MeshCollider::SameTriangles(const ColliderShape& out, const Mesh& mesh, Vector3 scale,
                                 std::size_t contactCount) const {
  static_assert(sizeof(int) == sizeof(std::uint32_t));
  const std::size_t triangleCount = mesh.indices.size() / 3;
  const bool sameContacts = out.contactIndices.size() == contactCount &&
                            (contactCount == 0 || std::memcmp(out.contactIndices.data(), _contactTriangles.data(),
                                                              contactCount * sizeof(int)) == 0);
  return dynamic_cast<const RefittedMeshShape*>(out.shape.get()) && out.concave && sameContacts &&
         out.vertices.size() == mesh.positions.size() * 3 && out.indices.size() == triangleCount * 3 &&
         triangleCount > 0 &&
         std::memcmp(out.indices.data(), mesh.indices.data(), triangleCount * 3 * sizeof(int)) == 0 &&
         std::fabs(out.scale.x - scale.x) < 1e-6f && std::fabs(out.scale.y - scale.y) < 1e-6f &&
         std::fabs(out.scale.z - scale.z) < 1e-6f;
}

bool MeshCollider::RefitsInPlace(const ColliderShape& shape, Vector3 scale) const {
  const Mesh* mesh = SourceMesh();
  return mesh && !mesh->positions.empty() && !_convex && SameTriangles(shape, *mesh, scale, ContactCount(*mesh));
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
    out.contactIndices.clear();
    out.contactTriangles.reset();
    out.contactBvh.reset();
    return true;
  }

  const std::size_t triangleCount = mesh->indices.size() / 3;
  const std::size_t contactCount = ContactCount(*mesh);
  if (!_contactTriangles.empty() && contactCount == 0 && !_warnedContacts) {
    _warnedContacts = true;
    Debug::LogWarning("MeshCollider on '" + Name() + "': its contact triangles leave the mesh's vertices; bodies meet the mesh's own");
  }
  const std::vector<std::uint32_t>& contacts = _contactTriangles;
  auto* existing = dynamic_cast<RefittedMeshShape*>(out.shape.get());
  const bool sameTriangles = SameTriangles(out, *mesh, scale, contactCount);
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
    if (!existing->UsesEveryVertex()) CornerBounds(out, cornersMin, cornersMax);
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
  // The shape's box is the bounds of the triangles' corners: handed over, so
  // the shape need not find it by six searches over every triangle (the
  // larger part of building a piece of ground whose trees are copies). The
  // searches find exactly these corners' coordinates.
  btVector3 cornersMin = mn, cornersMax = mx;
  if (!usesEveryVertex) CornerBounds(out, cornersMin, cornersMax);
  out.triangles->setPremadeAabb(cornersMin, cornersMax);
  LastTree& last = Last();
  const bool sameAsLast = last.bvh && last.vertices == out.vertices && last.indices == out.indices;
  if (sameAsLast) {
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
    last.contactBvh.reset();
    shape->SetUsesEveryVertex(usesEveryVertex);
    out.shape = std::move(shape);
  }
  auto* built = static_cast<RefittedMeshShape*>(out.shape.get());
  out.contactIndices.assign(contacts.begin(), contacts.begin() + static_cast<std::ptrdiff_t>(contactCount));
  out.contactTriangles.reset();
  out.contactBvh.reset();
  if (contactCount > 0) {
    out.contactTriangles = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(contactCount / 3), out.contactIndices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(mesh->positions.size()), out.vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
    if (sameAsLast && last.contactBvh && last.contactIndices == out.contactIndices) {
      out.contactBvh = std::make_unique<btOptimizedBvh>(*last.contactBvh);
    } else {
      btVector3 boxMin, boxMax;
      built->getAabb(btTransform::getIdentity(), boxMin, boxMax);
      out.contactBvh = std::make_unique<btOptimizedBvh>();
      out.contactBvh->build(out.contactTriangles.get(), true, boxMin, boxMax);
      last.contactIndices = out.contactIndices;
      last.contactBvh = std::make_unique<btOptimizedBvh>(*out.contactBvh);
    }
  }
  built->SetContacts(out.contactTriangles.get(), out.contactBvh.get());
  out.concave = true;
  return true;
}

}  // namespace engine
