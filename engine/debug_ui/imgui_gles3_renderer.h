#pragma once
// ImGuiGles3Renderer: draws Dear ImGui's draw lists with OpenGL ES 3.0 over
// whatever the frame holds, in the context that is current (the engine's
// window, on the desktop, offscreen and on the phone alike). It leaves the
// GL state as it found it.
#include <string>

struct ImDrawData;

namespace engine {

class ImGuiGles3Renderer {
 public:
  ImGuiGles3Renderer() = default;
  ~ImGuiGles3Renderer();
  ImGuiGles3Renderer(const ImGuiGles3Renderer&) = delete;
  ImGuiGles3Renderer& operator=(const ImGuiGles3Renderer&) = delete;

  // Compiles the shaders and uploads the current ImGui context's font atlas.
  bool Initialize(std::string& error);
  void Render(const ImDrawData* data, int framebufferWidth, int framebufferHeight);
  void Shutdown();

 private:
  unsigned _program = 0, _vao = 0, _vbo = 0, _ibo = 0, _font = 0;
  int _projection = -1, _texture = -1;
};

}  // namespace engine
