#pragma once
// RenderBackend: what the Renderer asks of a graphics API, one frame at a
// time. The GLES backend draws; the null backend draws nothing and keeps a
// count of what it was asked, for headless runs and tests.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_settings.h"
#include "engine/render/ui_draw_list.h"

namespace engine {

struct ViewState {
  Matrix4x4 view;
  Matrix4x4 projection;
  Matrix4x4 viewProjection;
  Vector3 cameraPosition;
};

struct LightingState {
  bool hasLight = false;
  Vector3 direction{0, -1, 0};  // the way the light travels
  Color color = Color::White();
  float intensity = 1;
  Color ambient = Color::White();
  bool fog = false;
  FogMode fogMode = FogMode::Linear;
  Color fogColor;
  float fogStart = 0, fogEnd = 300, fogDensity = 0.01f;
  float toon = 0, rim = 0;  // RenderSettings::State's lighting model
};

// One corner of a camera-facing particle quad (four per quad).
struct BillboardVertex {
  Vector3 position;
  Vector2 uv;
  Color color;
};

// One object of a batch drawn at once: where it stands and its own material
// (the materials of one batch differ at most in their colour).
struct MeshInstance {
  Matrix4x4 model;
  const Material* material;
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual const char* Name() const = 0;
  // False with a message when the backend cannot draw (no context, a shader
  // that does not compile).
  virtual bool Initialize(std::string& error) = 0;

  virtual void BeginFrame(int width, int height) = 0;
  virtual void Clear(bool color, bool depth, Color clearColor) = 0;
  virtual void SetView(const ViewState& view, const LightingState& lighting) = 0;
  virtual void DrawSky(const Material& sky) = 0;
  // Blended without depth writes when the material is transparent.
  virtual void DrawMesh(const std::shared_ptr<Mesh>& mesh, const Material& material, const Matrix4x4& model) = 0;
  // Objects sharing `mesh` and all of their materials but the colour (so all
  // opaque or all transparent), all mirrored or none, drawn in the order
  // given (later ones blend over earlier ones). Backends without instancing
  // draw them one by one.
  virtual void DrawMeshInstances(const std::shared_ptr<Mesh>& mesh, const MeshInstance* instances, std::size_t count);
  // A skinned mesh posed by `skin` (one matrix per bone, from the mesh's
  // space into the world). Backends without skinning of their own get the
  // mesh posed on the CPU and drawn as a plain mesh.
  virtual void DrawSkinnedMesh(const std::shared_ptr<Mesh>& mesh, const Material& material,
                               const std::vector<Matrix4x4>& skin);
  virtual void DrawBillboards(const std::vector<BillboardVertex>& quads, const Material* material) = 0;
  // Screen-space quads over everything, in order.
  virtual void DrawUi(const std::vector<UiQuad>& quads) = 0;
  // The scene kept in a picture of the screen's size: what is drawn between
  // BeginSceneCapture and EndSceneCapture goes there (false: the backend
  // keeps none, and draws on the screen), and DrawSceneCapture puts it on the
  // screen again. ReleaseSceneCapture lets the picture go.
  virtual bool BeginSceneCapture(int /*width*/, int /*height*/) { return false; }
  virtual void EndSceneCapture() {}
  virtual void DrawSceneCapture() {}
  virtual void ReleaseSceneCapture() {}
  virtual void EndFrame() = 0;
  // The graphics context was lost and a new one is current: whatever the
  // backend kept on the GPU is gone. The next Initialize builds it again;
  // meshes and textures go up again from their CPU copies when next drawn.
  virtual void ContextLost() {}
};

class NullBackend : public RenderBackend {
 public:
  struct MeshDraw {
    const Mesh* mesh;
    const Material* material;
    Matrix4x4 model;
  };
  struct SkinnedDraw {
    const Mesh* mesh;
    const Material* material;
    std::vector<Matrix4x4> skin;
  };
  // What the last frame asked for.
  struct Frame {
    int width = 0, height = 0;
    int clears = 0;
    Color lastClearColor;
    int skies = 0;
    std::vector<MeshDraw> meshes;
    std::vector<std::size_t> batches;  // the objects of each batch of meshes, in order
    std::vector<SkinnedDraw> skinnedMeshes;
    int billboardQuads = 0;
    int uiQuads = 0;
  };

  const char* Name() const override { return "null"; }
  bool Initialize(std::string&) override { return true; }
  void BeginFrame(int width, int height) override;
  void Clear(bool color, bool depth, Color clearColor) override;
  void SetView(const ViewState&, const LightingState&) override {}
  void DrawSky(const Material&) override { ++_frame.skies; }
  void DrawMesh(const std::shared_ptr<Mesh>& mesh, const Material& material, const Matrix4x4& model) override {
    _frame.meshes.push_back({mesh.get(), &material, model});
  }
  void DrawMeshInstances(const std::shared_ptr<Mesh>& mesh, const MeshInstance* instances, std::size_t count) override {
    _frame.batches.push_back(count);
    RenderBackend::DrawMeshInstances(mesh, instances, count);
  }
  void DrawSkinnedMesh(const std::shared_ptr<Mesh>& mesh, const Material& material,
                       const std::vector<Matrix4x4>& skin) override {
    _frame.skinnedMeshes.push_back({mesh.get(), &material, skin});
  }
  void DrawBillboards(const std::vector<BillboardVertex>& quads, const Material*) override {
    _frame.billboardQuads += static_cast<int>(quads.size() / 4);
  }
  void DrawUi(const std::vector<UiQuad>& quads) override { _frame.uiQuads += static_cast<int>(quads.size()); }
  void EndFrame() override { ++_frames; }

  const Frame& LastFrame() const { return _frame; }
  int FramesDrawn() const { return _frames; }

 private:
  Frame _frame;
  int _frames = 0;
};

}  // namespace engine
