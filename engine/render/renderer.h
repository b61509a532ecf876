#pragma once
// Renderer: draws the world through a backend, once per frame, after the
// frame has run: every enabled camera in order of depth (sky or clear, opaque
// renderers, then transparent renderers and particles from far to near),
// then the UI draw list over it all, which it clears. Mesh renderers whose
// world box lies outside the camera's view are left out, and what is left
// goes through a render queue that hands the backend whole batches of
// objects sharing a mesh and a material's state.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/render_backend.h"
#include "engine/render/render_queue.h"

namespace engine {

class World;
class Camera;

class Renderer {
 public:
  explicit Renderer(std::unique_ptr<RenderBackend> backend);

  // False with a message when the backend cannot draw; the window mode turns
  // this into a non-zero exit.
  bool Initialize(std::string& error);
  // The graphics context was lost and a new one is current: the backend
  // starts again on it, and a held scene is drawn afresh (its picture was on
  // the GPU). False with a message when it cannot draw there.
  bool ContextLost(std::string& error);
  // Draws at Screen::Width() x Screen::Height().
  void Render(World& world);
  void Render(World& world, int width, int height);

  RenderBackend& Backend() { return *_backend; }

  struct Stats {
    int cameras = 0;
    int opaque = 0;
    int skinned = 0;  // of opaque and transparent, those drawn skinned
    int transparent = 0;
    int particleSystems = 0;
    int particles = 0;
    int uiQuads = 0;
    int culled = 0;   // mesh renderers wholly outside their camera's view
    int batches = 0;  // what the backend was asked to draw (one instanced batch counts once)
  };
  const Stats& LastFrame() const { return _stats; }

 private:
  void DrawCamera(Camera& camera, World& world, int width, int height);

  std::unique_ptr<RenderBackend> _backend;
  Stats _stats;
  bool _sceneKept = false;  // the held scene is in the backend's picture
  int _keptWidth = 0, _keptHeight = 0;
  std::vector<BillboardVertex> _billboards;
  std::vector<Matrix4x4> _skin;
  RenderQueue _queue;
};

}  // namespace engine
