#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_settings.h"
#include "engine/render/skinned_mesh_renderer.h"

namespace engine {

Renderer::Renderer(std::unique_ptr<RenderBackend> backend) : _backend(std::move(backend)) {
  if (!_backend) _backend = std::make_unique<NullBackend>();
}

bool Renderer::Initialize(std::string& error) { return _backend->Initialize(error); }

void Renderer::Render(World& world) { Render(world, Screen::Width(), Screen::Height()); }

void Renderer::Render(World& world, int width, int height) {
  _stats = Stats{};
  _backend->BeginFrame(width, height);

  std::vector<Camera*> cameras;
  for (Camera* c : world.FindObjectsOfType<Camera>())
    if (c->Enabled()) cameras.push_back(c);
  std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->Depth() < b->Depth(); });
  if (cameras.empty()) _backend->Clear(true, true, Color::Black());
  for (Camera* c : cameras) DrawCamera(*c, world, width, height);
  _stats.cameras = static_cast<int>(cameras.size());

  if (UiDrawList* ui = world.Find<UiDrawList>()) {
    _stats.uiQuads = static_cast<int>(ui->Size());
    if (ui->Size() > 0) _backend->DrawUi(ui->Quads());
    ui->Clear();
  }
  _backend->EndFrame();
}

namespace {

struct Transparent {
  float depth;
  const std::shared_ptr<Mesh>* mesh;
  const Material* material;
  Matrix4x4 model;
  ParticleSystem* particles;
  SkinnedMeshRenderer* skinned = nullptr;
};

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
  return l;
}

}  // namespace

void Renderer::DrawCamera(Camera& camera, World& world, int width, int height) {
  const Transform* ct = camera.GetTransform();
  ViewState view;
  view.view = camera.WorldToCameraMatrix();
  float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  view.projection = Matrix4x4::Perspective(camera.FieldOfView(), aspect, camera.NearClipPlane(), camera.FarClipPlane());
  view.viewProjection = view.projection * view.view;
  view.cameraPosition = ct->Position();
  _backend->SetView(view, CurrentLighting(world));

  const auto& sky = RenderSettings::Of(world).skybox;
  switch (camera.ClearFlags()) {
    case CameraClearFlags::Skybox:
      if (sky && sky->GetKind() == Material::Kind::Sky) {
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
  auto depthOf = [&](Vector3 p) { return Vector3::Dot(p - view.cameraPosition, forward); };
  std::vector<Transparent> transparent;

  for (MeshRenderer* r : world.FindObjectsOfType<MeshRenderer>()) {
    if (!r->Enabled()) continue;
    GameObject* go = r->GetGameObject();
    if (!camera.DrawsLayer(go->Layer())) continue;
    auto* filter = go->GetComponent<MeshFilter>();
    if (!filter || !filter->SharedMesh() || filter->SharedMesh()->indices.empty()) continue;
    const Material& m = r->SharedMaterial() ? *r->SharedMaterial() : *Material::Missing();
    const Matrix4x4& model = go->GetTransform()->LocalToWorldMatrix();
    if (m.IsTransparent()) {
      Vector3 centre = model.MultiplyPoint3x4(filter->SharedMesh()->BoundsCenter());
      transparent.push_back({depthOf(centre), &filter->SharedMesh(), &m, model, nullptr});
    } else {
      _backend->DrawMesh(filter->SharedMesh(), m, model);
      ++_stats.opaque;
    }
  }
  for (SkinnedMeshRenderer* r : world.FindObjectsOfType<SkinnedMeshRenderer>()) {
    if (!r->Enabled()) continue;
    GameObject* go = r->GetGameObject();
    if (!camera.DrawsLayer(go->Layer()) || !r->SharedMesh() || r->SharedMesh()->indices.empty()) continue;
    const Material& m = r->SharedMaterial() ? *r->SharedMaterial() : *Material::Missing();
    if (m.IsTransparent()) {
      transparent.push_back({depthOf(r->SortPosition()), &r->SharedMesh(), &m, Matrix4x4{}, nullptr, r});
      continue;
    }
    r->ComputeSkinMatrices(_skin);
    _backend->DrawSkinnedMesh(r->SharedMesh(), m, _skin);
    ++_stats.opaque;
    ++_stats.skinned;
  }
  for (ParticleSystem* ps : world.FindObjectsOfType<ParticleSystem>()) {
    if (!ps->Enabled() || ps->ParticleCount() == 0 || !camera.DrawsLayer(ps->GetGameObject()->Layer())) continue;
    transparent.push_back({depthOf(ps->GetTransform()->Position()), nullptr, nullptr, Matrix4x4{}, ps});
  }
  std::stable_sort(transparent.begin(), transparent.end(),
                   [](const Transparent& a, const Transparent& b) { return a.depth > b.depth; });

  const Vector3 right = ct->Right(), up = ct->Up();
  for (const Transparent& t : transparent) {
    if (t.skinned) {
      t.skinned->ComputeSkinMatrices(_skin);
      _backend->DrawSkinnedMesh(*t.mesh, *t.material, _skin);
      ++_stats.transparent;
      ++_stats.skinned;
      continue;
    }
    if (!t.particles) {
      _backend->DrawMesh(*t.mesh, *t.material, t.model);
      ++_stats.transparent;
      continue;
    }
    _billboards.clear();
    for (const auto& p : t.particles->Particles()) {
      float half = t.particles->CurrentSize(p) * 0.5f;
      Color c = t.particles->CurrentColor(p);
      float rad = p.rotation * Mathf::Deg2Rad;
      Vector3 r = (right * std::cos(rad) + up * std::sin(rad)) * half;
      Vector3 u = (up * std::cos(rad) - right * std::sin(rad)) * half;
      _billboards.push_back({p.position - r - u, {0, 0}, c});
      _billboards.push_back({p.position - r + u, {0, 1}, c});
      _billboards.push_back({p.position + r + u, {1, 1}, c});
      _billboards.push_back({p.position + r - u, {1, 0}, c});
    }
    _backend->DrawBillboards(_billboards, t.particles->SharedMaterial().get());
    ++_stats.particleSystems;
    _stats.particles += t.particles->ParticleCount();
  }
}

}  // namespace engine
