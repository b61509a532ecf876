#pragma once
// The scene's lighting environment: ambient colour, fog and the sky material.
// Each world has its own (a subsystem: the game's levels and the model viewer
// light their scenes apart); the static face reads and sets the current
// world's, as the game does from anywhere, and a new world starts from the
// defaults.
#include <memory>

#include "engine/core/math.h"
#include "engine/render/material.h"

namespace engine {

enum class FogMode { Linear, Exponential, ExponentialSquared };

class World;

class RenderSettings {
 public:
  struct State {
    Color ambient{0.4f, 0.4f, 0.45f, 1};
    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1};
    FogMode fogMode = FogMode::Linear;
    float fogStart = 0;
    float fogEnd = 300;
    float fogDensity = 0.01f;
    // The lighting model of lit surfaces: 0 is plain Lambert; towards 1 the
    // light falls into two bands with a soft edge (reads at a glance on a
    // small screen). `rim` brightens the silhouettes of upright surfaces
    // with the light's colour, so a shape stands off the ground behind it.
    float toon = 0;
    float rim = 0;
    std::shared_ptr<Material> skybox;
  };
  // The current world's settings; with no world current, those of the
  // process (which a world that never set its own is drawn with).
  static State& Current();
  // What `world` is drawn with.
  static const State& Of(const World& world);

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

  static float ToonShading();
  static void SetToonShading(float amount);
  static float RimLight();
  static void SetRimLight(float amount);

  // The sky drawn by cameras that clear to the sky; null: they clear to
  // their background colour instead.
  static const std::shared_ptr<Material>& Skybox();
  static void SetSkybox(std::shared_ptr<Material> sky);

  // The defaults again, for the current world (a test that reuses its
  // world; a new world needs none).
  static void Reset();
};

}  // namespace engine
