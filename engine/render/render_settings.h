#pragma once
// The scene's lighting environment: ambient colour, fog and the sky material.
// Static, as the game reads and sets it from anywhere; Reset() restores the
// defaults between scenes and tests.
#include <memory>

#include "engine/core/math.h"
#include "engine/render/material.h"

namespace engine {

enum class FogMode { Linear, Exponential, ExponentialSquared };

class RenderSettings {
 public:
  static Color AmbientLight();
  static void SetAmbientLight(Color c);

  static bool Fog();
  static void SetFog(bool on);
  static Color FogColor();
  static void SetFogColor(Color c);
  static FogMode GetFogMode();
  static void SetFogMode(FogMode mode);
  static float FogStartDistance();
  static void SetFogStartDistance(float d);
  static float FogEndDistance();
  static void SetFogEndDistance(float d);
  static float FogDensity();
  static void SetFogDensity(float d);

  // The sky drawn by cameras that clear to the sky; null: they clear to
  // their background colour instead.
  static const std::shared_ptr<Material>& Skybox();
  static void SetSkybox(std::shared_ptr<Material> sky);

  static void Reset();
};

}  // namespace engine
