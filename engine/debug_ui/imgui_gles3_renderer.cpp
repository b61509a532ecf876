/*
 * Draws ImGui's draw lists with GLES 3 over the picture already in the framebuffer. Initialize
 * builds the program, records the vertex layout and uploads the font atlas; Render then streams
 * each list's vertices and indices and draws its commands, between a save and a restore of the GL
 * state it changes. All of it needs the GL context current, the destructor included, and
 * Initialize also needs a current ImGui context with its fonts already added.
 */
#include "engine/debug_ui/imgui_gles3_renderer.h"

#include <GLES3/gl3.h>
#include <imgui.h>

#include <cstddef>
#include <cstdint>

#include "engine/render/gles_backend.h"

namespace engine {
namespace {

// #version has to be the very first thing in the source, so the text starts right after the
// bracket. The fixed locations 0, 1 and 2 match the attribute pointers set below without a lookup
// by name.
const char* kVertex = R"(#version 300 es
uniform mat4 uProjection;
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
})";

// ImGui draws plain shapes by sampling a white spot of the atlas, so this one shader serves both
// text and shapes. The precision line is required, as GLES fragment shaders have no default for
// floats.
const char* kFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUv); })";

// The font atlas's texture: one for the context, kept as long as it lives
// and filled again by each console that starts. (A console lives as long as
// its window; deleting the texture earlier trips a leak inside Mesa's
// software rasteriser once the name is given out again.)
GLuint g_fontTexture = 0;

// What the engine's renderer may have left set, put back after the console.
struct SavedState {
  GLint program, vao, arrayBuffer, texture, activeTexture, viewport[4], scissorBox[4];
  GLint blendSrcRgb, blendDstRgb, blendSrcAlpha, blendDstAlpha, blendEqRgb, blendEqAlpha;
  GLboolean blend, cull, depth, scissor, depthMask;
  void Save() {
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    // Render binds textures on unit 0 alone, so that unit's binding is the one to remember, once
    // the caller's active unit has been noted.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEqRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEqAlpha);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    blend = glIsEnabled(GL_BLEND);
    cull = glIsEnabled(GL_CULL_FACE);
    depth = glIsEnabled(GL_DEPTH_TEST);
    scissor = glIsEnabled(GL_SCISSOR_TEST);
  }
  void Restore() const {
    glUseProgram(static_cast<GLuint>(program));
    glBindVertexArray(static_cast<GLuint>(vao));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    // The texture goes back while unit 0 is still active. Selecting the caller's unit first would
    // bind it to the wrong one.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glActiveTexture(static_cast<GLenum>(activeTexture));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    glBlendEquationSeparate(static_cast<GLenum>(blendEqRgb), static_cast<GLenum>(blendEqAlpha));
    glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb), static_cast<GLenum>(blendDstRgb),
                        static_cast<GLenum>(blendSrcAlpha), static_cast<GLenum>(blendDstAlpha));
    glDepthMask(depthMask);
    auto set = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
    set(GL_BLEND, blend);
    set(GL_CULL_FACE, cull);
    set(GL_DEPTH_TEST, depth);
    set(GL_SCISSOR_TEST, scissor);
  }
};

}  // namespace

ImGuiGles3Renderer::~ImGuiGles3Renderer() { Shutdown(); }

bool ImGuiGles3Renderer::Initialize(std::string& error) {
  // Frees what an earlier start made, so starting again doesn't leak.
  Shutdown();
  _program = GlesBackend::BuildProgram("console", kVertex, kFragment, error);
  // _program stays 0 after a failed build, and Render then returns at once.
  if (!_program) return false;
  _projection = glGetUniformLocation(_program, "uProjection");
  _texture = glGetUniformLocation(_program, "uTexture");

  GLint oldVao = 0, oldBuffer = 0, oldTexture = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &oldVao);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &oldBuffer);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &oldTexture);
  glGenVertexArrays(1, &_vao);
  glGenBuffers(1, &_vbo);
  glGenBuffers(1, &_ibo);
  glBindVertexArray(_vao);
  glBindBuffer(GL_ARRAY_BUFFER, _vbo);
  // The index buffer's binding is part of the vertex array, so it has to be made while _vao is
  // bound, and the caller's own array keeps its index buffer.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                        reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
  // The colour is four bytes, and GL_TRUE scales them to 0 to 1, so 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                        reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
  glBindVertexArray(static_cast<GLuint>(oldVao));
  // The array buffer's binding is not part of the vertex array, so it is put back separately.
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(oldBuffer));

  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  // The pixels belong to the atlas and must not be freed here.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  // A name kept from a context that has gone may mean nothing in this one, so it is checked before
  // it is used again.
  if (!g_fontTexture || !glIsTexture(g_fontTexture)) glGenTextures(1, &g_fontTexture);
  _font = g_fontTexture;
  glBindTexture(GL_TEXTURE_2D, _font);
  // Only level 0 is uploaded. The default filter expects mipmaps and would leave the texture
  // incomplete, drawing text as black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(oldTexture));
  // This ID comes back in the draw commands, where Render turns it into the GL name again.
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(_font)));
  // Tells ImGui that Render honours VtxOffset, so one list may hold more than 65536 vertices even
  // with 16-bit indices.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  io.BackendRendererName = "deephaul_gles3";
  return true;
}

void ImGuiGles3Renderer::Shutdown() {
  // The vertex array first: it holds the buffers. The font texture stays
  // with the context (see g_fontTexture).
  if (_vao) glDeleteVertexArrays(1, &_vao);
  if (_vbo) glDeleteBuffers(1, &_vbo);
  if (_ibo) glDeleteBuffers(1, &_ibo);
  if (_program) glDeleteProgram(_program);
  // Zeroed names let Shutdown run twice, as it does when the destructor follows an explicit call.
  _font = _vbo = _ibo = _vao = _program = 0;
}

void ImGuiGles3Renderer::Render(const ImDrawData* data, int fbWidth, int fbHeight) {
  if (!data || !_program || fbWidth <= 0 || fbHeight <= 0 || data->CmdListsCount == 0) return;
  SavedState saved;
  saved.Save();

  glViewport(0, 0, fbWidth, fbHeight);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Alpha has factors of its own so that an opaque picture stays opaque: 0.5 drawn over 1 gives
  // 0.5 + 1 * 0.5 = 1. With the colour's factors it would drop to 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_SCISSOR_TEST);

  // ImGui's display space: pixels from the top left.
  const float l = data->DisplayPos.x, r = data->DisplayPos.x + data->DisplaySize.x;
  const float t = data->DisplayPos.y, b = data->DisplayPos.y + data->DisplaySize.y;
  // Column by column, an orthographic projection that turns y over, since t is less than b. For a
  // display of 540 by 1170 at the origin, (0, 0) goes to (-1, 1) and (540, 1170) to (1, -1).
  const float projection[16] = {2.0f / (r - l), 0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, -1, 0,
                                (r + l) / (l - r), (t + b) / (b - t), 0, 1};
  glUseProgram(_program);
  glUniformMatrix4fv(_projection, 1, GL_FALSE, projection);
  glUniform1i(_texture, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(_vao);
  glBindBuffer(GL_ARRAY_BUFFER, _vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);

  // Clip rectangles come in display units while the scissor wants framebuffer pixels. Both factors
  // are 1 when the sizes agree.
  const float scaleX = fbWidth / data->DisplaySize.x, scaleY = fbHeight / data->DisplaySize.y;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    // Giving the buffer new storage for each list lets the driver avoid waiting for draws that
    // still read the old data.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->VtxBuffer.Size) * sizeof(ImDrawVert),
                 list->VtxBuffer.Data, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->IdxBuffer.Size) * sizeof(ImDrawIdx),
                 list->IdxBuffer.Data, GL_STREAM_DRAW);
    for (int c = 0; c < list->CmdBuffer.Size; ++c) {
      const ImDrawCmd& cmd = list->CmdBuffer[c];
      if (cmd.UserCallback) {
        // ImDrawCallback_ResetRenderState is a marker value and not a real function, so it may be
        // compared but never called.
        if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
        continue;
      }
      float x0 = (cmd.ClipRect.x - l) * scaleX, y0 = (cmd.ClipRect.y - t) * scaleY;
      float x1 = (cmd.ClipRect.z - l) * scaleX, y1 = (cmd.ClipRect.w - t) * scaleY;
      // An empty clip shows nothing, and a negative width or height would be a GL error in
      // glScissor.
      if (x1 <= x0 || y1 <= y0) continue;
      // GL measures the scissor box from the bottom left. In a frame 1170 high, a clip from y 100
      // to 300 starts at 1170 - 300 = 870 and is 200 high.
      glScissor(static_cast<GLint>(x0), static_cast<GLint>(fbHeight - y1), static_cast<GLsizei>(x1 - x0),
                static_cast<GLsizei>(y1 - y0));
      glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::intptr_t>(cmd.GetTexID())));
      // Vertex offsets through the attribute pointers: GLES 3.0 has no base-vertex draw.
      glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                            reinterpret_cast<void*>(cmd.VtxOffset * sizeof(ImDrawVert) + offsetof(ImDrawVert, pos)));
      glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                            reinterpret_cast<void*>(cmd.VtxOffset * sizeof(ImDrawVert) + offsetof(ImDrawVert, uv)));
      glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                            reinterpret_cast<void*>(cmd.VtxOffset * sizeof(ImDrawVert) + offsetof(ImDrawVert, col)));
      // IdxOffset counts indices while GL wants bytes: with 2-byte indices, offset 300 becomes
      // byte 600. The index type follows the size ImGui was built with.
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                     sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(cmd.IdxOffset * sizeof(ImDrawIdx)));
    }
  }
  saved.Restore();
}

}  // namespace engine
