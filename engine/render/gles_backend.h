#pragma once
// GlesBackend: OpenGL ES 3.0, the same shaders on the phone and on the desktop
// (where Mesa provides GLES). Needs a current context when Initialize runs and
// for as long as it draws; the window layer makes one.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/gl_counters.h"
#include "engine/render/render_backend.h"

namespace engine {

class GlesBackend : public RenderBackend {
 public:
  GlesBackend();
  ~GlesBackend() override;
  GlesBackend(const GlesBackend&) = delete;
  GlesBackend& operator=(const GlesBackend&) = delete;

  const char* Name() const override { return "gles3"; }
  bool Initialize(std::string& error) override;
  void BeginFrame(int width, int height) override;
  void Clear(bool color, bool depth, Color clearColor) override;
  void SetView(const ViewState& view, const LightingState& lighting) override;
  void DrawSky(const Material& sky) override;
  void DrawMesh(const std::shared_ptr<Mesh>& mesh, const Material& material, const Matrix4x4& model) override;
  void DrawMeshInstances(const std::shared_ptr<Mesh>& mesh, const MeshInstance* instances, std::size_t count) override;
  void DrawSkinnedMesh(const std::shared_ptr<Mesh>& mesh, const Material& material,
                       const std::vector<Matrix4x4>& skin) override;
  void DrawBillboards(const std::vector<BillboardVertex>& quads, const Material* material) override;
  void DrawUi(const std::vector<UiQuad>& quads) override;
  bool BeginSceneCapture(int width, int height) override;
  void EndSceneCapture() override;
  void DrawSceneCapture() override;
  void ReleaseSceneCapture() override;
  void EndFrame() override;
  void ContextLost() override;

  // What the last finished frame sent to the driver.
  const GlCounters& LastFrameCounters() const;

  // Compiles and links one program; 0 with a message naming the shader and
  // carrying the GL's log when it fails.
  static unsigned BuildProgram(const std::string& name, const char* vertexSource, const char* fragmentSource,
                               std::string& error);

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace engine
