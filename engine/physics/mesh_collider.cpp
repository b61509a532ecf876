#include "engine/physics/mesh_collider.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include <cmath>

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
class RefittedMeshShape final : public btBvhTriangleMeshShape {
 public:
  using btBvhTriangleMeshShape::btBvhTriangleMeshShape;
  // The tree over the vertices as they are now, quantized over
  // [quantizeMin, quantizeMax]; [cornersMin, cornersMax] bounds them.
  void Refit(const btVector3& quantizeMin, const btVector3& quantizeMax, const btVector3& cornersMin,
             const btVector3& cornersMax) {
    getOptimizedBvh()->refit(getMeshInterface(), quantizeMin, quantizeMax);
    const btVector3 margin(getMargin(), getMargin(), getMargin());
    m_localAabbMin = cornersMin - margin;
    m_localAabbMax = cornersMax + margin;
  }
};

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
    out.vertices.clear();
    out.indices.clear();
    return true;
  }

  const std::size_t triangleCount = mesh->indices.size() / 3;
  bool indicesOk = triangleCount > 0;
  for (std::size_t i = 0; indicesOk && i < triangleCount * 3; ++i) indicesOk = mesh->indices[i] < mesh->positions.size();
  if (!indicesOk) {
    ReportMissingShape(triangleCount == 0 ? "has a mesh with no triangles" : "has a mesh whose indices leave its vertices");
    return false;
  }
  // Same triangles as the shape has: move the vertices and refit the tree,
  // which is what a sculpted ground needs every frame.
  auto* existing = dynamic_cast<RefittedMeshShape*>(out.shape.get());
  bool sameTriangles = existing && out.concave && out.vertices.size() == mesh->positions.size() * 3 &&
                       out.indices.size() == triangleCount * 3 &&
                       std::equal(out.indices.begin(), out.indices.end(), mesh->indices.begin(),
                                  [](int a, std::uint32_t b) { return static_cast<std::uint32_t>(a) == b; }) &&
                       std::fabs(out.scale.x - scale.x) < 1e-6f && std::fabs(out.scale.y - scale.y) < 1e-6f &&
                       std::fabs(out.scale.z - scale.z) < 1e-6f;
  out.vertices.resize(mesh->positions.size() * 3);
  btVector3 mn(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), mx = -mn;
  for (std::size_t i = 0; i < mesh->positions.size(); ++i) {
    Vector3 p = Vector3::Scale(mesh->positions[i], scale);
    out.vertices[i * 3] = p.x;
    out.vertices[i * 3 + 1] = p.y;
    out.vertices[i * 3 + 2] = p.z;
    mn.setMin(ToBt(p));
    mx.setMax(ToBt(p));
  }
  if (sameTriangles) {
    // The box of the corners the triangles use, as Bullet would find it.
    btVector3 cornersMin(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), cornersMax = -cornersMin;
    for (int index : out.indices) {
      const btScalar* v = &out.vertices[static_cast<std::size_t>(index) * 3];
      const btVector3 p(v[0], v[1], v[2]);
      cornersMin.setMin(p);
      cornersMax.setMax(p);
    }
    existing->Refit(mn - btVector3(0.01f, 0.01f, 0.01f), mx + btVector3(0.01f, 0.01f, 0.01f), cornersMin, cornersMax);
    return true;
  }
  out.indices.assign(mesh->indices.begin(), mesh->indices.begin() + static_cast<std::ptrdiff_t>(triangleCount * 3));
  out.shape.reset();
  out.triangles = std::make_unique<btTriangleIndexVertexArray>(
      static_cast<int>(triangleCount), out.indices.data(), static_cast<int>(3 * sizeof(int)),
      static_cast<int>(mesh->positions.size()), out.vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
  out.shape = std::make_unique<RefittedMeshShape>(out.triangles.get(), true);
  out.concave = true;
  return true;
}

}  // namespace engine
