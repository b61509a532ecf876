#pragma once
// GlState: the GL state the GLES backend sets (program, texture per unit,
// vertex array, capabilities, depth mask, front face), remembered so that a
// value already in place is not sent again, and a count of what did reach the
// driver in the frame. Only the backend's own code goes through it: the state
// is forgotten at the start of every frame, since other code (the debug
// console's renderer, a test reading pixels back) may have changed it.
#include <GLES3/gl3.h>

#include <array>

#include "engine/render/gl_counters.h"

namespace engine {

class GlState {
 public:
  // Forgets everything: the next call of each kind goes through.
  void Invalidate();
  void UseProgram(GLuint program);
  void BindTexture(int unit, GLuint texture);
  void BindVertexArray(GLuint vao);
  // GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_SCISSOR_TEST.
  void Set(GLenum capability, bool on);
  void DepthMask(bool on);
  void FrontFace(GLenum mode);

  // The VAO in place, for code that must bind buffers to it.
  GLuint VertexArray() const { return _vao; }

  GlCounters& Counters() { return _counters; }

 private:
  static int Slot(GLenum capability);

  GlCounters _counters;
  static constexpr GLuint kUnknown = ~0u;
  GLuint _program = kUnknown, _vao = kUnknown;
  int _activeUnit = -1;
  std::array<GLuint, 4> _textures{kUnknown, kUnknown, kUnknown, kUnknown};
  std::array<int, 4> _caps{-1, -1, -1, -1};  // -1 unknown, 0 off, 1 on
  int _depthMask = -1;
  GLenum _frontFace = 0;
};

}  // namespace engine
