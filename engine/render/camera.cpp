#include "engine/render/camera.h"

#include <algorithm>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"

namespace engine {

namespace {
// Every live camera, of every world: Main() is asked several times a frame,
// and a walk over the world's objects for the few cameras costs far more
// than this list.
std::vector<Camera*>& LiveCameras() {
  static std::vector<Camera*> cameras;
  return cameras;
}

// Before, in the order World::FindObjectsOfType meets them: by object, then
// by place among the object's components.
bool MetBefore(const Camera* a, const Camera* b) {
  const GameObject *ga = a->GetGameObject(), *gb = b->GetGameObject();
  if (ga != gb) return ga->InstanceId() < gb->InstanceId();
  for (const auto& c : ga->Components()) {
    if (c.get() == a) return true;
    if (c.get() == b) return false;
  }
  return false;
}
}  // namespace

Camera::Camera() { LiveCameras().push_back(this); }

Camera::~Camera() {
  auto& cameras = LiveCameras();
  cameras.erase(std::remove(cameras.begin(), cameras.end(), this), cameras.end());
}

float Camera::Aspect() const {
  int h = Screen::Height();
  return h > 0 ? static_cast<float>(Screen::Width()) / static_cast<float>(h) : 1.0f;
}

Matrix4x4 Camera::ProjectionMatrix() const { return Matrix4x4::Perspective(_fieldOfView, Aspect(), _near, _far); }

Matrix4x4 Camera::WorldToCameraMatrix() const {
  // Scale on a camera's object must not distort the view.
  const Transform* t = GetTransform();
  return Matrix4x4::TRS(t->Position(), t->Rotation(), Vector3::One()).Inverse();
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Vector3 view = WorldToCameraMatrix().MultiplyPoint3x4(world);
  Vector3 ndc = ProjectionMatrix().MultiplyPoint(view);
  return {(ndc.x * 0.5f + 0.5f) * Screen::Width(), (ndc.y * 0.5f + 0.5f) * Screen::Height(), view.z};
}

Vector3 Camera::ScreenPointToDirection(Vector2 screen) const {
  float ndcX = screen.x / Screen::Width() * 2 - 1, ndcY = screen.y / Screen::Height() * 2 - 1;
  float tanHalf = std::tan(_fieldOfView * Mathf::Deg2Rad * 0.5f);
  Vector3 view{ndcX * tanHalf * Aspect(), ndcY * tanHalf, 1.0f};
  return GetTransform()->TransformDirection(view.Normalized());
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  float ndcX = screen.x / Screen::Width() * 2 - 1, ndcY = screen.y / Screen::Height() * 2 - 1;
  float tanHalf = std::tan(_fieldOfView * Mathf::Deg2Rad * 0.5f);
  Vector3 view{ndcX * tanHalf * Aspect() * screen.z, ndcY * tanHalf * screen.z, screen.z};
  return WorldToCameraMatrix().Inverse().MultiplyPoint3x4(view);
}

Camera* Camera::Main() {
  World* world = World::Current();
  if (!world) return nullptr;
  Camera *tagged = nullptr, *first = nullptr;
  for (Camera* c : LiveCameras()) {
    GameObject* go = c->GetGameObject();
    if (!go || go->GetWorld() != world || go->IsPendingDestroy() || !go->ActiveInHierarchy() || !c->Enabled()) continue;
    if (c->CompareTag("MainCamera") && (!tagged || MetBefore(c, tagged))) tagged = c;
    if (!first || MetBefore(c, first)) first = c;
  }
  return tagged ? tagged : first;
}

}  // namespace engine
