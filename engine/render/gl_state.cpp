/*
 * Passes GL state changes to the driver only when the value differs from the remembered one. Each
 * setter either counts a skip and returns, or stores the value, counts the call and makes it.
 * Invalidate marks the remembered values unknown but leaves the counters running.
 */
#include "engine/render/gl_state.h"

namespace engine {

void GlState::Invalidate() {
  _program = _vao = kUnknown;
  _activeUnit = -1;
  _textures.fill(kUnknown);
  _caps.fill(-1);
  _depthMask = -1;
  // Zero is neither GL_CW nor GL_CCW, so the next FrontFace with either goes through.
  _frontFace = 0;
}

void GlState::UseProgram(GLuint program) {
  if (program == _program) {
    ++_counters.skipped;
    return;
  }
  _program = program;
  ++_counters.programBinds;
  glUseProgram(program);
}

void GlState::BindTexture(int unit, GLuint texture) {
  auto u = static_cast<std::size_t>(unit);
  if (u < _textures.size() && _textures[u] == texture) {
    ++_counters.skipped;
    return;
  }
  // The unit is switched only when a bind follows, so after a skipped bind another unit may still
  // be active.
  if (unit != _activeUnit) {
    _activeUnit = unit;
    ++_counters.stateChanges;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  }
  if (u < _textures.size()) _textures[u] = texture;
  ++_counters.textureBinds;
  glBindTexture(GL_TEXTURE_2D, texture);
}

void GlState::BindVertexArray(GLuint vao) {
  if (vao == _vao) {
    ++_counters.skipped;
    return;
  }
  _vao = vao;
  ++_counters.vertexArrayBinds;
  glBindVertexArray(vao);
}

int GlState::Slot(GLenum capability) {
  switch (capability) {
    case GL_BLEND: return 0;
    case GL_CULL_FACE: return 1;
    case GL_DEPTH_TEST: return 2;
    case GL_SCISSOR_TEST: return 3;
    default: return -1;
  }
}

void GlState::Set(GLenum capability, bool on) {
  int slot = Slot(capability);
  int value = on ? 1 : 0;
  // A capability without a slot has no remembered value and is sent every time.
  if (slot >= 0 && _caps[static_cast<std::size_t>(slot)] == value) {
    ++_counters.skipped;
    return;
  }
  if (slot >= 0) _caps[static_cast<std::size_t>(slot)] = value;
  ++_counters.stateChanges;
  if (on) glEnable(capability);
  else glDisable(capability);
}

void GlState::DepthMask(bool on) {
  int value = on ? 1 : 0;
  if (_depthMask == value) {
    ++_counters.skipped;
    return;
  }
  _depthMask = value;
  ++_counters.stateChanges;
  glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void GlState::FrontFace(GLenum mode) {
  if (_frontFace == mode) {
    ++_counters.skipped;
    return;
  }
  _frontFace = mode;
  ++_counters.stateChanges;
  glFrontFace(mode);
}

}  // namespace engine
