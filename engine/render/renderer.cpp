/*
 * Turns the world into backend calls for one frame. Render() sorts the enabled cameras and runs
 * DrawCamera() for each, or shows a kept picture of the scene while the UI list holds it, then
 * draws the UI on top. DrawCamera() sets the view and lighting, clears, fills the shared queue
 * with what the camera may see, and lets the queue call back with batches and single items. The
 * counters in _stats start from zero in each Render() and add up over all cameras.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/frustum.h"
#include "engine/render/light.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_settings.h"
#include "engine/render/skinned_mesh_renderer.h"

namespace engine {

Renderer::Renderer(std::unique_ptr<RenderBackend> backend) : _backend(std::move(backend)) {
  // A null backend is replaced, so the other methods can use _backend without checking it.
  if (!_backend) _backend = std::make_unique<NullBackend>();
}

bool Renderer::Initialize(std::string& error) { return _backend->Initialize(error); }

bool Renderer::ContextLost(std::string& error) {
  _backend->ContextLost();
  // Forgetting the kept picture makes the next held frame draw the scene again instead of showing
  // one that went with the old context. This happens even if Initialize() then fails.
  _sceneKept = false;
  return _backend->Initialize(error);
}

void Renderer::Render(World& world) { Render(world, Screen::Width(), Screen::Height()); }

void Renderer::Render(World& world, int width, int height) {
  _stats = Stats{};
  _backend->BeginFrame(width, height);

  std::vector<Camera*> cameras;
  for (Camera* c : world.FindObjectsOfType<Camera>())
    if (c->Enabled()) cameras.push_back(c);
  // Stable, so cameras of equal depth stay in the order the world listed them.
  std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->Depth() < b->Depth(); });
  UiDrawList* ui = world.Find<UiDrawList>();
  const bool held = ui && ui->SceneHeld();
  // The hold has ended: the picture is released before the scene is drawn live again.
  if (!held && _sceneKept) {
    _backend->ReleaseSceneCapture();
    _sceneKept = false;
  }
  // The kept picture serves only at the size it was taken; a resize during the hold takes the
  // other branch and captures anew.
  if (held && _sceneKept && width == _keptWidth && height == _keptHeight) {
    _backend->DrawSceneCapture();
  } else {
    // The backend may decline to capture. The scene is then drawn directly, and since _sceneKept
    // becomes false the capture is tried again on the next held frame.
    const bool capture = held && _backend->BeginSceneCapture(width, height);
    if (cameras.empty()) _backend->Clear(true, true, Color::Black());
    for (Camera* c : cameras) DrawCamera(*c, world, width, height);
    if (capture) {
      _backend->EndSceneCapture();
      _backend->DrawSceneCapture();
    }
    _sceneKept = capture;
    _keptWidth = width, _keptHeight = height;
  }
  // Counts the enabled cameras even when the kept picture was shown and none of them was drawn;
  // the scene counters stay 0 in that case.
  _stats.cameras = static_cast<int>(cameras.size());

  if (ui) {
    _stats.uiQuads = static_cast<int>(ui->Size());
    if (ui->Size() > 0) _backend->DrawUi(ui->Quads());
    // The list lasts one frame, so whatever should stay on screen has to be added again before the
    // next Render().
    ui->Clear();
  }
  _backend->EndFrame();
}

namespace {

// The first enabled light in the world's order is the only one used. With none, the light fields
// keep the defaults of LightingState, while ambient, fog, toon and rim come from the world's
// settings either way.
LightingState CurrentLighting(World& world) {
  LightingState l;
  for (Light* light : world.FindObjectsOfType<Light>()) {
    if (!light->Enabled()) continue;
    l.hasLight = true;
    l.direction = light->Direction();
    l.color = light->GetColor();
    l.intensity = light->Intensity();
    break;
  }
  const RenderSettings::State& s = RenderSettings::Of(world);
  l.ambient = s.ambient;
  l.fog = s.fog;
  l.fogMode = s.fogMode;
  l.fogColor = s.fogColor;
  l.fogStart = s.fogStart;
  l.fogEnd = s.fogEnd;
  l.fogDensity = s.fogDensity;
  l.toon = s.toon;
  l.rim = s.rim;
  return l;
}

}  // namespace

void Renderer::DrawCamera(Camera& camera, World& world, int width, int height) {
  const Transform* ct = camera.GetTransform();
  ViewState view;
  view.view = camera.WorldToCameraMatrix();
  // A height of 0 would divide by zero, so the aspect falls back to 1; 100 x 200 gives 0.5.
  float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  view.projection = Matrix4x4::Perspective(camera.FieldOfView(), aspect, camera.NearClipPlane(), camera.FarClipPlane());
  view.viewProjection = view.projection * view.view;
  view.cameraPosition = ct->Position();
  _backend->SetView(view, CurrentLighting(world));

  const auto& sky = RenderSettings::Of(world).skybox;
  switch (camera.ClearFlags()) {
    case CameraClearFlags::Skybox:
      if (sky && sky->GetKind() == Material::Kind::Sky) {
        // Only depth is cleared, as the sky paints the colour. A missing sky, or a material of
        // another kind, falls back to a full clear below.
        _backend->Clear(false, true, camera.BackgroundColor());
        _backend->DrawSky(*sky);
      } else {
        _backend->Clear(true, true, camera.BackgroundColor());
      }
      break;
    case CameraClearFlags::SolidColor: _backend->Clear(true, true, camera.BackgroundColor()); break;
    case CameraClearFlags::Depth: _backend->Clear(false, true, camera.BackgroundColor()); break;
    case CameraClearFlags::Nothing: break;
  }

  const Vector3 forward = ct->Forward();
  // Depth is measured along the view direction, not as straight distance: from the origin looking
  // along +z, both (0, 0, 10) and (5, 0, 10) have depth 10.
  auto depthOf = [&](Vector3 p) { return Vector3::Dot(p - view.cameraPosition, forward); };
  const Frustum frustum(view.viewProjection);
  // The queue outlives the call, so the previous camera's items must go before this one's are
  // added.
  _queue.Clear();

  for (MeshRenderer* r : world.FindObjectsOfType<MeshRenderer>()) {
    if (!r->Enabled()) continue;
    GameObject* go = r->GetGameObject();
    if (!camera.DrawsLayer(go->Layer())) continue;
    auto* filter = go->GetComponent<MeshFilter>();
    if (!filter || !filter->SharedMesh() || filter->SharedMesh()->indices.empty()) continue;
    const Material& m = r->SharedMaterial() ? *r->SharedMaterial() : *Material::Missing();
    const Transform& transform = *go->GetTransform();
    const MeshRenderer::WorldBox& box = r->WorldBounds(*filter->SharedMesh(), transform);
    if (!frustum.Intersects(box.bounds)) {
      // Counted per camera: an object outside the view of two cameras adds 2.
      ++_stats.culled;
      continue;
    }
    _queue.AddMesh(filter->SharedMesh(), m, transform.LocalToWorldMatrix(), depthOf(box.center));
  }
  for (SkinnedMeshRenderer* r : world.FindObjectsOfType<SkinnedMeshRenderer>()) {
    if (!r->Enabled()) continue;
    GameObject* go = r->GetGameObject();
    if (!camera.DrawsLayer(go->Layer()) || !r->SharedMesh() || r->SharedMesh()->indices.empty()) continue;
    const Material& m = r->SharedMaterial() ? *r->SharedMaterial() : *Material::Missing();
    // Skinned meshes get no view test here. Opaque ones are queued at depth 0, which spares
    // working out a sort position.
    _queue.AddSkinned(*r, r->SharedMesh(), m, m.IsTransparent() ? depthOf(r->SortPosition()) : 0.0f);
  }
  for (ParticleSystem* ps : world.FindObjectsOfType<ParticleSystem>()) {
    if (!ps->Enabled() || ps->ParticleCount() == 0 || !camera.DrawsLayer(ps->GetGameObject()->Layer())) continue;
    // A system is sorted as a whole by its object's position, not particle by particle.
    _queue.AddParticles(*ps, depthOf(ps->GetTransform()->Position()));
  }

  const Vector3 right = ct->Right(), up = ct->Up();
  auto meshes = [&](const std::shared_ptr<Mesh>& mesh, const MeshInstance* instances, std::size_t count) {
    _backend->DrawMeshInstances(mesh, instances, count);
    ++_stats.batches;
    (instances[0].material->IsTransparent() ? _stats.transparent : _stats.opaque) += static_cast<int>(count);
  };
  // Takes the queue's items that are not plain mesh batches: a skinned item returns early, and
  // what remains is a particle system.
  auto other = [&](const RenderQueue::Item& t) {
    if (t.skinned) {
      t.skinned->ComputeSkinMatrices(_skin);
      _backend->DrawSkinnedMesh(*t.mesh, *t.material, _skin);
      ++(t.material->IsTransparent() ? _stats.transparent : _stats.opaque);
      ++_stats.skinned;
      ++_stats.batches;
      return;
    }
    _billboards.clear();
    for (const auto& p : t.particles->Particles()) {
      float half = t.particles->CurrentSize(p) * 0.5f;
      Color c = t.particles->CurrentColor(p);
      float rad = p.rotation * Mathf::Deg2Rad;
      // The camera's right and up axes, turned by the particle's rotation and scaled to half its
      // size, keep the quad facing the camera. At 90 degrees r points along up and u along minus
      // right.
      Vector3 r = (right * std::cos(rad) + up * std::sin(rad)) * half;
      Vector3 u = (up * std::cos(rad) - right * std::sin(rad)) * half;
      // The four corners go round the edge of the quad, so their order matters to whoever joins
      // them up. For size 2 without rotation they lie 1 unit from the centre along each axis.
      _billboards.push_back({p.position - r - u, {0, 0}, c});
      _billboards.push_back({p.position - r + u, {0, 1}, c});
      _billboards.push_back({p.position + r + u, {1, 1}, c});
      _billboards.push_back({p.position + r - u, {1, 0}, c});
    }
    _backend->DrawBillboards(_billboards, t.particles->SharedMaterial().get());
    ++_stats.particleSystems;
    ++_stats.batches;
    _stats.particles += t.particles->ParticleCount();
  };
  _queue.Draw(meshes, other);
}

}  // namespace engine
