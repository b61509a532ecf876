#pragma once
// SceneRenderSettings: the lighting environment of a scene as data (ambient
// colour, fog, lighting model, sky), applied to RenderSettings when the scene's object wakes.
#include <memory>

#include "engine/core/behaviour.h"
#include "engine/render/render_settings.h"

namespace engine {

class SceneRenderSettings : public Behaviour {
 public:
  Color ambientLight{0.4f, 0.4f, 0.45f, 1};
  bool fog = false;
  Color fogColor{0.5f, 0.5f, 0.5f, 1};
  FogMode fogMode = FogMode::Linear;
  float fogStartDistance = 0;
  float fogEndDistance = 300;
  float fogDensity = 0.01f;
  float toonShading = 0;
  float rimLight = 0;
  std::shared_ptr<Material> skybox;

  void Apply() const;
  void Awake() override { Apply(); }

  template <class T>
  static void Reflect(T& t) {
    t.Field("ambientLight", &SceneRenderSettings::ambientLight);
    t.Field("fog", &SceneRenderSettings::fog);
    t.Field("fogColor", &SceneRenderSettings::fogColor);
    t.Field("fogMode", &SceneRenderSettings::fogMode);
    t.Field("fogStartDistance", &SceneRenderSettings::fogStartDistance);
    t.Field("fogEndDistance", &SceneRenderSettings::fogEndDistance);
    t.Field("fogDensity", &SceneRenderSettings::fogDensity);
    t.Field("toonShading", &SceneRenderSettings::toonShading);
    t.Field("rimLight", &SceneRenderSettings::rimLight);
    t.Field("skybox", &SceneRenderSettings::skybox);
  }
};

}  // namespace engine
