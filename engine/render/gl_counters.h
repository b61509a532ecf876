#pragma once
// GlCounters: what the GLES backend sent to the driver in one frame, by kind.
// A call that would set a value already in place never reaches the driver;
// `skipped` counts those.
namespace engine {

struct GlCounters {
  int drawCalls = 0;       // glDrawArrays / glDrawElements / glDrawElementsInstanced
  int instancedDraws = 0;  // of drawCalls, those drawing more than one instance
  int instances = 0;       // objects drawn by all draw calls
  long triangles = 0;
  int clears = 0;
  int programBinds = 0;
  int textureBinds = 0;
  int vertexArrayBinds = 0;
  int stateChanges = 0;  // enable/disable, depth mask, front face, active texture unit
  int uniformUploads = 0;
  int uniformLookups = 0;  // glGetUniformLocation
  int bufferUploads = 0;   // glBufferData / glBufferSubData
  int bufferBinds = 0;     // a uniform block's buffer range
  int skipped = 0;  // calls the state cache kept from the driver: the value was in place
  int uiDraws = 0;  // of drawCalls, the UI's

  int Total() const {
    return drawCalls + clears + programBinds + textureBinds + vertexArrayBinds + stateChanges + uniformUploads +
           uniformLookups + bufferUploads + bufferBinds;
  }
};

}  // namespace engine
