#include "engine/sculpt/sculptable_mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/mesh_collider.h"
#include "engine/render/mesh_filter.h"
#include "engine/sculpt/mesh_subdivision.h"

namespace engine {

namespace {
constexpr int kMaxSubdivisions = 5;  // 1024 triangles for each authored one

// Offsets into `items` per cell (or per vertex): items of i are
// items[start[i]] .. items[start[i + 1] - 1].
struct Buckets {
  std::vector<std::uint32_t> start, items;
  template <class ForEach>
  void Fill(std::size_t count, ForEach forEach) {
    start.assign(count + 1, 0);
    forEach([&](std::size_t bucket, std::uint32_t) { ++start[bucket + 1]; });
    for (std::size_t i = 0; i < count; ++i) start[i + 1] += start[i];
    items.resize(start[count]);
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    forEach([&](std::size_t bucket, std::uint32_t item) { items[next[bucket]++] = item; });
  }
};
}  // namespace

// A uniform grid over the mesh's local xz plane, with the triangles that
// overlap each cell and the vertices inside it. The brush moves vertices only
// along local y, so what lies in which cell never changes while sculpting;
// only the height range of the box grows downwards.
class SculptableMesh::Index {
 public:
  void Build(const Mesh& m) {
    min = m.BoundsMin();
    max = m.BoundsMax();
    const std::size_t triangles = m.TriangleCount();
    const float w = std::max(max.x - min.x, 1e-6f), d = std::max(max.z - min.z, 1e-6f);
    // About four triangles a cell.
    const float cells = std::max(1.0f, static_cast<float>(triangles) / 4.0f);
    nx = Mathf::Clamp(Mathf::RoundToInt(std::sqrt(cells * w / d)), 1, 1024);
    nz = Mathf::Clamp(Mathf::RoundToInt(cells / static_cast<float>(nx)), 1, 1024);
    cx = w / static_cast<float>(nx);
    cz = d / static_cast<float>(nz);
    const std::size_t cellCount = static_cast<std::size_t>(nx) * static_cast<std::size_t>(nz);

    cellTriangles.Fill(cellCount, [&](auto add) {
      for (std::size_t t = 0; t < triangles; ++t) {
        const Vector3 &a = m.positions[m.indices[t * 3]], &b = m.positions[m.indices[t * 3 + 1]],
                      &c = m.positions[m.indices[t * 3 + 2]];
        const int x0 = CellX(std::min({a.x, b.x, c.x})), x1 = CellX(std::max({a.x, b.x, c.x}));
        const int z0 = CellZ(std::min({a.z, b.z, c.z})), z1 = CellZ(std::max({a.z, b.z, c.z}));
        for (int z = z0; z <= z1; ++z)
          for (int x = x0; x <= x1; ++x) add(Cell(x, z), static_cast<std::uint32_t>(t));
      }
    });
    cellVertices.Fill(cellCount, [&](auto add) {
      for (std::size_t v = 0; v < m.positions.size(); ++v)
        add(Cell(CellX(m.positions[v].x), CellZ(m.positions[v].z)), static_cast<std::uint32_t>(v));
    });
    // In triangle order, so a vertex's normal sums its faces in the order the
    // mesh's own RecalculateNormals does, and comes out the same.
    vertexTriangles.Fill(m.positions.size(), [&](auto add) {
      for (std::size_t i = 0; i < triangles * 3; ++i) add(m.indices[i], static_cast<std::uint32_t>(i / 3));
    });
    rest.resize(m.positions.size());
    for (std::size_t v = 0; v < m.positions.size(); ++v) rest[v] = m.positions[v].y;
    triangleMark.assign(triangles, 0);
    faceMark.assign(triangles, 0);
    faceNormal.assign(triangles, Vector3::Zero());
    vertexMark.assign(m.positions.size(), 0);
    mark = 0;
  }

  int CellX(float x) const { return CellOf((x - min.x) / cx, nx); }
  int CellZ(float z) const { return CellOf((z - min.z) / cz, nz); }
  // Clamped before the conversion: a float an int cannot hold (a ground far
  // out, a point at infinity) is undefined to convert.
  static int CellOf(float f, int n) {
    f = std::floor(f);
    if (!(f > 0)) return 0;  // NaN too
    if (f >= static_cast<float>(n - 1)) return n - 1;
    return static_cast<int>(f);
  }
  std::size_t Cell(int x, int z) const { return static_cast<std::size_t>(z) * nx + x; }

  // A new mark for the "seen already" flags, without clearing them.
  std::uint32_t NextMark() {
    if (++mark == 0) {
      std::fill(triangleMark.begin(), triangleMark.end(), 0);
      std::fill(faceMark.begin(), faceMark.end(), 0);
      std::fill(vertexMark.begin(), vertexMark.end(), 0);
      mark = 1;
    }
    return mark;
  }

  Vector3 min, max;  // local box; min.y follows the digging down
  int nx = 1, nz = 1;
  float cx = 1, cz = 1;
  Buckets cellTriangles, cellVertices, vertexTriangles;
  std::vector<float> rest;  // each vertex's authored height
  std::vector<std::uint32_t> triangleMark, faceMark, vertexMark;
  std::vector<Vector3> faceNormal;  // unnormalised (area-weighted), valid where faceMark is current
  std::uint32_t mark = 0;
};

// The grounds prepared in this world, by what they were prepared from. A
// level lays its ground in pieces with the same mesh: the first one
// subdivides it and indexes it; the others take the same mesh and index,
// and copy them only when dug. A few kinds are kept, the newest first.
class SculptableMesh::Prepared {
 public:
  struct Entry {
    Mesh source;  // what was prepared, as it was
    int times = 0;
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Index> index;
    // The triangles before the last subdivision, over the same vertices.
    std::shared_ptr<const std::vector<std::uint32_t>> coarser;
  };

  const Entry* Find(const Mesh& source, int times) const {
    for (const Entry& e : _entries)
      if (e.times == times && e.source.ContentHash() == source.ContentHash() && Same(e.source, source)) return &e;
    return nullptr;
  }
  const Entry& Add(Entry e) {
    if (_entries.size() >= kKinds) _entries.pop_back();
    _entries.insert(_entries.begin(), std::move(e));
    return _entries.front();
  }

 private:
  static constexpr std::size_t kKinds = 4;
  static bool Same(const Mesh& a, const Mesh& b) {
    return a.positions == b.positions && a.indices == b.indices && a.normals == b.normals && a.uvs == b.uvs &&
           SameColors(a, b) && a.boneWeights.empty() && b.boneWeights.empty();
  }
  static bool SameColors(const Mesh& a, const Mesh& b) {
    if (a.colors.size() != b.colors.size()) return false;
    for (std::size_t i = 0; i < a.colors.size(); ++i)
      if (!(a.colors[i] == b.colors[i])) return false;
    return true;
  }
  std::vector<Entry> _entries;
};

SculptableMesh::SculptableMesh() = default;
SculptableMesh::~SculptableMesh() = default;

void SculptableMesh::Awake() { Prepare(); }

Mesh* SculptableMesh::GetMesh() {
  if (!Prepare()) return nullptr;
  MakeOwn();
  return _mesh.get();
}

bool SculptableMesh::Prepare() {
  MeshFilter* filter = GetGameObject()->GetComponent<MeshFilter>();
  if (filter && _mesh && _index && filter->SharedMesh() == _mesh) {
    // Code that edits the mesh itself (and says so) gets a fresh index: the
    // old one may name vertices and triangles that are no longer there.
    if (!_shared && (_mesh->Version() != _indexedVersion || _index->rest.size() != _mesh->positions.size() ||
        _index->triangleMark.size() != _mesh->TriangleCount())) {
      if (_mesh->normals.size() != _mesh->positions.size()) _mesh->RecalculateNormals();
      _index->Build(*_mesh);
      _indexedVersion = _mesh->Version();
    }
    return true;
  }
  auto report = [&](const std::string& why) {
    if (!_reported) Debug::LogError("SculptableMesh on '" + Name() + "': " + why + "; there is nothing to dig");
    _reported = true;
    return false;
  };
  if (!filter) return report("no MeshFilter beside it");
  if (!filter->SharedMesh() || filter->SharedMesh()->TriangleCount() == 0) return report("its MeshFilter has no triangles");
  int times = _subdivisions;
  if (times < 0 || times > kMaxSubdivisions) {
    Debug::LogError("SculptableMesh on '" + Name() + "': subdivisions " + std::to_string(times) + " is outside 0.." +
                    std::to_string(kMaxSubdivisions) + "; using " + std::to_string(std::clamp(times, 0, kMaxSubdivisions)));
    times = std::clamp(times, 0, kMaxSubdivisions);
  }
  _reported = false;
  const Mesh& source = *filter->SharedMesh();
  Prepared* prepared = GetGameObject()->GetWorld() ? &GetGameObject()->GetWorld()->Get<Prepared>() : nullptr;
  const Prepared::Entry* entry = prepared ? prepared->Find(source, times) : nullptr;
  if (!entry) {
    Prepared::Entry e;
    e.source = source;
    e.times = times;
    e.mesh = std::make_shared<Mesh>(source);
    e.mesh->MarkChanged();
    auto coarser = std::make_shared<std::vector<std::uint32_t>>();
    SubdivideMesh(*e.mesh, times, *coarser);
    e.coarser = std::move(coarser);
    if (e.mesh->normals.size() != e.mesh->positions.size()) e.mesh->RecalculateNormals();
    e.index = std::make_shared<Index>();
    e.index->Build(*e.mesh);
    if (!prepared) {
      // No world to share it in: this object's own from the start.
      filter->SetSharedMesh(e.mesh);
      filter->GetMesh();
      _mesh = filter->SharedMesh();
      _index = std::make_shared<Index>(*e.index);
      _shared = false;
      _indexedVersion = _mesh->Version();
      _coarser = times > 0 ? e.coarser : nullptr;
      GiveColliderContacts();
      return true;
    }
    entry = &prepared->Add(std::move(e));
  }
  filter->SetSharedMesh(entry->mesh);
  _mesh = entry->mesh;
  _index = entry->index;
  _shared = true;
  _indexedVersion = _mesh->Version();
  _coarser = times > 0 ? entry->coarser : nullptr;
  GiveColliderContacts();
  return true;
}

void SculptableMesh::GiveColliderContacts() {
  auto* collider = GetGameObject()->GetComponent<MeshCollider>();
  // A collider with a mesh of its own is not this ground's.
  if (!collider || collider->SharedMesh()) return;
  std::vector<std::uint32_t> contacts;
  if (_coarseContacts && _coarser) contacts = *_coarser;
  if (collider->ContactTriangles() != contacts) collider->SetContactTriangles(std::move(contacts));
}

void SculptableMesh::MakeOwn() {
  if (!_shared) return;
  MeshFilter* filter = GetGameObject()->GetComponent<MeshFilter>();
  filter->GetMesh();  // the filter's own copy, with a version of its own
  _mesh = filter->SharedMesh();
  _index = std::make_shared<Index>(*_index);
  _indexedVersion = _mesh->Version();
  _shared = false;
}

void SculptableMesh::ApplyBrush(const SculptHit& hit, bool pressed) {
  if (!pressed) return;
  Stroke(hit.point, _brushStrength * Time::DeltaTime());
}

int SculptableMesh::Stroke(Vector3 worldPoint, float depth) {
  if (depth <= 0 || _brushSize <= 0 || !Prepare()) return 0;
  const Index& shared = *_index;
  const Matrix4x4& toWorld = GetTransform()->LocalToWorldMatrix();
  // World lengths of the local axes: a local offset (dx, 0, dz) is
  // (dx * ax, dz * az) long in the world.
  const float ax = toWorld.MultiplyVector(Vector3::Right()).Magnitude();
  const float ay = toWorld.MultiplyVector(Vector3::Up()).Magnitude();
  const float az = toWorld.MultiplyVector(Vector3::Forward()).Magnitude();
  if (!(ax >= 1e-9f && ay >= 1e-9f && az >= 1e-9f) || !std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(az))
    return 0;
  const Vector3 c = toWorld.Inverse().MultiplyPoint3x4(worldPoint);
  if (!std::isfinite(c.x) || !std::isfinite(c.z)) return 0;
  const float r = _brushSize, r2 = r * r, rx = r / ax, rz = r / az;
  if (c.x + rx < shared.min.x || c.x - rx > shared.max.x || c.z + rz < shared.min.z || c.z - rz > shared.max.z) return 0;
  const float drop = depth / ay, deepest = std::max(0.0f, _maxDepth) / ay;
  MakeOwn();
  Index& index = *_index;
  Mesh& mesh = *_mesh;

  _moved.clear();
  const int x0 = index.CellX(c.x - rx), x1 = index.CellX(c.x + rx);
  const int z0 = index.CellZ(c.z - rz), z1 = index.CellZ(c.z + rz);
  float lowest = std::numeric_limits<float>::max();
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) {
      const std::size_t cell = index.Cell(x, z);
      for (std::uint32_t k = index.cellVertices.start[cell]; k < index.cellVertices.start[cell + 1]; ++k) {
        const std::uint32_t v = index.cellVertices.items[k];
        Vector3& p = mesh.positions[v];
        const float dx = (p.x - c.x) * ax, dz = (p.z - c.z) * az;
        const float d2 = dx * dx + dz * dz;
        if (d2 >= r2) continue;
        // Smooth to the rim: full depth at the centre, nothing at the radius.
        const float q = 1 - d2 / r2;
        const float target = std::max(p.y - drop * q * q, index.rest[v] - deepest);
        if (target >= p.y) continue;
        p.y = target;
        lowest = std::min(lowest, target);
        _moved.push_back(v);
      }
    }
  if (_moved.empty()) return 0;
  index.min.y = std::min(index.min.y, lowest);
  UpdateNormals();
  mesh.MarkChanged();
  _indexedVersion = mesh.Version();
  MeshChanged.Raise();
  return static_cast<int>(_moved.size());
}

void SculptableMesh::UpdateNormals() {
  Index& index = *_index;
  Mesh& mesh = *_mesh;
  const std::uint32_t mark = index.NextMark();
  // The faces around a moved vertex changed; so did the normal of every
  // corner of those faces.
  std::vector<std::uint32_t>& corners = _corners;
  corners.clear();
  _changedMin = _changedMax = mesh.positions[_moved.front()];
  for (std::uint32_t v : _moved) {
    const Vector3 p = mesh.positions[v];
    _changedMin = {std::min(_changedMin.x, p.x), std::min(_changedMin.y, p.y), std::min(_changedMin.z, p.z)};
    _changedMax = {std::max(_changedMax.x, p.x), std::max(_changedMax.y, p.y), std::max(_changedMax.z, p.z)};
    for (std::uint32_t k = index.vertexTriangles.start[v]; k < index.vertexTriangles.start[v + 1]; ++k) {
      const std::uint32_t t = index.vertexTriangles.items[k];
      if (index.triangleMark[t] == mark) continue;
      index.triangleMark[t] = mark;
      for (int i = 0; i < 3; ++i) {
        const std::uint32_t u = mesh.indices[t * 3 + i];
        if (index.vertexMark[u] == mark) continue;
        index.vertexMark[u] = mark;
        corners.push_back(u);
      }
    }
  }
  // Each face's normal once, however many corners share it: a face is
  // computed here when first met (its mark says so).
  const std::uint32_t faceMark = index.NextMark();
  for (std::uint32_t u : corners) {
    Vector3 n;
    for (std::uint32_t k = index.vertexTriangles.start[u]; k < index.vertexTriangles.start[u + 1]; ++k) {
      const std::uint32_t t = index.vertexTriangles.items[k];
      if (index.faceMark[t] != faceMark) {
        index.faceMark[t] = faceMark;
        const Vector3 &a = mesh.positions[mesh.indices[t * 3]], &b = mesh.positions[mesh.indices[t * 3 + 1]],
                      &c = mesh.positions[mesh.indices[t * 3 + 2]];
        index.faceNormal[t] = Vector3::Cross(b - a, c - a);
      }
      n += index.faceNormal[t];
    }
    mesh.normals[u] = n.Normalized();
  }
}

bool SculptableMesh::Raycast(Vector3 origin, Vector3 direction, float maxDistance, SculptHit& hit) {
  if (!Prepare() || direction.SqrMagnitude() < 1e-12f || !(maxDistance > 0)) return false;
  direction = direction.Normalized();
  Index& index = *_index;
  const Mesh& mesh = *_mesh;
  const Matrix4x4& toWorld = GetTransform()->LocalToWorldMatrix();
  const Matrix4x4 toLocal = toWorld.Inverse();
  // An affine map keeps the ray's parameter: a local hit at t is at t along
  // the world ray too.
  const Vector3 o = toLocal.MultiplyPoint3x4(origin), d = toLocal.MultiplyVector(direction);
  for (float v : {o.x, o.y, o.z, d.x, d.y, d.z})
    if (!std::isfinite(v)) return false;  // a ground (or a ray) at infinity is hit nowhere

  // Clip to the box, a little padded so flat ground is not missed.
  float tEnter = 0, tExit = maxDistance;
  const float oa[3] = {o.x, o.y, o.z}, da[3] = {d.x, d.y, d.z};
  const float lo[3] = {index.min.x - 1e-4f, index.min.y - 1e-4f, index.min.z - 1e-4f};
  const float hi[3] = {index.max.x + 1e-4f, index.max.y + 1e-4f, index.max.z + 1e-4f};
  for (int axis = 0; axis < 3; ++axis) {
    if (std::fabs(da[axis]) < 1e-12f) {
      if (oa[axis] < lo[axis] || oa[axis] > hi[axis]) return false;
      continue;
    }
    float t0 = (lo[axis] - oa[axis]) / da[axis], t1 = (hi[axis] - oa[axis]) / da[axis];
    if (t0 > t1) std::swap(t0, t1);
    tEnter = std::max(tEnter, t0);
    tExit = std::min(tExit, t1);
    if (tEnter > tExit) return false;
  }

  // Walk the grid cells under the ray, nearest first (a 2-D digital
  // differential analyser), testing each cell's triangles.
  const Vector3 start = o + d * tEnter;
  int ix = index.CellX(start.x), iz = index.CellZ(start.z);
  const int stepX = d.x > 0 ? 1 : -1, stepZ = d.z > 0 ? 1 : -1;
  const float inf = std::numeric_limits<float>::infinity();
  float nextX = std::fabs(d.x) > 1e-12f ? (index.min.x + static_cast<float>(ix + (d.x > 0)) * index.cx - o.x) / d.x : inf;
  float nextZ = std::fabs(d.z) > 1e-12f ? (index.min.z + static_cast<float>(iz + (d.z > 0)) * index.cz - o.z) / d.z : inf;
  const float stepTX = std::fabs(d.x) > 1e-12f ? index.cx / std::fabs(d.x) : inf;
  const float stepTZ = std::fabs(d.z) > 1e-12f ? index.cz / std::fabs(d.z) : inf;

  float best = inf;
  std::uint32_t bestTriangle = 0;
  while (true) {
    const std::size_t cell = index.Cell(ix, iz);
    for (std::uint32_t k = index.cellTriangles.start[cell]; k < index.cellTriangles.start[cell + 1]; ++k) {
      const std::uint32_t t = index.cellTriangles.items[k];
      const Vector3 &a = mesh.positions[mesh.indices[t * 3]], &b = mesh.positions[mesh.indices[t * 3 + 1]],
                    &c = mesh.positions[mesh.indices[t * 3 + 2]];
      // Moller and Trumbore, from either side.
      const Vector3 e1 = b - a, e2 = c - a, pv = Vector3::Cross(d, e2);
      const float det = Vector3::Dot(e1, pv);
      if (std::fabs(det) < 1e-12f) continue;
      const float inv = 1 / det;
      const Vector3 tv = o - a;
      const float u = Vector3::Dot(tv, pv) * inv;
      if (u < 0 || u > 1) continue;
      const Vector3 qv = Vector3::Cross(tv, e1);
      const float v = Vector3::Dot(d, qv) * inv;
      if (v < 0 || u + v > 1) continue;
      const float tt = Vector3::Dot(e2, qv) * inv;
      if (tt >= tEnter - 1e-4f && tt <= tExit && tt >= 0 && tt < best) {
        best = tt;
        bestTriangle = t;
      }
    }
    const float cellExit = std::min({nextX, nextZ, tExit});
    if (best <= cellExit || cellExit >= tExit) break;
    if (nextX < nextZ) {
      ix += stepX;
      nextX += stepTX;
      if (ix < 0 || ix >= index.nx) break;
    } else {
      iz += stepZ;
      nextZ += stepTZ;
      if (iz < 0 || iz >= index.nz) break;
    }
  }
  if (best == inf) return false;
  const std::uint32_t* tri = &mesh.indices[bestTriangle * 3];
  const Vector3 a = toWorld.MultiplyPoint3x4(mesh.positions[tri[0]]);
  const Vector3 b = toWorld.MultiplyPoint3x4(mesh.positions[tri[1]]);
  const Vector3 c = toWorld.MultiplyPoint3x4(mesh.positions[tri[2]]);
  hit.point = origin + direction * best;
  hit.normal = Vector3::Cross(b - a, c - a).Normalized();
  hit.distance = best;
  hit.triangle = static_cast<int>(bestTriangle);
  hit.mesh = this;
  return true;
}

}  // namespace engine
