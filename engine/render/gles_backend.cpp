#include "engine/render/gles_backend.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/debug.h"

namespace engine {

namespace {

// Meshes and billboards share one vertex layout and one surface program.
struct Vertex {
  float pos[3];
  float normal[3];
  float color[4];
  float uv[2];
};

struct UiVertex {
  float pos[2];
  float uv[2];
  float color[4];
};

const char* kSurfaceVs = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
uniform mat4 u_model;
uniform mat4 u_viewProjection;
uniform mat3 u_normalMatrix;
out vec3 v_world;
out vec3 v_normal;
out vec4 v_color;
out vec2 v_uv;
void main() {
  vec4 world = u_model * vec4(a_position, 1.0);
  v_world = world.xyz;
  v_normal = u_normalMatrix * a_normal;
  v_color = a_color;
  v_uv = a_uv;
  gl_Position = u_viewProjection * world;
}
)";

const char* kSurfaceFs = R"(#version 300 es
precision highp float;
in vec3 v_world;
in vec3 v_normal;
in vec4 v_color;
in vec2 v_uv;
uniform vec4 u_color;
uniform sampler2D u_texture;
uniform bool u_lit;
uniform vec3 u_lightDirection;
uniform vec3 u_lightColor;
uniform vec3 u_ambient;
uniform vec3 u_cameraPosition;
uniform int u_fogMode;  // 0 off, 1 linear, 2 exponential, 3 exponential squared
uniform vec3 u_fogColor;
uniform vec3 u_fogParams;  // start, end, density
uniform float u_alphaCutoff;
out vec4 o_color;
void main() {
  vec4 c = u_color * v_color * texture(u_texture, v_uv);
  if (c.a < u_alphaCutoff) discard;
  if (u_lit) {
    vec3 n = normalize(v_normal);
    float diffuse = max(dot(n, -u_lightDirection), 0.0);
    c.rgb *= u_ambient + u_lightColor * diffuse;
  }
  if (u_fogMode != 0) {
    float d = length(v_world - u_cameraPosition);
    float f;
    if (u_fogMode == 1) f = (u_fogParams.y - d) / max(u_fogParams.y - u_fogParams.x, 1e-4);
    else if (u_fogMode == 2) f = exp(-u_fogParams.z * d);
    else f = exp(-(u_fogParams.z * d) * (u_fogParams.z * d));
    c.rgb = mix(u_fogColor, c.rgb, clamp(f, 0.0, 1.0));
  }
  o_color = c;
}
)";

// The surface program's vertex stage with up to kMaxGpuBones bones per mesh;
// meshes with more are posed on the CPU. 32 bones keep the uniforms within
// what every GLES 3 phone offers (128 of its 256 vectors).
constexpr int kMaxGpuBones = 32;
const char* kSkinnedVs = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec4 a_joints;
layout(location = 5) in vec4 a_weights;
uniform mat4 u_viewProjection;
uniform mat4 u_bones[32];
out vec3 v_world;
out vec3 v_normal;
out vec4 v_color;
out vec2 v_uv;
void main() {
  mat4 skin = a_weights.x * u_bones[int(a_joints.x)] + a_weights.y * u_bones[int(a_joints.y)] +
              a_weights.z * u_bones[int(a_joints.z)] + a_weights.w * u_bones[int(a_joints.w)];
  vec4 world = skin * vec4(a_position, 1.0);
  v_world = world.xyz;
  v_normal = mat3(skin) * a_normal;
  v_color = a_color;
  v_uv = a_uv;
  gl_Position = u_viewProjection * world;
}
)";

const char* kSkyVs = R"(#version 300 es
out vec2 v_ndc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  v_ndc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFs = R"(#version 300 es
precision highp float;
in vec2 v_ndc;
uniform mat4 u_inverseViewProjection;
uniform vec3 u_cameraPosition;
uniform vec4 u_top;
uniform vec4 u_horizon;
uniform vec4 u_bottom;
uniform float u_exponent;
out vec4 o_color;
void main() {
  vec4 far = u_inverseViewProjection * vec4(v_ndc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - u_cameraPosition);
  float y = dir.y;
  float t = pow(abs(y), max(u_exponent, 1e-3));
  o_color = y >= 0.0 ? mix(u_horizon, u_top, t) : mix(u_horizon, u_bottom, t);
  o_color.a = 1.0;
}
)";

const char* kUiVs = R"(#version 300 es
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kUiFs = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 o_color;
void main() { o_color = v_color * texture(u_texture, v_uv); }
)";

unsigned Compile(GLenum type, const std::string& name, const char* source, std::string& error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    std::string log(static_cast<std::size_t>(std::max(len, 1)), '\0');
    glGetShaderInfoLog(s, len, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    error = "Shader \"" + name + "\" failed to compile (" + (type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
            " stage): " + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

struct Program {
  GLuint id = 0;
  GLint Loc(const char* name) const { return glGetUniformLocation(id, name); }
};

// Uniform locations of a surface program (plain or skinned), looked up once.
struct SurfaceUniforms {
  GLint model = -1, viewProjection = -1, normal = -1, color = -1, texture = -1, lit = -1, lightDir = -1,
        lightColor = -1, ambient = -1, camera = -1, fogMode = -1, fogColor = -1, fogParams = -1, alphaCutoff = -1,
        bones = -1;
  void Find(const Program& p) {
    model = p.Loc("u_model");
    viewProjection = p.Loc("u_viewProjection");
    normal = p.Loc("u_normalMatrix");
    color = p.Loc("u_color");
    texture = p.Loc("u_texture");
    lit = p.Loc("u_lit");
    lightDir = p.Loc("u_lightDirection");
    lightColor = p.Loc("u_lightColor");
    ambient = p.Loc("u_ambient");
    camera = p.Loc("u_cameraPosition");
    fogMode = p.Loc("u_fogMode");
    fogColor = p.Loc("u_fogColor");
    fogParams = p.Loc("u_fogParams");
    alphaCutoff = p.Loc("u_alphaCutoff");
    bones = p.Loc("u_bones");
  }
};

struct SkinnedVertex {
  float pos[3];
  float normal[3];
  float color[4];
  float uv[2];
  float joints[4];
  float weights[4];
};

struct GpuMesh {
  std::weak_ptr<Mesh> owner;
  std::uint64_t version = 0;
  GLuint vao = 0, vbo = 0, ebo = 0;
  GLsizei count = 0;
};

struct GpuTexture {
  std::weak_ptr<Texture> owner;
  std::uint64_t version = 0;
  GLuint id = 0;
};

void MatrixUniform(GLint loc, const Matrix4x4& m) { glUniformMatrix4fv(loc, 1, GL_FALSE, m.m); }
void ColorUniform(GLint loc, Color c) { glUniform4f(loc, c.r, c.g, c.b, c.a); }

}  // namespace

struct GlesBackend::Impl {
  bool ready = false;
  Program surface, skinned, sky, ui;
  SurfaceUniforms su, ku;  // of the surface and the skinned program
  GLuint dynamicVao = 0, dynamicVbo = 0, dynamicEbo = 0;
  GLuint uiVao = 0, uiVbo = 0, uiEbo = 0;
  GLsizei uiQuadCapacity = 0, dynamicQuadCapacity = 0;
  GLuint skyVao = 0;
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  std::unordered_map<const Mesh*, GpuMesh> skinnedMeshes;
  std::vector<SkinnedVertex> skinnedScratch;
  std::unordered_map<const Texture*, GpuTexture> textures;
  ViewState view;
  LightingState lighting;
  int width = 0, height = 0;
  std::vector<Vertex> scratch;
  std::vector<UiVertex> uiScratch;

  GLuint TextureFor(const std::shared_ptr<Texture>& tex) {
    const std::shared_ptr<Texture>& t = tex ? tex : Texture::White();
    GpuTexture& g = textures[t.get()];
    // A texture freed and another allocated at the same address: the weak
    // handle tells them apart.
    bool stale = g.owner.lock() != t;
    if (g.id == 0) glGenTextures(1, &g.id);
    if (stale || g.version != t->Version()) {
      g.owner = t;
      g.version = t->Version();
      glBindTexture(GL_TEXTURE_2D, g.id);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      if (t->GetFormat() == Texture::Format::Alpha8) {
#ifdef __EMSCRIPTEN__
        // WebGL 2 has no texture swizzle: the coverage goes up as white with
        // the coverage in alpha.
        std::vector<std::uint8_t> rgba(t->Pixels().size() * 4, 255);
        for (std::size_t i = 0; i < t->Pixels().size(); ++i) rgba[i * 4 + 3] = t->Pixels()[i];
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->Width(), t->Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
#else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, t->Width(), t->Height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                     t->Pixels().data());
        // Coverage textures (glyphs) read as white with the coverage in alpha.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
#endif
      } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->Width(), t->Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t->Pixels().data());
      }
      GLint filter = t->Filtered() ? GL_LINEAR : GL_NEAREST;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    return g.id;
  }

  GpuMesh& MeshFor(const std::shared_ptr<Mesh>& mesh) {
    return Upload(meshes, mesh, scratch, SetSurfaceLayout, [](const Mesh& m, std::size_t i, Vertex& v) {
      Vector3 p = m.positions[i], n = m.normals[i];
      Color c = i < m.colors.size() ? m.colors[i] : Color::White();
      Vector2 uv = i < m.uvs.size() ? m.uvs[i] : Vector2{};
      v = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {c.r, c.g, c.b, c.a}, {uv.x, uv.y}};
    });
  }

  GpuMesh& SkinnedMeshFor(const std::shared_ptr<Mesh>& mesh) {
    auto layout = [] {
      auto stride = static_cast<GLsizei>(sizeof(SkinnedVertex));
      auto attrib = [&](GLuint at, GLint n, std::size_t offset) {
        glEnableVertexAttribArray(at);
        glVertexAttribPointer(at, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
      };
      attrib(0, 3, offsetof(SkinnedVertex, pos));
      attrib(1, 3, offsetof(SkinnedVertex, normal));
      attrib(2, 4, offsetof(SkinnedVertex, color));
      attrib(3, 2, offsetof(SkinnedVertex, uv));
      attrib(4, 4, offsetof(SkinnedVertex, joints));
      attrib(5, 4, offsetof(SkinnedVertex, weights));
    };
    return Upload(skinnedMeshes, mesh, skinnedScratch, layout, [](const Mesh& m, std::size_t i, SkinnedVertex& v) {
      Vector3 p = m.positions[i], n = m.normals[i];
      Color c = i < m.colors.size() ? m.colors[i] : Color::White();
      Vector2 uv = i < m.uvs.size() ? m.uvs[i] : Vector2{};
      std::array<std::uint16_t, 4> j = i < m.boneIndices.size() ? m.boneIndices[i] : std::array<std::uint16_t, 4>{};
      Vector4 w = m.boneWeights[i];
      // A bone beyond the bind poses would read a uniform that holds nothing.
      float jw[4] = {w.x, w.y, w.z, w.w};
      for (int k = 0; k < 4; ++k)
        if (j[static_cast<std::size_t>(k)] >= m.bindPoses.size()) j[static_cast<std::size_t>(k)] = 0, jw[k] = 0;
      v = {{p.x, p.y, p.z},
           {n.x, n.y, n.z},
           {c.r, c.g, c.b, c.a},
           {uv.x, uv.y},
           {static_cast<float>(j[0]), static_cast<float>(j[1]), static_cast<float>(j[2]), static_cast<float>(j[3])},
           {jw[0], jw[1], jw[2], jw[3]}};
    });
  }

  // The mesh's buffers, made on first use with `layout` setting the vertex
  // attributes, and filled again whenever the mesh changed (`fill` writes
  // vertex i).
  template <class V, class Layout, class Fill>
  static GpuMesh& Upload(std::unordered_map<const Mesh*, GpuMesh>& table, const std::shared_ptr<Mesh>& mesh,
                         std::vector<V>& vertices, Layout layout, Fill fill) {
    GpuMesh& g = table[mesh.get()];
    bool stale = g.owner.lock() != mesh;
    if (g.vao == 0) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ebo);
      glBindVertexArray(g.vao);
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
      layout();
    }
    if (stale || g.version != mesh->Version()) {
      g.owner = mesh;
      Mesh& m = *mesh;
      if (m.normals.size() != m.positions.size()) m.RecalculateNormals();
      g.version = m.Version();
      vertices.resize(m.positions.size());
      for (std::size_t i = 0; i < m.positions.size(); ++i) fill(m, i, vertices[i]);
      std::vector<std::uint32_t> idx;
      idx.reserve(m.indices.size());
      // An out-of-range index would read past the buffer on some drivers.
      for (std::uint32_t i : m.indices) idx.push_back(i < m.positions.size() ? i : 0);
      glBindVertexArray(g.vao);
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(V)), vertices.data(),
                   GL_STATIC_DRAW);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(),
                   GL_STATIC_DRAW);
      g.count = static_cast<GLsizei>(idx.size());
    }
    return g;
  }

  static void SetSurfaceLayout() {
    auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
  }

  // Index buffer of quads (0 1 2, 0 2 3, ...), bound to the VAO that is bound.
  static void EnsureQuadIndices(GLuint ebo, GLsizei& capacity, GLsizei quads) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    if (quads <= capacity) return;
    GLsizei cap = std::max<GLsizei>(quads, 256);
    std::vector<std::uint32_t> idx;
    idx.reserve(static_cast<std::size_t>(cap) * 6);
    for (GLsizei q = 0; q < cap; ++q) {
      auto b = static_cast<std::uint32_t>(q * 4);
      idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    capacity = cap;
  }

  void UseSurface(const Material& m, const Matrix4x4& model, bool skinnedMesh = false) {
    const SurfaceUniforms& u = skinnedMesh ? ku : su;
    glUseProgram(skinnedMesh ? skinned.id : surface.id);
    if (!skinnedMesh) {
      MatrixUniform(u.model, model);
      Matrix4x4 n = model.Inverse().Transposed();
      float n3[9] = {n.At(0, 0), n.At(1, 0), n.At(2, 0), n.At(0, 1), n.At(1, 1),
                     n.At(2, 1), n.At(0, 2), n.At(1, 2), n.At(2, 2)};
      glUniformMatrix3fv(u.normal, 1, GL_FALSE, n3);
    }
    // A mirrored object (one negative scale) turns its winding inside out.
    float det = model.At(0, 0) * (model.At(1, 1) * model.At(2, 2) - model.At(1, 2) * model.At(2, 1)) -
                model.At(0, 1) * (model.At(1, 0) * model.At(2, 2) - model.At(1, 2) * model.At(2, 0)) +
                model.At(0, 2) * (model.At(1, 0) * model.At(2, 1) - model.At(1, 1) * model.At(2, 0));
    glFrontFace(det < 0 ? GL_CCW : GL_CW);
    if (m.DoubleSided()) glDisable(GL_CULL_FACE);
    else glEnable(GL_CULL_FACE);
    ColorUniform(u.color, m.GetColor());
    bool lit = m.GetKind() == Material::Kind::Lit;
    glUniform1i(u.lit, lit ? 1 : 0);
    Color lc = lighting.hasLight ? lighting.color * lighting.intensity : Color::Black();
    glUniform3f(u.lightColor, lc.r, lc.g, lc.b);
    glUniform1i(u.fogMode, (lighting.fog && m.Fogged()) ? static_cast<int>(lighting.fogMode) + 1 : 0);
    glUniform1f(u.alphaCutoff, m.AlphaCutoff());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, TextureFor(m.MainTexture()));
    glUniform1i(u.texture, 0);
    if (m.IsTransparent()) {
      glEnable(GL_BLEND);
      glDepthMask(GL_FALSE);
    } else {
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
    }
  }

  void SweepCaches() {
    for (auto* cache : {&meshes, &skinnedMeshes}) {
      for (auto it = cache->begin(); it != cache->end();) {
        if (it->second.owner.expired()) {
          glDeleteVertexArrays(1, &it->second.vao);
          glDeleteBuffers(1, &it->second.vbo);
          glDeleteBuffers(1, &it->second.ebo);
          it = cache->erase(it);
        } else {
          ++it;
        }
      }
    }
    for (auto it = textures.begin(); it != textures.end();) {
      if (it->second.owner.expired()) {
        glDeleteTextures(1, &it->second.id);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
  }
};

GlesBackend::GlesBackend() : _impl(std::make_unique<Impl>()) {}

GlesBackend::~GlesBackend() = default;  // GL objects go with the context

unsigned GlesBackend::BuildProgram(const std::string& name, const char* vs, const char* fs, std::string& error) {
  GLuint v = Compile(GL_VERTEX_SHADER, name, vs, error);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, name, fs, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
    std::string log(static_cast<std::size_t>(std::max(len, 1)), '\0');
    glGetProgramInfoLog(p, len, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    error = "Shader \"" + name + "\" failed to link: " + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

bool GlesBackend::Initialize(std::string& error) {
  Impl& s = *_impl;
  if (s.ready) return true;
  const GLubyte* version = glGetString(GL_VERSION);
  if (!version) {
    error = "No OpenGL ES context is current: the renderer cannot start";
    return false;
  }
  s.surface.id = BuildProgram("surface", kSurfaceVs, kSurfaceFs, error);
  if (!s.surface.id) return false;
  s.skinned.id = BuildProgram("skinned surface", kSkinnedVs, kSurfaceFs, error);
  if (!s.skinned.id) return false;
  s.sky.id = BuildProgram("sky", kSkyVs, kSkyFs, error);
  if (!s.sky.id) return false;
  s.ui.id = BuildProgram("ui", kUiVs, kUiFs, error);
  if (!s.ui.id) return false;

  s.su.Find(s.surface);
  s.ku.Find(s.skinned);

  glGenVertexArrays(1, &s.dynamicVao);
  glGenBuffers(1, &s.dynamicVbo);
  glGenBuffers(1, &s.dynamicEbo);
  glBindVertexArray(s.dynamicVao);
  glBindBuffer(GL_ARRAY_BUFFER, s.dynamicVbo);
  Impl::SetSurfaceLayout();

  glGenVertexArrays(1, &s.uiVao);
  glGenBuffers(1, &s.uiVbo);
  glGenBuffers(1, &s.uiEbo);
  glBindVertexArray(s.uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, s.uiVbo);
  auto stride = static_cast<GLsizei>(sizeof(UiVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, color)));
  Impl::EnsureQuadIndices(s.uiEbo, s.uiQuadCapacity, 256);
  glBindVertexArray(s.dynamicVao);
  Impl::EnsureQuadIndices(s.dynamicEbo, s.dynamicQuadCapacity, 256);
  glGenVertexArrays(1, &s.skyVao);
  glBindVertexArray(0);

  GLenum err = glGetError();
  if (err != GL_NO_ERROR) {
    error = "The renderer's GL setup failed (GL error " + std::to_string(err) + ")";
    return false;
  }
  s.ready = true;
  return true;
}

void GlesBackend::BeginFrame(int width, int height) {
  Impl& s = *_impl;
  s.width = width;
  s.height = height;
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  // Primitives are wound clockwise seen from outside (left-handed space).
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_BLEND);
}

void GlesBackend::Clear(bool color, bool depth, Color c) {
  GLbitfield bits = 0;
  if (color) {
    glClearColor(c.r, c.g, c.b, 1.0f);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (depth) {
    glDepthMask(GL_TRUE);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (bits) glClear(bits);
}

void GlesBackend::SetView(const ViewState& view, const LightingState& lighting) {
  Impl& s = *_impl;
  s.view = view;
  s.lighting = lighting;
  if (!s.ready) return;
  for (auto [program, u] : {std::pair{&s.surface, &s.su}, std::pair{&s.skinned, &s.ku}}) {
    glUseProgram(program->id);
    MatrixUniform(u->viewProjection, view.viewProjection);
    Vector3 d = lighting.direction.Normalized();
    glUniform3f(u->lightDir, d.x, d.y, d.z);
    glUniform3f(u->ambient, lighting.ambient.r, lighting.ambient.g, lighting.ambient.b);
    glUniform3f(u->camera, view.cameraPosition.x, view.cameraPosition.y, view.cameraPosition.z);
    glUniform3f(u->fogColor, lighting.fogColor.r, lighting.fogColor.g, lighting.fogColor.b);
    glUniform3f(u->fogParams, lighting.fogStart, lighting.fogEnd, lighting.fogDensity);
  }
}

void GlesBackend::DrawSky(const Material& sky) {
  Impl& s = *_impl;
  if (!s.ready) return;
  glUseProgram(s.sky.id);
  MatrixUniform(s.sky.Loc("u_inverseViewProjection"), s.view.viewProjection.Inverse());
  glUniform3f(s.sky.Loc("u_cameraPosition"), s.view.cameraPosition.x, s.view.cameraPosition.y,
              s.view.cameraPosition.z);
  ColorUniform(s.sky.Loc("u_top"), sky.SkyTop());
  ColorUniform(s.sky.Loc("u_horizon"), sky.SkyHorizon());
  ColorUniform(s.sky.Loc("u_bottom"), sky.SkyBottom());
  glUniform1f(s.sky.Loc("u_exponent"), sky.SkyExponent());
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glBindVertexArray(s.skyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glEnable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
}

void GlesBackend::DrawMesh(const std::shared_ptr<Mesh>& mesh, const Material& material, const Matrix4x4& model) {
  Impl& s = *_impl;
  if (!s.ready || !mesh) return;
  GpuMesh& g = s.MeshFor(mesh);
  if (g.count == 0) return;
  s.UseSurface(material, model);
  glBindVertexArray(g.vao);
  glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
  glDepthMask(GL_TRUE);
  glFrontFace(GL_CW);
  glEnable(GL_CULL_FACE);
}

void GlesBackend::DrawSkinnedMesh(const std::shared_ptr<Mesh>& mesh, const Material& material,
                                  const std::vector<Matrix4x4>& skin) {
  Impl& s = *_impl;
  if (!s.ready || !mesh) return;
  if (!mesh->IsSkinned() || skin.size() > static_cast<std::size_t>(kMaxGpuBones) || skin.empty()) {
    RenderBackend::DrawSkinnedMesh(mesh, material, skin);
    return;
  }
  GpuMesh& g = s.SkinnedMeshFor(mesh);
  if (g.count == 0) return;
  s.UseSurface(material, Matrix4x4::Identity(), true);
  glUniformMatrix4fv(s.ku.bones, static_cast<GLsizei>(skin.size()), GL_FALSE, skin[0].m);
  glBindVertexArray(g.vao);
  glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
  glDepthMask(GL_TRUE);
  glFrontFace(GL_CW);
  glEnable(GL_CULL_FACE);
}

void GlesBackend::DrawBillboards(const std::vector<BillboardVertex>& quads, const Material* material) {
  Impl& s = *_impl;
  if (!s.ready || quads.size() < 4) return;
  static const Material kDefault = [] {
    Material m(Material::Kind::Unlit);
    m.SetTransparent(true);
    return m;
  }();
  const Material& m = material ? *material : kDefault;
  s.scratch.resize(quads.size());
  for (std::size_t i = 0; i < quads.size(); ++i) {
    const BillboardVertex& b = quads[i];
    s.scratch[i] = {{b.position.x, b.position.y, b.position.z}, {0, 0, -1}, {b.color.r, b.color.g, b.color.b, b.color.a},
                    {b.uv.x, b.uv.y}};
  }
  s.UseSurface(m, Matrix4x4::Identity());
  // Particles fade by their colour's alpha: always blended, never writing depth.
  glUniform1i(s.su.lit, 0);
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(s.dynamicVao);
  glBindBuffer(GL_ARRAY_BUFFER, s.dynamicVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.scratch.size() * sizeof(Vertex)), s.scratch.data(),
               GL_STREAM_DRAW);
  auto count = static_cast<GLsizei>(quads.size() / 4);
  Impl::EnsureQuadIndices(s.dynamicEbo, s.dynamicQuadCapacity, count);
  glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_INT, nullptr);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
}

void GlesBackend::DrawUi(const std::vector<UiQuad>& quads) {
  Impl& s = *_impl;
  if (!s.ready || quads.empty()) return;
  glUseProgram(s.ui.id);
  glUniform2f(s.ui.Loc("u_screen"), static_cast<float>(std::max(s.width, 1)), static_cast<float>(std::max(s.height, 1)));
  glUniform1i(s.ui.Loc("u_texture"), 0);
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBindVertexArray(s.uiVao);
  Impl::EnsureQuadIndices(s.uiEbo, s.uiQuadCapacity, static_cast<GLsizei>(quads.size()));

  s.uiScratch.resize(quads.size() * 4);
  for (std::size_t i = 0; i < quads.size(); ++i) {
    const UiQuad& q = quads[i];
    for (int k = 0; k < 4; ++k)
      s.uiScratch[i * 4 + k] = {{q.position[k].x, q.position[k].y}, {q.uv[k].x, q.uv[k].y},
                                {q.color.r, q.color.g, q.color.b, q.color.a}};
  }
  glBindBuffer(GL_ARRAY_BUFFER, s.uiVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.uiScratch.size() * sizeof(UiVertex)), s.uiScratch.data(),
               GL_STREAM_DRAW);

  auto sameClip = [](const std::optional<ClipRect>& a, const std::optional<ClipRect>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->xMin == b->xMin && a->yMin == b->yMin && a->xMax == b->xMax && a->yMax == b->yMax);
  };
  // Consecutive quads with the same texture and clip go in one draw call; the
  // order of the list is kept, so later quads still cover earlier ones.
  std::size_t start = 0;
  while (start < quads.size()) {
    std::size_t end = start + 1;
    const Texture* tex = quads[start].texture.get();
    while (end < quads.size() && quads[end].texture.get() == tex && sameClip(quads[end].clip, quads[start].clip)) ++end;
    glBindTexture(GL_TEXTURE_2D, s.TextureFor(quads[start].texture));
    if (const auto& clip = quads[start].clip) {
      glEnable(GL_SCISSOR_TEST);
      int x0 = static_cast<int>(std::floor(clip->xMin)), y0 = static_cast<int>(std::floor(clip->yMin));
      int x1 = static_cast<int>(std::ceil(clip->xMax)), y1 = static_cast<int>(std::ceil(clip->yMax));
      glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>((end - start) * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(start * 6 * sizeof(std::uint32_t)));
    start = end;
  }
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void GlesBackend::EndFrame() {
  Impl& s = *_impl;
  if (!s.ready) return;
  glBindVertexArray(0);
  s.SweepCaches();
}

}  // namespace engine
