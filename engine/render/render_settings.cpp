/*
 * Each getter and setter here works on one State that is looked up afresh on every call through
 * S() and Current(). With a world current, that is the world's own State; otherwise a single
 * process-wide one is used. A setter therefore changes whatever is current at the moment of the
 * call, while Of() reads for a named world, whatever is current.
 */
#include "engine/render/render_settings.h"

#include "engine/core/world.h"

namespace engine {
namespace {
using State = RenderSettings::State;
State& S() { return RenderSettings::Current(); }
State& ProcessState() {
  static State s;
  return s;
}
}  // namespace

RenderSettings::State& RenderSettings::Current() {
  if (World* world = World::Current()) return world->Get<State>();
  return ProcessState();
}

const RenderSettings::State& RenderSettings::Of(const World& world) {
  // A world with no State of its own is read through the process settings, so values set while no
  // world was current show up in it.
  if (const State* own = world.Find<State>()) return *own;
  return ProcessState();
}

Color RenderSettings::AmbientLight() { return S().ambient; }
void RenderSettings::SetAmbientLight(Color c) { S().ambient = c; }
bool RenderSettings::Fog() { return S().fog; }
void RenderSettings::SetFog(bool on) { S().fog = on; }
Color RenderSettings::FogColor() { return S().fogColor; }
void RenderSettings::SetFogColor(Color c) { S().fogColor = c; }
FogMode RenderSettings::GetFogMode() { return S().fogMode; }
void RenderSettings::SetFogMode(FogMode mode) { S().fogMode = mode; }
float RenderSettings::FogStartDistance() { return S().fogStart; }
void RenderSettings::SetFogStartDistance(float d) { S().fogStart = d; }
float RenderSettings::FogEndDistance() { return S().fogEnd; }
void RenderSettings::SetFogEndDistance(float d) { S().fogEnd = d; }
float RenderSettings::FogDensity() { return S().fogDensity; }
void RenderSettings::SetFogDensity(float d) { S().fogDensity = d; }
float RenderSettings::ToonShading() { return S().toon; }
// Held to 0..1: 1.5 is stored as 1 and -0.2 as 0.
void RenderSettings::SetToonShading(float amount) { S().toon = Mathf::Clamp01(amount); }
float RenderSettings::RimLight() { return S().rim; }
// Only the lower end is limited. Written as a test for "above 0", it turns NaN into 0 as well.
void RenderSettings::SetRimLight(float amount) { S().rim = amount > 0 ? amount : 0; }
const std::shared_ptr<Material>& RenderSettings::Skybox() { return S().skybox; }
void RenderSettings::SetSkybox(std::shared_ptr<Material> sky) { S().skybox = std::move(sky); }
// Replaces the whole State, which also lets go of the sky material.
void RenderSettings::Reset() { S() = State{}; }

}  // namespace engine
