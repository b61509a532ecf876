#pragma once
// ParticleSystem: camera-facing quads emitted from its object (or from
// anywhere inside a ball of shapeRadius around it) along its +z in a cone, in
// bursts and at a steady rate, moved by their speed and gravity on
// game time, sized and coloured over their life. Emitted particles live in
// world space: moving the emitter leaves them where they are.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/render/material.h"

namespace engine {

class ParticleSystem : public Behaviour {
 public:
  struct Burst {
    float time = 0;  // seconds after Play
    int count = 10;
    template <class T>
    static void Reflect(T& t) {
      t.Field("time", &Burst::time);
      t.Field("count", &Burst::count);
    }
  };
  struct Particle {
    Vector3 position;
    Vector3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 0.1f;
    float rotation = 0;  // degrees, about the view axis
    Color color = Color::White();
  };
  // Configured fields, public as the scene data sets them.
  struct Settings {
    bool playOnAwake = true;
    bool looping = false;
    float duration = 1;  // seconds of one emission cycle (bursts repeat per cycle)
    int maxParticles = 1000;
    float startLifetimeMin = 1, startLifetimeMax = 1;
    float startSpeedMin = 5, startSpeedMax = 5;
    float startSizeMin = 0.1f, startSizeMax = 0.1f;
    Color startColorA = Color::White(), startColorB = Color::White();  // random between
    float spreadAngle = 25;  // half-angle of the emission cone, degrees
    float shapeRadius = 0;  // particles start inside a ball of this radius around the emitter
    float gravityModifier = 0;  // times 9.81 m/s² downwards
    float rateOverTime = 0;  // particles per second while emitting
    std::vector<Burst> bursts;
    float sizeOverLifeStart = 1, sizeOverLifeEnd = 1;  // size multipliers
    Color colorOverLifeStart = Color::White(), colorOverLifeEnd = Color::White();  // colour multipliers
    float startRotationMax = 0;  // random in [0, max] degrees
    std::uint32_t randomSeed = 0;  // 0: a different stream per system
  };
  Settings settings;

  void Play();
  // Stops emitting; the particles already out live their lifetime unless
  // `clear`, which also removes them.
  void Stop(bool clear = false);
  void Clear() { _particles.clear(); }
  // Emits `count` particles now, whether playing or not.
  void Emit(int count);
  bool IsPlaying() const { return _playing; }
  // Playing, or still showing particles.
  bool IsAlive() const { return _playing || !_particles.empty(); }
  int ParticleCount() const { return static_cast<int>(_particles.size()); }
  const std::vector<Particle>& Particles() const { return _particles; }
  // Advances the system by `dt` seconds (Update does this with the game's
  // delta time).
  void Simulate(float dt);

  const std::shared_ptr<Material>& SharedMaterial() const { return _material; }
  void SetSharedMaterial(std::shared_ptr<Material> m) { _material = std::move(m); }
  // Size and colour of a particle now, over its life.
  float CurrentSize(const Particle& p) const;
  Color CurrentColor(const Particle& p) const;

  // playOnAwake plays each time the object is shown; hiding it stops the
  // system and clears what it showed, so nothing reappears mid-flight.
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // Configured fields for scene data: the settings by their own names, the
  // material by resource path.
  template <class T>
  static void Reflect(T& t);

 private:
  float Range(float a, float b);
  void EmitOne();

  std::vector<Particle> _particles;
  std::shared_ptr<Material> _material;
  bool _playing = false;
  float _time = 0;  // since Play, within the cycle
  float _rateDebt = 0;
  std::size_t _nextBurst = 0;
  std::uint32_t _rng = 0;
};

#define DH_PARTICLE_FIELD(name)                                               \
  t.Property(                                                                 \
      #name, [](const ParticleSystem& p) { return p.settings.name; },         \
      [](ParticleSystem& p, const decltype(Settings::name)& v) { p.settings.name = v; })

template <class T>
void ParticleSystem::Reflect(T& t) {
  DH_PARTICLE_FIELD(playOnAwake);
  DH_PARTICLE_FIELD(looping);
  DH_PARTICLE_FIELD(duration);
  DH_PARTICLE_FIELD(maxParticles);
  DH_PARTICLE_FIELD(startLifetimeMin);
  DH_PARTICLE_FIELD(startLifetimeMax);
  DH_PARTICLE_FIELD(startSpeedMin);
  DH_PARTICLE_FIELD(startSpeedMax);
  DH_PARTICLE_FIELD(startSizeMin);
  DH_PARTICLE_FIELD(startSizeMax);
  DH_PARTICLE_FIELD(startColorA);
  DH_PARTICLE_FIELD(startColorB);
  DH_PARTICLE_FIELD(spreadAngle);
  DH_PARTICLE_FIELD(shapeRadius);
  DH_PARTICLE_FIELD(gravityModifier);
  DH_PARTICLE_FIELD(rateOverTime);
  DH_PARTICLE_FIELD(bursts);
  DH_PARTICLE_FIELD(sizeOverLifeStart);
  DH_PARTICLE_FIELD(sizeOverLifeEnd);
  DH_PARTICLE_FIELD(colorOverLifeStart);
  DH_PARTICLE_FIELD(colorOverLifeEnd);
  DH_PARTICLE_FIELD(startRotationMax);
  DH_PARTICLE_FIELD(randomSeed);
  t.Property("material", &ParticleSystem::SharedMaterial, &ParticleSystem::SetSharedMaterial);
  t.Method("Play", &ParticleSystem::Play);
  t.Method("Stop", &ParticleSystem::Stop);
  t.Method("Clear", &ParticleSystem::Clear);
  t.Method("Emit", &ParticleSystem::Emit);
}
#undef DH_PARTICLE_FIELD

}  // namespace engine
