/*
 * Pushes the component's fields one by one into RenderSettings through static setters; Awake runs
 * this once, so later edits to the fields need another Apply() to take effect.
 */
#include "engine/render/scene_render_settings.h"

namespace engine {

void SceneRenderSettings::Apply() const {
  RenderSettings::SetAmbientLight(ambientLight);
  RenderSettings::SetFog(fog);
  RenderSettings::SetFogColor(fogColor);
  RenderSettings::SetFogMode(fogMode);
  RenderSettings::SetFogStartDistance(fogStartDistance);
  RenderSettings::SetFogEndDistance(fogEndDistance);
  RenderSettings::SetFogDensity(fogDensity);
  RenderSettings::SetToonShading(toonShading);
  RenderSettings::SetRimLight(rimLight);
  RenderSettings::SetSkybox(skybox);
}

}  // namespace engine
