/*
 * Builds the primitive meshes, poses skinned ones on the CPU, and derives normals, bounds and a
 * content hash from the vertex arrays. The arrays are public, so the cached bounds and hash can't
 * notice an edit; they are recomputed when the version differs from the one they were stored
 * under. Code that writes to the arrays therefore has to call MarkChanged afterwards, as skinning
 * and the normal calculation do here. The primitives wind their triangles clockwise seen from
 * outside, and the normal calculation needs that order to point outwards.
 */
#include "engine/render/mesh.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <string_view>

namespace engine {

// Blends each vertex from the bones that hold it. `out` must be another mesh, because its bone
// arrays are emptied before the loop reads this mesh's.
void Mesh::Skin(const std::vector<Matrix4x4>& skin, Mesh& out) const {
  out.SetName(_name);
  out.colors = colors;
  out.uvs = uvs;
  out.indices = indices;
  // The result is already posed; without bone arrays it counts as rigid and isn't skinned a second
  // time.
  out.boneIndices.clear();
  out.boneWeights.clear();
  out.bindPoses.clear();
  out.positions.resize(positions.size());
  bool hasNormals = normals.size() == positions.size();
  out.normals.resize(hasNormals ? positions.size() : 0);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    Vector3 p = Vector3::Zero(), n = Vector3::Zero();
    float total = 0;
    if (IsSkinned()) {
      const float w[4] = {boneWeights[i].x, boneWeights[i].y, boneWeights[i].z, boneWeights[i].w};
      for (int k = 0; k < 4; ++k) {
        std::uint16_t b = i < boneIndices.size() ? boneIndices[i][static_cast<std::size_t>(k)] : 0;
        // A skipped bone adds nothing to total either, and the division below makes up for it:
        // weights 0.5 and 0.25 with a third bone out of range give total 0.75, so p is divided by
        // 0.75.
        if (w[k] == 0 || b >= skin.size()) continue;
        p += skin[b].MultiplyPoint3x4(positions[i]) * w[k];
        if (hasNormals) n += skin[b].MultiplyVector(normals[i]) * w[k];
        total += w[k];
      }
    }
    if (total <= 0) {  // no bone holds it: it stays where the mesh put it
      p = positions[i];
      if (hasNormals) n = normals[i];
    } else if (total != 1) {
      // Normals need no such division, since they are normalised below.
      p = p / total;
    }
    out.positions[i] = p;
    if (hasNormals) out.normals[i] = n.Normalized();
  }
  out.MarkChanged();
}

// Sums the face normals at each corner and normalises at the end, so faces are smoothed together
// only where they share an index.
void Mesh::RecalculateNormals() {
  normals.assign(positions.size(), Vector3::Zero());
  // Comparing i + 2 leaves out an incomplete last triangle (7 indices give two) and can't wrap
  // around on an empty list, as size() - 2 would.
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
    // The unnormalised cross product weights each face by its area.
    Vector3 n = Vector3::Cross(positions[b] - positions[a], positions[c] - positions[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (Vector3& n : normals) n = n.Normalized();
  MarkChanged();
}

Vector3 Mesh::BoundsMin() const {
  if (positions.empty()) return Vector3::Zero();
  Vector3 m{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  for (const Vector3& p : positions) m = {std::min(m.x, p.x), std::min(m.y, p.y), std::min(m.z, p.z)};
  return m;
}

Vector3 Mesh::BoundsMax() const {
  if (positions.empty()) return Vector3::Zero();
  // Not min(), which for floats is the smallest positive value and would be wrong for a mesh lying
  // wholly below zero.
  Vector3 m{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
            std::numeric_limits<float>::lowest()};
  for (const Vector3& p : positions) m = {std::max(m.x, p.x), std::max(m.y, p.y), std::max(m.z, p.z)};
  return m;
}

// Starts at 1, so the 0 that a new mesh's caches begin with matches no version and the first query
// computes. Relaxed order is enough, as only the number's uniqueness matters.
std::uint64_t Mesh::NextVersion() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

const Bounds& Mesh::LocalBounds() const {
  if (_boundsVersion != _version) {
    _bounds = {BoundsMin(), BoundsMax()};
    _boundsVersion = _version;
  }
  return _bounds;
}

// std::hash promises equal results only within one run of the program, so the value isn't fit for
// saving.
std::uint64_t Mesh::ContentHash() const {
  if (_hashVersion != _version) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](const auto& v) {
      std::string_view bytes(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(v[0]));
      // Every array with its length, so that moving a boundary changes the sum.
      h ^= std::hash<std::string_view>{}(bytes) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
      h ^= v.size() + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    };
    // The order of these calls is part of the result. The name is left out, so equal shapes under
    // different names still match.
    mix(positions);
    mix(normals);
    mix(colors);
    mix(uvs);
    mix(indices);
    mix(boneIndices);
    mix(boneWeights);
    mix(bindPoses);
    _hash = h;
    _hashVersion = _version;
  }
  return _hash;
}

namespace {

void AddQuad(Mesh& m, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 n) {
  // Taken before the corners are added: the cube's second face gets base 4 and the indices 4, 5,
  // 6, 4, 6, 7.
  auto base = static_cast<std::uint32_t>(m.positions.size());
  m.positions.insert(m.positions.end(), {a, b, c, d});
  m.normals.insert(m.normals.end(), {n, n, n, n});
  m.uvs.insert(m.uvs.end(), {Vector2{0, 0}, Vector2{0, 1}, Vector2{1, 1}, Vector2{1, 0}});
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

}  // namespace

std::shared_ptr<Mesh> Mesh::Cube() {
  auto m = std::make_shared<Mesh>();
  m->SetName("Cube");
  const float h = 0.5f;
  // One quad per face, so each face keeps its own normal (flat shading).
  AddQuad(*m, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}, {0, 0, -1});
  AddQuad(*m, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h}, {0, 0, 1});
  AddQuad(*m, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h}, {-1, 0, 0});
  AddQuad(*m, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {1, 0, 0});
  AddQuad(*m, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}, {0, 1, 0});
  AddQuad(*m, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {0, -1, 0});
  return m;
}

std::shared_ptr<Mesh> Mesh::Sphere(int longitude, int latitude) {
  // The clamps also keep the divisions below away from zero.
  longitude = std::max(longitude, 3);
  latitude = std::max(latitude, 2);
  auto m = std::make_shared<Mesh>();
  m->SetName("Sphere");
  const float r = 0.5f;
  for (int lat = 0; lat <= latitude; ++lat) {
    float v = static_cast<float>(lat) / latitude;
    float theta = v * Mathf::PI;  // from the bottom pole to the top
    // Sine and cosine of one angle, so n has unit length and serves as both the normal and the
    // direction of the vertex.
    float y = -std::cos(theta), ring = std::sin(theta);
    // The last column repeats the first one's position so that u can reach 1 at the seam: 24 by 16
    // gives 25 * 17 = 425 vertices.
    for (int lon = 0; lon <= longitude; ++lon) {
      float u = static_cast<float>(lon) / longitude;
      float phi = u * 2 * Mathf::PI;
      Vector3 n{ring * std::cos(phi), y, ring * std::sin(phi)};
      m->positions.push_back(n * r);
      m->normals.push_back(n);
      m->uvs.push_back({u, v});
    }
  }
  auto row = static_cast<std::uint32_t>(longitude + 1);
  for (int lat = 0; lat < latitude; ++lat)
    for (int lon = 0; lon < longitude; ++lon) {
      // b lies one row above a: with row 25, lat 1 and lon 2 give a = 27 and b = 52.
      std::uint32_t a = lat * row + lon, b = a + row;
      m->indices.insert(m->indices.end(), {a, b, b + 1, a, b + 1, a + 1});
    }
  return m;
}

std::shared_ptr<Mesh> Mesh::Cylinder(int segments) {
  segments = std::max(segments, 3);
  auto m = std::make_shared<Mesh>();
  m->SetName("Cylinder");
  // h is half the height, as the side runs from -h to h.
  const float r = 0.5f, h = 1.0f;
  for (int i = 0; i <= segments; ++i) {
    float u = static_cast<float>(i) / segments;
    float phi = u * 2 * Mathf::PI;
    Vector3 n{std::cos(phi), 0, std::sin(phi)};
    m->positions.insert(m->positions.end(), {Vector3{n.x * r, -h, n.z * r}, Vector3{n.x * r, h, n.z * r}});
    m->normals.insert(m->normals.end(), {n, n});
    m->uvs.insert(m->uvs.end(), {Vector2{u, 0}, Vector2{u, 1}});
  }
  for (int i = 0; i < segments; ++i) {
    // Each step around the side added a bottom and a top vertex, so bottoms have even indices and
    // tops odd ones.
    auto a = static_cast<std::uint32_t>(i * 2);
    m->indices.insert(m->indices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
  }
  // The caps get their own rim vertices, because their normals point along y while the side's
  // point outwards.
  for (float side : {-1.0f, 1.0f}) {
    auto centre = static_cast<std::uint32_t>(m->positions.size());
    Vector3 n{0, side, 0};
    m->positions.push_back({0, side * h, 0});
    m->normals.push_back(n);
    m->uvs.push_back({0.5f, 0.5f});
    for (int i = 0; i <= segments; ++i) {
      float phi = static_cast<float>(i) / segments * 2 * Mathf::PI;
      m->positions.push_back({std::cos(phi) * r, side * h, std::sin(phi) * r});
      m->normals.push_back(n);
      m->uvs.push_back({0.5f + std::cos(phi) * 0.5f, 0.5f + std::sin(phi) * 0.5f});
    }
    for (int i = 0; i < segments; ++i) {
      auto a = static_cast<std::uint32_t>(centre + 1 + i);
      // Clockwise seen from outside, which flips with the cap's side.
      if (side > 0)
        m->indices.insert(m->indices.end(), {centre, a + 1, a});
      else
        m->indices.insert(m->indices.end(), {centre, a, a + 1});
    }
  }
  return m;
}

std::shared_ptr<Mesh> Mesh::Plane(int subdivisions) {
  subdivisions = std::max(subdivisions, 1);
  auto m = std::make_shared<Mesh>();
  m->SetName("Plane");
  const float size = 10.0f;
  for (int z = 0; z <= subdivisions; ++z)
    for (int x = 0; x <= subdivisions; ++x) {
      float u = static_cast<float>(x) / subdivisions, v = static_cast<float>(z) / subdivisions;
      // Centres the grid on the origin: 10 subdivisions put 11 vertices on a side, from -5 to 5
      // and one unit apart.
      m->positions.push_back({(u - 0.5f) * size, 0, (v - 0.5f) * size});
      m->normals.push_back(Vector3::Up());
      m->uvs.push_back({u, v});
    }
  auto row = static_cast<std::uint32_t>(subdivisions + 1);
  for (int z = 0; z < subdivisions; ++z)
    for (int x = 0; x < subdivisions; ++x) {
      std::uint32_t a = z * row + x, b = a + row;
      m->indices.insert(m->indices.end(), {a, b, b + 1, a, b + 1, a + 1});
    }
  return m;
}

std::shared_ptr<Mesh> Mesh::Quad() {
  auto m = std::make_shared<Mesh>();
  m->SetName("Quad");
  AddQuad(*m, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0, -1});
  return m;
}

std::shared_ptr<Mesh> Mesh::CreatePrimitive(Primitive kind) {
  switch (kind) {
    case Primitive::Cube: return Cube();
    case Primitive::Sphere: return Sphere();
    case Primitive::Cylinder: return Cylinder();
    case Primitive::Plane: return Plane();
    case Primitive::Quad: return Quad();
  }
  // Reached only by a value outside the enumerators.
  return Cube();
}

// Creates each primitive on first request and keeps it from then on, so an edit to the returned
// mesh shows wherever it is used.
std::shared_ptr<Mesh> Mesh::Shared(const std::string& name) {
  static const std::map<std::string, Primitive> kinds = {{"Cube", Primitive::Cube},
                                                         {"Sphere", Primitive::Sphere},
                                                         {"Cylinder", Primitive::Cylinder},
                                                         {"Plane", Primitive::Plane},
                                                         {"Quad", Primitive::Quad}};
  static std::map<std::string, std::shared_ptr<Mesh>> shared;
  auto kind = kinds.find(name);
  // Checked before shared[name], which would otherwise add an empty slot for each unknown name.
  if (kind == kinds.end()) return nullptr;
  auto& slot = shared[name];
  if (!slot) slot = CreatePrimitive(kind->second);
  return slot;
}

}  // namespace engine
