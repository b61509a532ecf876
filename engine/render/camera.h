#pragma once
// Camera: a perspective view of the world from its object's transform,
// looking along +z. Cameras draw in order of depth (lowest first); each clears
// to the sky, to its background colour, only the depth, or nothing, and draws
// the objects whose layer is in its culling mask.
#include <cstdint>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace engine {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Behaviour {
 public:
  Camera();
  ~Camera() override;

  float FieldOfView() const { return _fieldOfView; }  // vertical, degrees
  void SetFieldOfView(float deg) { _fieldOfView = deg; }
  float NearClipPlane() const { return _near; }
  void SetNearClipPlane(float d) { _near = d; }
  float FarClipPlane() const { return _far; }
  void SetFarClipPlane(float d) { _far = d; }
  CameraClearFlags ClearFlags() const { return _clearFlags; }
  void SetClearFlags(CameraClearFlags flags) { _clearFlags = flags; }
  Color BackgroundColor() const { return _background; }
  void SetBackgroundColor(Color c) { _background = c; }
  // Bit n set: objects on layer n are drawn.
  std::uint32_t CullingMask() const { return _cullingMask; }
  void SetCullingMask(std::uint32_t mask) { _cullingMask = mask; }
  bool DrawsLayer(int layer) const { return layer >= 0 && layer < 32 && (_cullingMask >> layer) & 1u; }
  float Depth() const { return _depth; }
  void SetDepth(float depth) { _depth = depth; }

  // The screen is Screen::Width() x Screen::Height() unless the renderer says
  // otherwise.
  float Aspect() const;
  Matrix4x4 ProjectionMatrix() const;
  Matrix4x4 WorldToCameraMatrix() const;
  // Screen pixels (origin bottom left) and, in z, the distance along the view.
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  // The unit direction of the ray from the camera through a screen point.
  Vector3 ScreenPointToDirection(Vector2 screen) const;

  // The enabled camera tagged "MainCamera" (else the first enabled camera) of
  // the current world; null when there is none.
  static Camera* Main();

  // Configured fields for scene data (see render_components.h).
  template <class T>
  static void Reflect(T& t) {
    t.Property("fieldOfView", &Camera::FieldOfView, &Camera::SetFieldOfView);
    t.Property("nearClipPlane", &Camera::NearClipPlane, &Camera::SetNearClipPlane);
    t.Property("farClipPlane", &Camera::FarClipPlane, &Camera::SetFarClipPlane);
    t.Property("clearFlags", &Camera::ClearFlags, &Camera::SetClearFlags);
    t.Property("backgroundColor", &Camera::BackgroundColor, &Camera::SetBackgroundColor);
    t.Property("cullingMask", &Camera::CullingMask, &Camera::SetCullingMask);
    t.Property("depth", &Camera::Depth, &Camera::SetDepth);
  }

 private:
  float _fieldOfView = 60;
  float _near = 0.3f;
  float _far = 1000;
  CameraClearFlags _clearFlags = CameraClearFlags::Skybox;
  Color _background{0.19f, 0.3f, 0.47f, 1};
  std::uint32_t _cullingMask = 0xFFFFFFFFu;
  float _depth = 0;
};

}  // namespace engine
