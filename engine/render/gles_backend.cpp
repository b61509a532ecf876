/*
 * Draws a frame through OpenGL ES 3: lit or unlit meshes, bone-skinned meshes, billboards, a
 * gradient sky, UI quads and a captured picture of the scene. Initialize has to succeed first,
 * since until then the draw calls return at once. A frame then runs from BeginFrame through
 * SetView for a camera and the draws to EndFrame. The draws look up GPU copies of meshes and
 * textures in caches keyed by address, upload what changed, set state through a tracker that the
 * methods share, and stream per-object data through one uniform buffer. EndFrame drops the copies
 * whose owners are gone and publishes the frame's counters.
 */
#include "engine/render/gles_backend.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/debug.h"
#include "engine/render/gl_state.h"
#include "engine/render/ui_atlas.h"
#include "engine/render/ui_batcher.h"

namespace engine {

namespace {

// Meshes and billboards share one vertex layout and one surface program.
struct Vertex {
  // Tightly packed floats, 48 bytes a vertex. The order and sizes must agree with SetSurfaceLayout
  // and with attribute locations 0 to 3 of the surface shader.
  float pos[3];
  float normal[3];
  float color[4];
  float uv[2];
};

// Positions are in pixels with the origin at the bottom left, as kUiVs maps them. The attribute
// setup in Initialize reads this struct by offset, so a new field needs a matching change there
// and in the shader.
struct UiVertex {
  float pos[2];
  float uv[2];
  float color[4];
};

// What every surface program reads once per camera, from one uniform block
// shared by the programs (std140; FrameBlock below is its CPU side).
const char* kFrameBlock = R"(
layout(std140) uniform Frame {
  mat4 u_viewProjection;
  vec4 u_cameraPosition;
  vec4 u_lightDirection;  // the way the light travels, unit length
  vec4 u_lightColor;      // colour times intensity; black without a light
  vec4 u_ambient;
  vec4 u_fogColor;
  vec4 u_fogParams;  // start, end, density
  vec4 u_shading;    // toon amount, rim strength
};
)";

// Objects of one batch, one entry per instance (InstanceData below).
constexpr int kMaxInstances = 128;
// The varyings go in as few vec4 slots as they fit: a tiler keeps each input
// slot's plane equations for every triangle of the frame until it is drawn,
// so a slot for one float (the height) or one constant per object (the tint,
// folded into the colour) costs as much as a full one.
const char* kSurfaceVs = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
struct Instance {
  mat4 model;
  vec4 normal0, normal1, normal2;  // the columns of the normal matrix
  vec4 color;
};
layout(std140) uniform Instances { Instance u_instances[128]; };
out vec3 v_world;
out vec3 v_normal;
out vec4 v_color;  // the vertex's colour times the object's tint
out vec3 v_uvHeight;  // texture coordinates, then the height in local units
void main() {
  Instance o = u_instances[gl_InstanceID];
  vec4 world = o.model * vec4(a_position, 1.0);
  v_world = world.xyz;
  v_normal = mat3(o.normal0.xyz, o.normal1.xyz, o.normal2.xyz) * a_normal;
  v_color = o.color * a_color;
  v_uvHeight = vec3(a_uv, a_position.y);
  gl_Position = u_viewProjection * world;
}
)";

// Used with both the plain and the skinned vertex stage, so both must write the same varyings.
// Trench shade darkens by depth below local height zero: with u_trench (2, 0.5), a point at -1
// keeps 1 - 0.5 * 0.5 = 0.75 of its colour. The fog factor is the share of the surface's own
// colour that remains: linear fog from 10 to 50 gives (50 - 20) / 40 = 0.75 at distance 20. The
// max() in the linear branch prevents a division by zero when start and end coincide.
const char* kSurfaceFs = R"(
in vec3 v_world;
in vec3 v_normal;
in vec4 v_color;
in vec3 v_uvHeight;
uniform sampler2D u_texture;
uniform bool u_lit;
uniform int u_fogMode;  // 0 off, 1 linear, 2 exponential, 3 exponential squared
uniform float u_alphaCutoff;
uniform vec2 u_trench;  // depth of the darkest shade (local units), how dark
out vec4 o_color;
void main() {
  vec4 c = v_color * texture(u_texture, v_uvHeight.xy);
  if (c.a < u_alphaCutoff) discard;
  if (u_lit) {
    vec3 n = normalize(v_normal);
    float lambert = max(dot(n, -u_lightDirection.xyz), 0.0);
    // Two bands, lit and shade, with a soft edge between them: a shape
    // reads from its outline and one shadow side, as drawn by hand. The lit
    // band sits where a surface facing the sun at a slant is lit anyway, so
    // the ground keeps its colour.
    float banded = 0.3 + 0.5 * smoothstep(0.12, 0.22, lambert);
    float diffuse = mix(lambert, banded, u_shading.x);
    vec3 lit = u_ambient.rgb + u_lightColor.rgb * diffuse;
    // The rim: where an upright surface turns away from the eye. Floors get
    // none, so the meadow does not glow towards the horizon.
    vec3 toEye = normalize(u_cameraPosition.xyz - v_world);
    float edge = 1.0 - max(dot(n, toEye), 0.0);
    float upright = 1.0 - smoothstep(0.6, 0.9, n.y);
    lit += u_lightColor.rgb * (u_shading.y * upright * edge * edge * edge);
    c.rgb *= lit;
  }
  if (u_trench.x > 0.0) c.rgb *= 1.0 - u_trench.y * clamp(-v_uvHeight.z / u_trench.x, 0.0, 1.0);
  if (u_fogMode != 0) {
    float d = length(v_world - u_cameraPosition.xyz);
    float f;
    if (u_fogMode == 1) f = (u_fogParams.y - d) / max(u_fogParams.y - u_fogParams.x, 1e-4);
    else if (u_fogMode == 2) f = exp(-u_fogParams.z * d);
    else f = exp(-(u_fogParams.z * d) * (u_fogParams.z * d));
    c.rgb = mix(u_fogColor.rgb, c.rgb, clamp(f, 0.0, 1.0));
  }
  o_color = c;
}
)";

// The surface program's vertex stage with up to kMaxGpuBones bones per mesh;
// meshes with more are posed on the CPU. 32 bones keep the uniforms within
// what every GLES 3 phone offers (128 of its 256 vectors).
constexpr int kMaxGpuBones = 32;
// The bone matrices take a vertex straight to world space, so there is no model matrix here and no
// Instances block; the tint comes as the plain uniform u_color instead. The height handed on is a
// constant 0, which makes the trench shade of the shared fragment stage come out as no darkening.
// The array length of u_bones must stay equal to kMaxGpuBones.
const char* kSkinnedVs = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec4 a_joints;
layout(location = 5) in vec4 a_weights;
uniform mat4 u_bones[32];
uniform vec4 u_color;
out vec3 v_world;
out vec3 v_normal;
out vec4 v_color;  // the vertex's colour times the object's tint
out vec3 v_uvHeight;  // texture coordinates, then the height in local units
void main() {
  mat4 skin = a_weights.x * u_bones[int(a_joints.x)] + a_weights.y * u_bones[int(a_joints.y)] +
              a_weights.z * u_bones[int(a_joints.z)] + a_weights.w * u_bones[int(a_joints.w)];
  vec4 world = skin * vec4(a_position, 1.0);
  v_world = world.xyz;
  v_normal = mat3(skin) * a_normal;
  v_color = u_color * a_color;
  v_uvHeight = vec3(a_uv, 0.0);
  gl_Position = u_viewProjection * world;
}
)";

// The std140 blocks as the CPU writes them.
struct FrameBlock {
  // Member order must follow the Frame block in kFrameBlock. Each vector takes four floats even
  // where three are used, because std140 places vec4 members on 16-byte boundaries; the whole is
  // 64 + 7 * 16 = 176 bytes.
  float viewProjection[16];
  float cameraPosition[4], lightDirection[4], lightColor[4], ambient[4], fogColor[4], fogParams[4], shading[4];
};
// Member order must follow the Instance struct in kSurfaceVs. The normal matrix is three columns
// padded to vec4, hence 12 floats rather than 9.
struct InstanceData {
  float model[16];
  float normal[12];
  float color[4];
};
// std140 steps through the array by 64 + 48 + 16 = 128 bytes. If the CPU struct had another size,
// each instance after the first would be read from the wrong place.
static_assert(sizeof(InstanceData) == 128, "the Instances block's array stride");
// Binding points that join buffers to shader blocks: Initialize assigns the programs' blocks to
// these numbers, and the buffers are bound to the same ones.
constexpr GLuint kFrameBinding = 0, kInstancesBinding = 1;
// 128 instances of 128 bytes make 16384 bytes, which is exactly the uniform block size that OpenGL
// ES 3.0 guarantees. Raising kMaxInstances or growing InstanceData would go past that guarantee.
constexpr GLsizeiptr kInstancesBlockSize = kMaxInstances * static_cast<GLsizeiptr>(sizeof(InstanceData));

// One triangle with corners (-1,-1), (3,-1) and (-1,3) covers the whole screen, so no diagonal
// seam and no vertex buffer are needed. The corners come from gl_VertexID, and z = w = 1 puts the
// triangle on the far plane.
const char* kSkyVs = R"(#version 300 es
out vec2 v_ndc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  v_ndc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Each pixel is carried back through the inverse matrix to a point on the far plane, and the
// direction from the camera to it picks the colour by its height. At the horizon t is 0, straight
// up or down it is 1, and the exponent shapes the way between. The exponent is kept above zero
// because pow(0, 0) is undefined in GLSL.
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

// Pixel coordinates become clip coordinates: on a screen 800 wide, x = 0 gives -1, 400 gives 0 and
// 800 gives 1. The y axis is not flipped, so y grows upwards from the bottom edge, which is also
// how glScissor counts in DrawUi.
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

// The texture is multiplied by the vertex colour, so a plain coloured quad needs a white texel to
// sample.
const char* kUiFs = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 o_color;
void main() { o_color = v_color * texture(u_texture, v_uv); }
)";

// Returns the shader's name, or 0 with the stage and the driver's log in `error`. The failed
// shader is deleted here, so the caller has nothing to release on 0.
unsigned Compile(GLenum type, const std::string& name, const char* source, std::string& error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // A driver may report a log length of 0; one byte at least keeps a terminated string for the
    // strlen below, which also cuts off the terminator that the reported length includes.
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

// Where the counts of the frame go; the backend points it at its own.
GlCounters* g_counters = nullptr;
// Takes the counter as a pointer to member, so the free helpers and static methods here can count
// without access to a backend. Until Initialize or BeginFrame sets g_counters, calls do nothing.
void Count(int GlCounters::*field, int n = 1) {
  if (g_counters) g_counters->*field += n;
}

// Loc asks the driver on each call, so it belongs in setup code; the results are kept in
// SurfaceUniforms, SkyUniforms and uiScreen. A name that the linked program does not use gives -1,
// which the glUniform calls silently ignore.
struct Program {
  GLuint id = 0;
  GLint Loc(const char* name) const {
    Count(&GlCounters::uniformLookups);
    return glGetUniformLocation(id, name);
  }
};

// A surface program's per-material uniforms (plain or skinned): located once,
// and sent only when the value differs from what the program holds.
struct SurfaceUniforms {
  // color and bones stay -1 for the plain surface program, which has neither uniform.
  GLint texture = -1, lit = -1, fogMode = -1, alphaCutoff = -1, color = -1, bones = -1, trench = -1;
  // The last values sent. GL keeps uniforms with the program object, so they hold across frames
  // and program switches. The -1 start values make the first setter call send its value. Setting
  // one of these uniforms without its setter would leave the record out of step with the program.
  int litValue = -1, fogModeValue = -1;
  float cutoffValue = -1;
  float trenchValue[2] = {-1, -1};
  Color colorValue{-1, -1, -1, -1};
  void Find(const Program& p) {
    texture = p.Loc("u_texture");
    lit = p.Loc("u_lit");
    fogMode = p.Loc("u_fogMode");
    alphaCutoff = p.Loc("u_alphaCutoff");
    trench = p.Loc("u_trench");
    color = p.Loc("u_color");
    bones = p.Loc("u_bones");
  }
  // Like the other setters, acts on the program in use, so gl.UseProgram with the matching program
  // must come first, as UseSurface does.
  void SetLit(bool on) {
    if (litValue == int{on}) return;
    litValue = on;
    Count(&GlCounters::uniformUploads);
    glUniform1i(lit, on ? 1 : 0);
  }
  void SetFogMode(int mode) {
    if (fogModeValue == mode) return;
    fogModeValue = mode;
    Count(&GlCounters::uniformUploads);
    glUniform1i(fogMode, mode);
  }
  void SetAlphaCutoff(float cutoff) {
    if (cutoffValue == cutoff) return;
    cutoffValue = cutoff;
    Count(&GlCounters::uniformUploads);
    glUniform1f(alphaCutoff, cutoff);
  }
  void SetTrench(float depth, float darkness) {
    if (trenchValue[0] == depth && trenchValue[1] == darkness) return;
    trenchValue[0] = depth;
    trenchValue[1] = darkness;
    Count(&GlCounters::uniformUploads);
    glUniform2f(trench, depth, darkness);
  }
  void SetColor(Color c) {
    // The plain surface program has no u_color because its tint travels in InstanceData; there the
    // call ends before recording or counting an upload.
    if (color < 0 || colorValue == c) return;
    colorValue = c;
    Count(&GlCounters::uniformUploads);
    glUniform4f(color, c.r, c.g, c.b, c.a);
  }
};

struct SkyUniforms {
  GLint inverseViewProjection = -1, cameraPosition = -1, top = -1, horizon = -1, bottom = -1, exponent = -1;
};

// 80 bytes a vertex. The joint indices are stored as floats because kSkinnedVs declares them as a
// vec4 and converts them with int(); values this small are exact in a float.
struct SkinnedVertex {
  float pos[3];
  float normal[3];
  float color[4];
  float uv[2];
  float joints[4];
  float weights[4];
};

// The GPU side of one mesh. The weak owner does not keep the mesh alive; it shows whether the
// entry still belongs to the mesh at that address, and lets SweepCaches find entries whose mesh is
// gone.
struct GpuMesh {
  std::weak_ptr<Mesh> owner;
  std::uint64_t version = 0;
  GLuint vao = 0, vbo = 0, ebo = 0;
  GLsizei count = 0;
  GLenum indexType = GL_UNSIGNED_INT;
};

struct GpuTexture {
  std::weak_ptr<Texture> owner;
  // wholeVersion tells when the entire picture must be sent again, version when there is any
  // change at all. If only version differs, the patches added since suffice.
  std::uint64_t version = 0, wholeVersion = 0;
  std::size_t patches = 0;  // how many of the texture's patches the GPU holds
  GLuint id = 0;
};

// Sent untransposed, so Matrix4x4::m has to hold its elements column by column. Unlike the
// SurfaceUniforms setters, this and ColorUniform send the value whether or not it changed.
void MatrixUniform(GLint loc, const Matrix4x4& m) {
  Count(&GlCounters::uniformUploads);
  glUniformMatrix4fv(loc, 1, GL_FALSE, m.m);
}
void ColorUniform(GLint loc, Color c) {
  Count(&GlCounters::uniformUploads);
  glUniform4f(loc, c.r, c.g, c.b, c.a);
}

}  // namespace

// All state that dies with a GL context lives here, which lets ContextLost start over by replacing
// the object.
struct GlesBackend::Impl {
  bool ready = false;
  // Remembers the state it last set. State it tracks has to be changed through it, or a later call
  // could skip a change that is really needed; BeginFrame invalidates it because code outside may
  // have touched the context.
  GlState gl;
  GlCounters lastFrame;
  Program surface, skinned, sky, ui;
  SurfaceUniforms su, ku;  // of the surface and the skinned program
  SkyUniforms skyU;
  GLint uiScreen = -1;
  float uiScreenValue[2] = {-1, -1};
  GLuint frameUbo = 0, instanceUbo = 0;
  // Batches' instances go one after another into one buffer, each at an
  // offset the driver accepts for a uniform block, with room for a whole
  // block after it; the buffer is given up and started afresh when full.
  GLsizeiptr instanceCapacity = 0, instanceOffset = 0, uboAlignment = 256;
  // The scratch vectors are members so that their memory is reused from draw to draw. Their
  // contents are valid only within one draw call.
  std::vector<InstanceData> instanceScratch;
  GLuint boundUniformBuffer = 0;  // forgotten (0) at the start of a frame

  void BindUniformBuffer(GLuint buffer) {
    // The record is right only while other binds of this target are accounted for.
    // glBindBufferRange in BindInstances also changes the generic binding, but to instanceUbo,
    // which is already bound there.
    if (buffer == boundUniformBuffer) return;
    boundUniformBuffer = buffer;
    Count(&GlCounters::bufferBinds);
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
  }
  // Offscreen nothing waits for the GPU (no vsync, no display): each frame
  // waits for its own work at its end, so the driver cannot queue frames
  // without end.
  bool fencePerFrame = false;
  // The dynamic set holds billboards and the UI set holds quads in pixels. Both vertex buffers are
  // filled anew at each draw, while their index buffers persist and merely grow.
  GLuint dynamicVao = 0, dynamicVbo = 0, dynamicEbo = 0;
  GLuint uiVao = 0, uiVbo = 0, uiEbo = 0;
  GLsizei uiQuadCapacity = 0, dynamicQuadCapacity = 0;
  GLuint skyVao = 0;
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  // Apart from `meshes` because the vertex layout differs. A mesh drawn both ways, say once
  // through the CPU fallback, can have an entry in each table.
  std::unordered_map<const Mesh*, GpuMesh> skinnedMeshes;
  std::vector<SkinnedVertex> skinnedScratch;
  std::unordered_map<const Texture*, GpuTexture> textures;
  ViewState view;
  LightingState lighting;
  int width = 0, height = 0;
  std::vector<Vertex> scratch;
  std::vector<UiVertex> uiScratch;
  UiBatcher uiBatcher;
  GLuint captureFbo = 0, captureTexture = 0, captureDepth = 0;
  int captureWidth = 0, captureHeight = 0;

  // Returns the GL name of the texture's current contents, uploading whatever is out of date
  // first; null stands for the white texture. An upload leaves the texture bound to unit 0,
  // through the state tracker so that its record stays right. The entry is found by address and
  // checked against the weak owner.
  GLuint TextureFor(const std::shared_ptr<Texture>& tex) {
    const std::shared_ptr<Texture>& t = tex ? tex : Texture::White();
    GpuTexture& g = textures[t.get()];
    // A texture freed and another allocated at the same address: the weak
    // handle tells them apart.
    bool stale = g.owner.lock() != t;
    // A new map entry starts with id 0. An entry left by a dead texture keeps its GL name, and the
    // full upload below replaces the contents.
    if (g.id == 0) glGenTextures(1, &g.id);
    // Read through the const face: the upload leaves a picture from a file
    // reloadable, so its CPU copy can go once the GPU holds it.
    const Texture& ct = *t;
    if (stale || g.wholeVersion != ct.WholeVersion()) {
      g.owner = t;
      g.version = ct.Version();
      g.wholeVersion = ct.WholeVersion();
      // A full upload already contains the patches made so far, so the count jumps to the end and
      // later calls send just the newer ones.
      g.patches = ct.Patches().size();
      gl.BindTexture(0, g.id);
      // The default alignment of 4 would expect padded rows. A one-byte-per-pixel picture 5 wide
      // has rows of 5 bytes, and GL would otherwise step 8 bytes from row to row.
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      if (t->GetFormat() == Texture::Format::Alpha8) {
#ifdef __EMSCRIPTEN__
        // WebGL 2 has no texture swizzle: the coverage goes up as white with
        // the coverage in alpha.
        std::vector<std::uint8_t> rgba(ct.Pixels().size() * 4, 255);
        for (std::size_t i = 0; i < ct.Pixels().size(); ++i) rgba[i * 4 + 3] = ct.Pixels()[i];
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->Width(), t->Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
#else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, t->Width(), t->Height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                     ct.Pixels().data());
        // Coverage textures (glyphs) read as white with the coverage in alpha.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
        // Red is set to one and alpha to the stored channel, so a glyph multiplied by the vertex
        // colour takes that colour with the coverage as its opacity. The same UI shader then
        // serves glyphs and pictures.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
#endif
      } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->Width(), t->Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     ct.Pixels().data());
      }
      GLint filter = t->Filtered() ? GL_LINEAR : GL_NEAREST;
      // The default minification filter wants mipmaps. As none are uploaded, the texture would be
      // incomplete and sample as black without this line.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      // Has to follow the upload, which reads ct.Pixels().
      t->ReleasePixels();
    } else if (g.version != ct.Version()) {
      // Only rectangles written since (glyphs added to a page): a whole
      // page is megabytes, a glyph a few hundred bytes.
      g.version = ct.Version();
      gl.BindTexture(0, g.id);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      const auto& patches = ct.Patches();
      // g.patches doubles as the loop index, so it ends at the number of patches sent: with 3 held
      // and 5 present, patches 3 and 4 go up. Later patches are applied over earlier ones, which
      // matters where they overlap.
      for (; g.patches < patches.size(); ++g.patches) {
        const Texture::PatchRect& p = patches[g.patches];
        glTexSubImage2D(GL_TEXTURE_2D, 0, p.x, p.y, p.width, p.height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
      }
    }
    return g.id;
  }

  GpuMesh& MeshFor(const std::shared_ptr<Mesh>& mesh) {
    // Missing colours become white and missing texture coordinates zero, so meshes need only
    // supply positions and indices. Reading normals[i] unchecked relies on Upload having matched
    // the normals to the positions before it calls this.
    return Upload(meshes, mesh, scratch, SetSurfaceLayout, [](const Mesh& m, std::size_t i, Vertex& v) {
      Vector3 p = m.positions[i], n = m.normals[i];
      Color c = i < m.colors.size() ? m.colors[i] : Color::White();
      Vector2 uv = i < m.uvs.size() ? m.uvs[i] : Vector2{};
      v = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {c.r, c.g, c.b, c.a}, {uv.x, uv.y}};
    });
  }

  GpuMesh& SkinnedMeshFor(const std::shared_ptr<Mesh>& mesh) {
    // Runs once per mesh, when Upload creates the vertex array. It relies on that array and the
    // vertex buffer being bound, since glVertexAttribPointer records the current GL_ARRAY_BUFFER
    // in the current vertex array.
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
      // The index is set to 0 as well as the weight, because the shader still looks up the matrix
      // even when its share is nil.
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
  GpuMesh& Upload(std::unordered_map<const Mesh*, GpuMesh>& table, const std::shared_ptr<Mesh>& mesh,
                         std::vector<V>& vertices, Layout layout, Fill fill) {
    // The reference stays valid when other meshes are added, since an unordered_map does not move
    // its elements on rehash. SweepCaches may erase the entry, so it must not be kept past the
    // frame.
    GpuMesh& g = table[mesh.get()];
    // True for a new entry, whose owner is empty, and for one left by a freed mesh whose address
    // was reused. In the second case the GL objects are kept and just filled again.
    bool stale = g.owner.lock() != mesh;
    if (g.vao == 0) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ebo);
      gl.BindVertexArray(g.vao);
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
      // The element buffer binding is part of the vertex array, so this one bind lets later draws
      // bind the vertex array alone.
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
      layout();
    }
    if (stale || g.version != mesh->Version()) {
      g.owner = mesh;
      Mesh& m = *mesh;
      // Normals that do not match the positions in number are rebuilt on the mesh itself, not on a
      // copy, so the caller's mesh changes here.
      if (m.normals.size() != m.positions.size()) m.RecalculateNormals();
      // Read after the normals are rebuilt, so that if doing so counts as a change, the next draw
      // does not upload the mesh a second time.
      g.version = m.Version();
      vertices.resize(m.positions.size());
      for (std::size_t i = 0; i < m.positions.size(); ++i) fill(m, i, vertices[i]);
      // Needed again for an entry that already existed: UploadIndices writes to whatever element
      // buffer the bound vertex array holds, and another mesh's indices would be overwritten.
      gl.BindVertexArray(g.vao);
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
      Count(&GlCounters::bufferUploads);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(V)), vertices.data(),
                   GL_STATIC_DRAW);
      // Half the index memory and fetch for every mesh that 16 bits address.
      if (m.positions.size() <= 0x10000) UploadIndices<std::uint16_t>(m, GL_UNSIGNED_SHORT, g);
      else UploadIndices<std::uint32_t>(m, GL_UNSIGNED_INT, g);
    }
    return g;
  }

  // The mesh's indices into the element buffer of the bound VAO.
  template <class I>
  static void UploadIndices(const Mesh& m, GLenum type, GpuMesh& g) {
    std::vector<I> idx;
    idx.reserve(m.indices.size());
    // An out-of-range index would read past the buffer on some drivers.
    for (std::uint32_t i : m.indices) idx.push_back(static_cast<I>(i < m.positions.size() ? i : 0));
    Count(&GlCounters::bufferUploads);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(I)), idx.data(),
                 GL_STATIC_DRAW);
    // Draws take their count and index type from here, so both must be set along with the data. A
    // mesh without indices ends with count 0, which the draw methods skip.
    g.count = static_cast<GLsizei>(idx.size());
    g.indexType = type;
  }

  // Expects the target vertex array and vertex buffer to be bound already. Upload uses it for
  // meshes and Initialize for billboards, which is why both can run through the surface program.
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
    // Bound even when nothing has to grow, because the binding is stored in the vertex array. The
    // caller must have bound its own vertex array first, or another one would end up with this
    // buffer.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    if (quads <= capacity) return;
    // At least 256 quads at once, so that a slowly growing count does not rebuild the buffer
    // repeatedly. The contents depend on the quad number alone, so a larger buffer also serves
    // smaller draws.
    GLsizei cap = std::max<GLsizei>(quads, 256);
    std::vector<std::uint32_t> idx;
    idx.reserve(static_cast<std::size_t>(cap) * 6);
    for (GLsizei q = 0; q < cap; ++q) {
      // Four vertices per quad: quad 1 starts at vertex 4 and gets 4 5 6, 4 6 7.
      auto b = static_cast<std::uint32_t>(q * 4);
      idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    Count(&GlCounters::bufferUploads);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    capacity = cap;
  }

  // The program and state a material needs; `mirrored` for objects that one
  // negative scale turned inside out.
  void UseSurface(const Material& m, bool mirrored, bool skinnedMesh = false, bool unlit = false) {
    // The two programs keep separate uniform values, so the record must be the one belonging to
    // the program chosen on the next line.
    SurfaceUniforms& u = skinnedMesh ? ku : su;
    gl.UseProgram(skinnedMesh ? skinned.id : surface.id);
    // A mirroring transform reverses the winding on screen, so the front side flips with it;
    // otherwise culling would remove the outside and show the inside.
    gl.FrontFace(mirrored ? GL_CCW : GL_CW);
    gl.Set(GL_CULL_FACE, !m.DoubleSided());
    gl.Set(GL_DEPTH_TEST, true);
    u.SetLit(!unlit && m.GetKind() == Material::Kind::Lit);
    // The shader reserves 0 for no fog, so the enum value is shifted by one: the enum's first mode
    // arrives as 1, which the shader treats as linear.
    u.SetFogMode((lighting.fog && m.Fogged()) ? static_cast<int>(lighting.fogMode) + 1 : 0);
    u.SetAlphaCutoff(m.AlphaCutoff());
    u.SetTrench(m.TrenchDepth(), m.TrenchDarkness());
    // After gl.UseProgram the order with the uniforms does not matter, but TextureFor may bind and
    // upload, so the bind here makes sure that the right texture is on unit 0 also when nothing
    // was uploaded.
    gl.BindTexture(0, TextureFor(m.MainTexture()));
    gl.Set(GL_BLEND, m.IsTransparent());
    // Transparent surfaces are tested against depth but do not write it, so they do not hide what
    // is drawn behind them later.
    gl.DepthMask(!m.IsTransparent());
  }

  static bool Mirrored(const Matrix4x4& model) {
    // The determinant of the upper 3 by 3 part. A scale of (-1, 1, 1) gives -1 and counts as
    // mirrored; (-1, -1, 1) gives 1, a mere rotation, and does not.
    float det = model.At(0, 0) * (model.At(1, 1) * model.At(2, 2) - model.At(1, 2) * model.At(2, 1)) -
                model.At(0, 1) * (model.At(1, 0) * model.At(2, 2) - model.At(1, 2) * model.At(2, 0)) +
                model.At(0, 2) * (model.At(1, 0) * model.At(2, 1) - model.At(1, 1) * model.At(2, 0));
    return det < 0;
  }

  static void WriteInstance(InstanceData& d, const Matrix4x4& model, Color color) {
    std::memcpy(d.model, model.m, sizeof d.model);
    // Normals need the inverse transpose to stay perpendicular under uneven scale: a scale of (2,
    // 1, 1) multiplies a normal's x by 0.5. The lengths come out wrong, which the fragment shader
    // corrects by normalising. Translation lands outside the 3 by 3 part that is copied.
    Matrix4x4 n = model.Inverse().Transposed();
    float columns[12] = {n.At(0, 0), n.At(1, 0), n.At(2, 0), 0, n.At(0, 1), n.At(1, 1),
                         n.At(2, 1), 0, n.At(0, 2), n.At(1, 2), n.At(2, 2), 0};
    std::memcpy(d.normal, columns, sizeof d.normal);
    d.color[0] = color.r, d.color[1] = color.g, d.color[2] = color.b, d.color[3] = color.a;
  }

  // Sends instanceScratch[first, first + count) and binds it as the
  // Instances block.
  void BindInstances(std::size_t first, std::size_t count) {
    // `count` must not exceed kMaxInstances, the size of the block and of the range checked below;
    // DrawInstances splits longer lists.
    auto bytes = static_cast<GLsizeiptr>(count * sizeof(InstanceData));
    BindUniformBuffer(instanceUbo);
    // Tests for a whole block, not just for `bytes`, because the range bound below is always a
    // whole block and must lie within the buffer. Respecifying the store with null data gives
    // fresh memory, while draws already issued keep reading the old one.
    if (instanceOffset + kInstancesBlockSize > instanceCapacity) {
      Count(&GlCounters::bufferUploads);
      glBufferData(GL_UNIFORM_BUFFER, instanceCapacity, nullptr, GL_STREAM_DRAW);
      instanceOffset = 0;
    }
    // Unsynchronised: no draw of this frame reads this part of the buffer, and
    // the buffer was given up since the last frame's draws read it; a plain
    // update would wait for the GPU to finish with the whole buffer.
    Count(&GlCounters::bufferUploads);
#ifdef __EMSCRIPTEN__
    // WebGL maps no buffers.
    glBufferSubData(GL_UNIFORM_BUFFER, instanceOffset, bytes, instanceScratch.data() + first);
#else
    void* to = glMapBufferRange(GL_UNIFORM_BUFFER, instanceOffset, bytes,
                                GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    // Mapping can fail and return null; the plain update then does the same job, if perhaps with a
    // wait.
    if (to) {
      std::memcpy(to, instanceScratch.data() + first, static_cast<std::size_t>(bytes));
      glUnmapBuffer(GL_UNIFORM_BUFFER);
    } else {
      glBufferSubData(GL_UNIFORM_BUFFER, instanceOffset, bytes, instanceScratch.data() + first);
    }
#endif
    Count(&GlCounters::bufferBinds);
    // Binding the full block size even for a few instances satisfies GL, which wants the range to
    // be at least as large as the shader's block. Entries past `count` are not read by the draw.
    glBindBufferRange(GL_UNIFORM_BUFFER, kInstancesBinding, instanceUbo, instanceOffset, kInstancesBlockSize);
    // Rounds up to the driver's alignment, as the next offset must be a multiple of it: 3
    // instances take 384 bytes, and with an alignment of 256 the offset moves by 512.
    instanceOffset += (bytes + uboAlignment - 1) / uboAlignment * uboAlignment;
  }

  // The instances in instanceScratch, of `g`, in batches of what one block
  // holds.
  void DrawInstances(const GpuMesh& g) {
    gl.BindVertexArray(g.vao);
    for (std::size_t first = 0; first < instanceScratch.size(); first += kMaxInstances) {
      // 300 instances go out as batches of 128, 128 and 44.
      std::size_t n = std::min<std::size_t>(kMaxInstances, instanceScratch.size() - first);
      BindInstances(first, n);
      Drew(static_cast<int>(n), g.count / 3);
      // A non-instanced draw has gl_InstanceID 0, so the shader reads the first entry of the bound
      // range either way.
      if (n == 1) glDrawElements(GL_TRIANGLES, g.count, g.indexType, nullptr);
      else glDrawElementsInstanced(GL_TRIANGLES, g.count, g.indexType, nullptr, static_cast<GLsizei>(n));
    }
  }

  // Call once per GL draw. `triangles` is for one instance and is multiplied here.
  void Drew(int instances, long triangles) {
    GlCounters& c = gl.Counters();
    ++c.drawCalls;
    if (instances > 1) ++c.instancedDraws;
    c.instances += instances;
    c.triangles += triangles * instances;
  }

  // The screen-space program of the UI and of a held scene's picture, with
  // the screen's size uploaded only when it changed.
  void UseUiProgram() {
    gl.UseProgram(ui.id);
    // At least 1, since the shader divides by the screen size.
    const float screen[2] = {static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1))};
    if (screen[0] != uiScreenValue[0] || screen[1] != uiScreenValue[1]) {
      uiScreenValue[0] = screen[0], uiScreenValue[1] = screen[1];
      Count(&GlCounters::uniformUploads);
      glUniform2f(uiScreen, screen[0], screen[1]);
    }
  }

  // Frees the GPU copies of meshes and textures that no longer exist. EndFrame unbinds the vertex
  // array first, and BeginFrame forgets the tracked state, so names deleted here are not taken for
  // bound ones in the next frame.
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

// Returns the linked program, or 0 with the reason in `error` and the shaders made so far
// released.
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
  // Deleting an attached shader just marks it; GL frees it once the program goes too. Doing it
  // here, before the link status is checked, covers success and failure alike.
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

// Needs a current GL context. A second call after success returns at once; on failure `ready`
// stays false, and the draws do nothing. After ContextLost it must run again.
bool GlesBackend::Initialize(std::string& error) {
  Impl& s = *_impl;
  if (s.ready) return true;
  // The first frame draws from the glyph page: decoded while the programs
  // compile and the boot scene builds, not in that frame.
  UiAtlas::DecodeGlyphPageAhead();
  // Set before the programs are built, so that the uniform lookups of the setup have a place to be
  // counted.
  g_counters = &s.gl.Counters();
  const GLubyte* version = glGetString(GL_VERSION);
  if (!version) {
    error = "No OpenGL ES context is current: the renderer cannot start";
    return false;
  }
  // The #version line must be the first thing in a GLSL ES 3 source, so it goes in front of the
  // shared block; that is why the surface shaders do not carry one themselves.
  const std::string vsHead = std::string("#version 300 es\n") + kFrameBlock;
  const std::string fsHead = std::string("#version 300 es\nprecision highp float;\n") + kFrameBlock;
  const std::string surfaceFs = fsHead + kSurfaceFs;
  s.surface.id = BuildProgram("surface", (vsHead + kSurfaceVs).c_str(), surfaceFs.c_str(), error);
  if (!s.surface.id) return false;
  s.skinned.id = BuildProgram("skinned surface", (vsHead + kSkinnedVs).c_str(), surfaceFs.c_str(), error);
  if (!s.skinned.id) return false;
  s.sky.id = BuildProgram("sky", kSkyVs, kSkyFs, error);
  if (!s.sky.id) return false;
  s.ui.id = BuildProgram("ui", kUiVs, kUiFs, error);
  if (!s.ui.id) return false;

  s.su.Find(s.surface);
  s.ku.Find(s.skinned);
  for (const Program* p : {&s.surface, &s.skinned}) {
    glUniformBlockBinding(p->id, glGetUniformBlockIndex(p->id, "Frame"), kFrameBinding);
    GLuint instances = glGetUniformBlockIndex(p->id, "Instances");
    // The skinned program declares no Instances block, so the lookup yields GL_INVALID_INDEX,
    // which glUniformBlockBinding would reject with an error.
    if (instances != GL_INVALID_INDEX) glUniformBlockBinding(p->id, instances, kInstancesBinding);
    s.gl.UseProgram(p->id);
    // Sampler unit 0 is fixed once here and matches the 0 passed to gl.BindTexture everywhere.
    // glUniform1i writes to the program in use, hence the UseProgram before it.
    glUniform1i(p->Loc("u_texture"), 0);
  }
  s.skyU = {s.sky.Loc("u_inverseViewProjection"), s.sky.Loc("u_cameraPosition"), s.sky.Loc("u_top"),
            s.sky.Loc("u_horizon"), s.sky.Loc("u_bottom"), s.sky.Loc("u_exponent")};
  s.uiScreen = s.ui.Loc("u_screen");
  s.gl.UseProgram(s.ui.id);
  glUniform1i(s.ui.Loc("u_texture"), 0);

  GLint alignment = 0;
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
  // Offsets into instanceUbo must be multiples of the driver's value. The floor of 16 also keeps
  // the rounding in BindInstances from dividing by zero if the query leaves 0.
  s.uboAlignment = std::max<GLint>(alignment, 16);
  glGenBuffers(1, &s.frameUbo);
  glBindBuffer(GL_UNIFORM_BUFFER, s.frameUbo);
  glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
  glBindBufferBase(GL_UNIFORM_BUFFER, kFrameBinding, s.frameUbo);
  glGenBuffers(1, &s.instanceUbo);
  glBindBuffer(GL_UNIFORM_BUFFER, s.instanceUbo);
  // Room for 32 full batches, 524288 bytes, before the buffer starts afresh. Small batches take
  // less, so many more of them fit.
  s.instanceCapacity = 32 * kInstancesBlockSize;
  glBufferData(GL_UNIFORM_BUFFER, s.instanceCapacity, nullptr, GL_STREAM_DRAW);
  s.instanceOffset = 0;

  glGenVertexArrays(1, &s.dynamicVao);
  glGenBuffers(1, &s.dynamicVbo);
  glGenBuffers(1, &s.dynamicEbo);
  // The vertex array must be bound before the layout is set, because the layout is recorded in it.
  s.gl.BindVertexArray(s.dynamicVao);
  glBindBuffer(GL_ARRAY_BUFFER, s.dynamicVbo);
  Impl::SetSurfaceLayout();

  glGenVertexArrays(1, &s.uiVao);
  glGenBuffers(1, &s.uiVbo);
  glGenBuffers(1, &s.uiEbo);
  s.gl.BindVertexArray(s.uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, s.uiVbo);
  auto stride = static_cast<GLsizei>(sizeof(UiVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, color)));
  Impl::EnsureQuadIndices(s.uiEbo, s.uiQuadCapacity, 256);
  // Switched before the second index buffer is made: with uiVao still bound, that vertex array
  // would take over the billboards' index buffer.
  s.gl.BindVertexArray(s.dynamicVao);
  Impl::EnsureQuadIndices(s.dynamicEbo, s.dynamicQuadCapacity, 256);
  // Holds no attributes, as the sky's vertices come from gl_VertexID.
  glGenVertexArrays(1, &s.skyVao);
  // Unbound so that later element buffer binds by other code cannot alter one of these vertex
  // arrays.
  s.gl.BindVertexArray(0);

  const char* driver = std::getenv("SDL_VIDEODRIVER");
  s.fencePerFrame = driver && std::strcmp(driver, "offscreen") == 0;

  // Catches errors from any of the setup calls above in one check, since GL keeps an error flag
  // until it is read.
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
  // Comes first, so that the state calls below really reach GL instead of being skipped because of
  // what the last frame left.
  s.gl.Invalidate();
  s.gl.Counters() = {};
  g_counters = &s.gl.Counters();
  s.width = width;
  s.height = height;
  glViewport(0, 0, width, height);
  s.gl.Set(GL_SCISSOR_TEST, false);
  // Primitives are wound clockwise seen from outside (left-handed space).
  s.gl.FrontFace(GL_CW);
  glCullFace(GL_BACK);
  s.gl.Set(GL_CULL_FACE, true);
  s.gl.Set(GL_DEPTH_TEST, true);
  // Less-or-equal lets a surface drawn again at the same depth pass.
  glDepthFunc(GL_LEQUAL);
  s.gl.DepthMask(true);
  // Colour blends by source alpha, while the alpha channel accumulates as coverage: source 0.5
  // over destination 0.5 gives 0.5 + 0.5 * 0.5 = 0.75. UseSurface and the UI just switch blending
  // on and off and rely on this function.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  s.gl.Set(GL_BLEND, false);
  Count(&GlCounters::stateChanges, 4);  // viewport, cull face, depth function, blend function
  if (!s.ready) return;
  // Whatever ran between frames may have bound buffers of its own.
  s.boundUniformBuffer = 0;
  // glBindBufferBase also replaces the generic uniform buffer binding, so the record was cleared
  // beforehand and the instance buffer is bound explicitly afterwards.
  Count(&GlCounters::bufferBinds);
  glBindBufferBase(GL_UNIFORM_BUFFER, kFrameBinding, s.frameUbo);
  s.BindUniformBuffer(s.instanceUbo);
  Count(&GlCounters::bufferUploads);
  // Gives up the store that the last frame's draws may still be reading. The unsynchronised writes
  // in BindInstances depend on this.
  glBufferData(GL_UNIFORM_BUFFER, s.instanceCapacity, nullptr, GL_STREAM_DRAW);
  s.instanceOffset = 0;
}

void GlesBackend::Clear(bool color, bool depth, Color c) {
  Impl& s = *_impl;
  GLbitfield bits = 0;
  if (color) {
    // The alpha of `c` is ignored; the target is always cleared to opaque.
    glClearColor(c.r, c.g, c.b, 1.0f);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (depth) {
    // glClear obeys the depth mask, so after a transparent or UI draw the depth buffer would stay
    // as it was without this line.
    s.gl.DepthMask(true);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (bits) {
    // The scissor rectangle limits glClear as well.
    s.gl.Set(GL_SCISSOR_TEST, false);
    ++s.gl.Counters().clears;
    glClear(bits);
  }
}

// Call once per camera, before its draws. The block goes to the GPU here, while the copies kept
// serve DrawSky, which needs the matrix and the eye, and UseSurface, which needs the fog settings.
void GlesBackend::SetView(const ViewState& view, const LightingState& lighting) {
  Impl& s = *_impl;
  s.view = view;
  s.lighting = lighting;
  if (!s.ready) return;
  FrameBlock f{};
  std::memcpy(f.viewProjection, view.viewProjection.m, sizeof f.viewProjection);
  auto put = [](float* out, float x, float y, float z) { out[0] = x, out[1] = y, out[2] = z, out[3] = 0; };
  put(f.cameraPosition, view.cameraPosition.x, view.cameraPosition.y, view.cameraPosition.z);
  // The shader expects a unit vector, as it takes the dot product with the normal directly.
  Vector3 d = lighting.direction.Normalized();
  put(f.lightDirection, d.x, d.y, d.z);
  // Without a light the colour is black, so diffuse and rim both vanish and just the ambient part
  // remains; the shader needs no extra switch.
  Color lc = lighting.hasLight ? lighting.color * lighting.intensity : Color::Black();
  put(f.lightColor, lc.r, lc.g, lc.b);
  put(f.ambient, lighting.ambient.r, lighting.ambient.g, lighting.ambient.b);
  put(f.fogColor, lighting.fogColor.r, lighting.fogColor.g, lighting.fogColor.b);
  put(f.fogParams, lighting.fogStart, lighting.fogEnd, lighting.fogDensity);
  put(f.shading, lighting.toon, lighting.rim, 0);
  s.BindUniformBuffer(s.frameUbo);
  Count(&GlCounters::bufferUploads);
  glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof f, &f);
}

// Fills the whole target without testing or writing depth, so it paints over what is already there
// and belongs before the camera's objects. Those then pass the depth test against the cleared
// buffer. The states it turns off are set again by UseSurface for the next mesh.
void GlesBackend::DrawSky(const Material& sky) {
  Impl& s = *_impl;
  if (!s.ready) return;
  s.gl.UseProgram(s.sky.id);
  MatrixUniform(s.skyU.inverseViewProjection, s.view.viewProjection.Inverse());
  Count(&GlCounters::uniformUploads);
  glUniform3f(s.skyU.cameraPosition, s.view.cameraPosition.x, s.view.cameraPosition.y,
              s.view.cameraPosition.z);
  ColorUniform(s.skyU.top, sky.SkyTop());
  ColorUniform(s.skyU.horizon, sky.SkyHorizon());
  ColorUniform(s.skyU.bottom, sky.SkyBottom());
  Count(&GlCounters::uniformUploads);
  glUniform1f(s.skyU.exponent, sky.SkyExponent());
  s.gl.Set(GL_DEPTH_TEST, false);
  s.gl.Set(GL_CULL_FACE, false);
  s.gl.DepthMask(false);
  s.gl.Set(GL_BLEND, false);
  s.gl.BindVertexArray(s.skyVao);
  s.Drew(1, 1);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

void GlesBackend::DrawMesh(const std::shared_ptr<Mesh>& mesh, const Material& material, const Matrix4x4& model) {
  // The instance holds a pointer to the material, which is fine because the call below finishes
  // with it before returning.
  MeshInstance one{model, &material};
  DrawMeshInstances(mesh, &one, 1);
}

void GlesBackend::DrawMeshInstances(const std::shared_ptr<Mesh>& mesh, const MeshInstance* instances,
                                    std::size_t count) {
  Impl& s = *_impl;
  // The same quiet return covers a backend that is not ready, a null mesh and an empty list.
  if (!s.ready || !mesh || count == 0) return;
  GpuMesh& g = s.MeshFor(mesh);
  if (g.count == 0) return;
  s.instanceScratch.resize(count);
  for (std::size_t i = 0; i < count; ++i)
    Impl::WriteInstance(s.instanceScratch[i], instances[i].model, instances[i].material->GetColor());
  // Material state and winding come from the first instance for the whole call. The caller must
  // therefore group instances that agree in everything but their transform and colour, and not mix
  // mirrored with unmirrored ones.
  s.UseSurface(*instances[0].material, Impl::Mirrored(instances[0].model));
  s.DrawInstances(g);
}

void GlesBackend::DrawSkinnedMesh(const std::shared_ptr<Mesh>& mesh, const Material& material,
                                  const std::vector<Matrix4x4>& skin) {
  Impl& s = *_impl;
  if (!s.ready || !mesh) return;
  // Meshes the shader cannot pose go to the base class: those without skinning data, with no
  // matrices, or with more than 32 of them.
  if (!mesh->IsSkinned() || skin.size() > static_cast<std::size_t>(kMaxGpuBones) || skin.empty()) {
    RenderBackend::DrawSkinnedMesh(mesh, material, skin);
    return;
  }
  GpuMesh& g = s.SkinnedMeshFor(mesh);
  if (g.count == 0) return;
  s.UseSurface(material, false, true);
  s.ku.SetColor(material.GetColor());
  Count(&GlCounters::uniformUploads);
  // Sends the matrices in one call, starting at the first one's elements, which needs Matrix4x4 to
  // be exactly 16 floats with nothing between neighbours. The bones change with the pose, so they
  // are sent for each draw without comparing.
  glUniformMatrix4fv(s.ku.bones, static_cast<GLsizei>(skin.size()), GL_FALSE, skin[0].m);
  s.gl.BindVertexArray(g.vao);
  s.Drew(1, g.count / 3);
  glDrawElements(GL_TRIANGLES, g.count, g.indexType, nullptr);
}

void GlesBackend::DrawBillboards(const std::vector<BillboardVertex>& quads, const Material* material) {
  Impl& s = *_impl;
  if (!s.ready || quads.size() < 4) return;
  // Built once, on the first call, for billboards that come without a material.
  static const Material kDefault = [] {
    Material m(Material::Kind::Unlit);
    m.SetTransparent(true);
    return m;
  }();
  const Material& m = material ? *material : kDefault;
  // The vertices are already in world space, so the instance below gets an identity matrix and
  // supplies just the tint. The normal is a filler: with lighting off, the shader does not use it.
  s.scratch.resize(quads.size());
  for (std::size_t i = 0; i < quads.size(); ++i) {
    const BillboardVertex& b = quads[i];
    s.scratch[i] = {{b.position.x, b.position.y, b.position.z}, {0, 0, -1}, {b.color.r, b.color.g, b.color.b, b.color.a},
                    {b.uv.x, b.uv.y}};
  }
  // Particles fade by their colour's alpha: always blended, never writing
  // depth, never lit, seen from both sides.
  s.UseSurface(m, false, false, true);
  // These must follow UseSurface, which sets the same states from the material and would undo
  // them.
  s.gl.Set(GL_BLEND, true);
  s.gl.DepthMask(false);
  s.gl.Set(GL_CULL_FACE, false);
  s.instanceScratch.resize(1);
  Impl::WriteInstance(s.instanceScratch[0], Matrix4x4::Identity(), m.GetColor());
  // Billboards use the surface program, whose vertex stage reads its matrix and tint from the
  // Instances block even for a single object.
  s.BindInstances(0, 1);
  s.gl.BindVertexArray(s.dynamicVao);
  glBindBuffer(GL_ARRAY_BUFFER, s.dynamicVbo);
  Count(&GlCounters::bufferUploads);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.scratch.size() * sizeof(Vertex)), s.scratch.data(),
               GL_STREAM_DRAW);
  // Vertices beyond a multiple of four are left undrawn: 10 vertices make 2 quads.
  auto count = static_cast<GLsizei>(quads.size() / 4);
  Impl::EnsureQuadIndices(s.dynamicEbo, s.dynamicQuadCapacity, count);
  s.Drew(1, count * 2);
  glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_INT, nullptr);
}

void GlesBackend::DrawUi(const std::vector<UiQuad>& quads) {
  Impl& s = *_impl;
  if (!s.ready || quads.empty()) return;
  s.UseUiProgram();
  s.gl.Set(GL_DEPTH_TEST, false);
  s.gl.Set(GL_CULL_FACE, false);
  s.gl.DepthMask(false);
  s.gl.Set(GL_BLEND, true);
  s.gl.BindVertexArray(s.uiVao);
  // Sized by the number of input quads, with uiVao bound as EnsureQuadIndices requires.
  Impl::EnsureQuadIndices(s.uiEbo, s.uiQuadCapacity, static_cast<GLsizei>(quads.size()));

  // Quads sharing a texture (the UI atlas's page, mostly) and a clip go in one
  // draw call; the batcher moves a quad ahead only past quads it does not
  // overlap, so later quads still cover earlier ones.
  s.uiBatcher.Build(quads);
  const auto& order = s.uiBatcher.Order();
  // Vertices are laid out in the batcher's order, not the caller's, so that each batch is one
  // contiguous run of the index buffer.
  s.uiScratch.resize(order.size() * 4);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const UiQuad& q = quads[order[i].quad];
    for (int k = 0; k < 4; ++k) {
      // An entry marked white uses one texture coordinate at all four corners, so the whole quad
      // samples a single spot and shows its plain colour without a texture change.
      Vector2 uv = order[i].white ? order[i].whiteUv : q.uv[k];
      s.uiScratch[i * 4 + k] = {{q.position[k].x, q.position[k].y}, {uv.x, uv.y},
                                {q.color.r, q.color.g, q.color.b, q.color.a}};
    }
  }
  glBindBuffer(GL_ARRAY_BUFFER, s.uiVbo);
  Count(&GlCounters::bufferUploads);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.uiScratch.size() * sizeof(UiVertex)), s.uiScratch.data(),
               GL_STREAM_DRAW);

  // A null texture that TextureFor turns into white, for batches that bring none.
  static const std::shared_ptr<Texture> untextured;
  for (const UiBatcher::Batch& b : s.uiBatcher.Batches()) {
    s.gl.BindTexture(0, s.TextureFor(b.texture ? *b.texture : untextured));
    if (const auto& clip = b.clip) {
      s.gl.Set(GL_SCISSOR_TEST, true);
      // Rounded outwards so that partly covered pixels stay visible: 10.4 to 20.2 becomes x = 10
      // with width 11.
      int x0 = static_cast<int>(std::floor(clip->xMin)), y0 = static_cast<int>(std::floor(clip->yMin));
      int x1 = static_cast<int>(std::ceil(clip->xMax)), y1 = static_cast<int>(std::ceil(clip->yMax));
      // A clip with its edges crossed would give a negative size, which glScissor rejects while
      // leaving the old rectangle in force; zero hides the batch instead.
      glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
    } else {
      s.gl.Set(GL_SCISSOR_TEST, false);
    }
    s.Drew(1, static_cast<long>(b.count) * 2);
    ++s.gl.Counters().uiDraws;
    // The last argument is a byte offset into the index buffer, not a pointer: a batch starting at
    // quad 3 begins at 3 * 6 * 4 = 72.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.count * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(b.first * 6 * sizeof(std::uint32_t)));
  }
  // Puts back the states that BeginFrame establishes, so that whatever is drawn next starts from
  // the same ground.
  s.gl.Set(GL_SCISSOR_TEST, false);
  s.gl.Set(GL_DEPTH_TEST, true);
  s.gl.Set(GL_CULL_FACE, true);
  s.gl.DepthMask(true);
  s.gl.Set(GL_BLEND, false);
}

// Redirects drawing into a texture of the given size until EndSceneCapture. The target is kept and
// reused while the size stays the same. On false the default framebuffer is bound if a target
// could not be made, and no capture is held. The viewport is left as it was.
bool GlesBackend::BeginSceneCapture(int width, int height) {
  Impl& s = *_impl;
  if (!s.ready || width <= 0 || height <= 0) return false;
  if (s.captureWidth != width || s.captureHeight != height) ReleaseSceneCapture();
  // The framebuffer stands for all three objects: they are created and released together, so
  // testing one is enough.
  if (!s.captureFbo) {
    glGenTextures(1, &s.captureTexture);
    s.gl.BindTexture(0, s.captureTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // One texel to a pixel: nearest keeps the picture exact.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &s.captureDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, s.captureDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &s.captureFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, s.captureFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.captureTexture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s.captureDepth);
    s.captureWidth = width;
    s.captureHeight = height;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      // Back to the default framebuffer before the parts are deleted. The release also resets the
      // stored size, so the next call tries from scratch.
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      ReleaseSceneCapture();
      return false;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, s.captureFbo);
  Count(&GlCounters::stateChanges);
  return true;
}

void GlesBackend::EndSceneCapture() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  Count(&GlCounters::stateChanges);
}

// Shows the captured picture with its lower left corner at the screen's, and does nothing if none
// is held. It can be repeated in later frames, since the capture stays until it is released.
void GlesBackend::DrawSceneCapture() {
  Impl& s = *_impl;
  if (!s.ready || !s.captureFbo) return;
  s.UseUiProgram();
  s.gl.Set(GL_DEPTH_TEST, false);
  s.gl.Set(GL_CULL_FACE, false);
  // Blending is off so that the picture replaces what is there, whatever alpha the scene left in
  // it. With the depth test off, GL writes no depth either.
  s.gl.Set(GL_BLEND, false);
  s.gl.Set(GL_SCISSOR_TEST, false);
  s.gl.BindVertexArray(s.uiVao);
  Impl::EnsureQuadIndices(s.uiEbo, s.uiQuadCapacity, 1);
  const float w = static_cast<float>(s.captureWidth), h = static_cast<float>(s.captureHeight);
  // White leaves the texture's colours unchanged. Position and texture coordinates both start at
  // the bottom left, so the picture needs no flip. The corner order suits the 0 1 2, 0 2 3
  // indices.
  const UiVertex quad[4] = {{{0, 0}, {0, 0}, {1, 1, 1, 1}},
                            {{0, h}, {0, 1}, {1, 1, 1, 1}},
                            {{w, h}, {1, 1}, {1, 1, 1, 1}},
                            {{w, 0}, {1, 0}, {1, 1, 1, 1}}};
  glBindBuffer(GL_ARRAY_BUFFER, s.uiVbo);
  Count(&GlCounters::bufferUploads);
  // Borrows the UI's vertex buffer; DrawUi fills it again before it draws, so nothing is lost.
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
  s.gl.BindTexture(0, s.captureTexture);
  s.Drew(1, 2);
  glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
  s.gl.Set(GL_DEPTH_TEST, true);
  s.gl.Set(GL_CULL_FACE, true);
}

void GlesBackend::ReleaseSceneCapture() {
  Impl& s = *_impl;
  if (s.captureFbo) glDeleteFramebuffers(1, &s.captureFbo);
  if (s.captureDepth) glDeleteRenderbuffers(1, &s.captureDepth);
  if (s.captureTexture) {
    // Unbound through the tracker first. GL may hand out the deleted name again, and a stale
    // record would then skip binding the new texture.
    s.gl.BindTexture(0, 0);
    glDeleteTextures(1, &s.captureTexture);
  }
  // Zeros mark the capture as absent for BeginSceneCapture and DrawSceneCapture, and make a second
  // release harmless.
  s.captureFbo = s.captureDepth = s.captureTexture = 0;
  s.captureWidth = s.captureHeight = 0;
}

void GlesBackend::EndFrame() {
  Impl& s = *_impl;
  if (!s.ready) return;
  s.gl.BindVertexArray(0);
  // Runs after the frame's draws, when no reference from MeshFor or SkinnedMeshFor is in use any
  // more.
  s.SweepCaches();
  if (s.fencePerFrame) {
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // The flush bit makes sure the fence reaches the GPU, or the wait could run out its full time.
    // The limit is in nanoseconds, so one second; after that the frame ends anyway.
    glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64{1'000'000'000});
    glDeleteSync(fence);
  }
  // Copied at the end so that readers see a finished frame, not the counts still building up in
  // the current one.
  s.lastFrame = s.gl.Counters();
}

const GlCounters& GlesBackend::LastFrameCounters() const { return _impl->lastFrame; }

void GlesBackend::ContextLost() {
  // The old context's names went with it: there is nothing to delete. Its
  // caches are the register of what was uploaded, keyed by the meshes and
  // textures that keep their CPU copies, so a fresh one uploads each again
  // at its next draw; Initialize then rebuilds the programs and buffers.
  _impl = std::make_unique<Impl>();
  // The old counters were destroyed with the old Impl, so the shared pointer has to move to the
  // new ones before anything counts again.
  g_counters = &_impl->gl.Counters();
}

}  // namespace engine
