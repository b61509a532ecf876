#pragma once
// Light: the scene's directional light, shining along its object's +z. Only
// the first enabled light is used; the rest of the lighting is the ambient
// colour of RenderSettings.
#include "engine/core/behaviour.h"
#include "engine/core/math.h"

namespace engine {

class Light : public Behaviour {
 public:
  Color GetColor() const { return _color; }
  void SetColor(Color c) { _color = c; }
  float Intensity() const { return _intensity; }
  void SetIntensity(float i) { _intensity = i; }
  Vector3 Direction() const;  // world space, unit

  template <class T>
  static void Reflect(T& t) {
    t.Property("color", &Light::GetColor, &Light::SetColor);
    t.Property("intensity", &Light::Intensity, &Light::SetIntensity);
  }

 private:
  Color _color{1, 0.96f, 0.9f, 1};
  float _intensity = 1;
};

}  // namespace engine
