#include "engine/render/particle_system.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace engine {

namespace {
std::atomic<std::uint32_t> g_seedCounter{0x9E3779B9u};
}

void ParticleSystem::OnEnable() {
  if (settings.playOnAwake) Play();
}

void ParticleSystem::OnDisable() { Stop(true); }

void ParticleSystem::Play() {
  _playing = true;
  _time = 0;
  _rateDebt = 0;
  _nextBurst = 0;
  std::sort(settings.bursts.begin(), settings.bursts.end(),
            [](const Burst& a, const Burst& b) { return a.time < b.time; });
  // Bursts at time 0 come out at once, so a confetti launch shows on the
  // frame it was asked for.
  Simulate(0);
}

void ParticleSystem::Stop(bool clear) {
  _playing = false;
  if (clear) Clear();
}

float ParticleSystem::Range(float a, float b) {
  // Its own stream: confetti must not shift the game's random sequence.
  if (_rng == 0) {
    _rng = settings.randomSeed ? settings.randomSeed : (g_seedCounter += 0x6D2B79F5u);
    if (_rng == 0) _rng = 1;
  }
  _rng ^= _rng << 13;
  _rng ^= _rng >> 17;
  _rng ^= _rng << 5;
  float t = static_cast<float>(_rng & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
  return a + (b - a) * t;
}

void ParticleSystem::EmitOne() {
  if (static_cast<int>(_particles.size()) >= settings.maxParticles) return;
  const Transform* t = GetTransform();
  Particle p;
  p.position = t->Position();
  if (settings.shapeRadius > 0) {
    // Uniform inside the ball: a direction, and a radius by the cube root.
    float u = Range(-1, 1), phi = Range(0, 2 * Mathf::PI), r = std::cbrt(Range(0, 1)) * settings.shapeRadius;
    float ring = std::sqrt(std::max(0.0f, 1 - u * u));
    p.position += Vector3{ring * std::cos(phi), u, ring * std::sin(phi)} * r;
  }
  // A direction inside the cone around +z, uniform over the cone's cap.
  float spread = Mathf::Clamp(settings.spreadAngle, 0.0f, 180.0f) * Mathf::Deg2Rad;
  float cosMin = std::cos(spread);
  float z = Range(cosMin, 1.0f);
  float phi = Range(0, 2 * Mathf::PI);
  float r = std::sqrt(std::max(0.0f, 1 - z * z));
  Vector3 local{r * std::cos(phi), r * std::sin(phi), z};
  p.velocity = t->TransformDirection(local) * Range(settings.startSpeedMin, settings.startSpeedMax);
  p.lifetime = std::max(1e-3f, Range(settings.startLifetimeMin, settings.startLifetimeMax));
  p.size = Range(settings.startSizeMin, settings.startSizeMax);
  p.color = Color::Lerp(settings.startColorA, settings.startColorB, Range(0, 1));
  p.rotation = Range(0, settings.startRotationMax);
  _particles.push_back(p);
}

void ParticleSystem::Emit(int count) {
  // A full system takes no more (a burst count from data may be huge).
  for (int i = 0; i < count && static_cast<int>(_particles.size()) < settings.maxParticles; ++i) EmitOne();
}

void ParticleSystem::Simulate(float dt) {
  if (dt > 0) {
    const Vector3 g = Vector3::Down() * (9.81f * settings.gravityModifier * dt);
    for (Particle& p : _particles) {
      p.age += dt;
      p.velocity += g;
      p.position += p.velocity * dt;
    }
    _particles.erase(std::remove_if(_particles.begin(), _particles.end(),
                                    [](const Particle& p) { return p.age >= p.lifetime; }),
                     _particles.end());
  }
  if (!_playing) return;
  _time += dt;
  float duration = std::max(settings.duration, 1e-3f);
  // A long frame may cross the end of a cycle: finish this cycle's bursts
  // before wrapping.
  while (true) {
    float cycleTime = std::min(_time, duration);
    while (_nextBurst < settings.bursts.size() && settings.bursts[_nextBurst].time <= cycleTime)
      Emit(settings.bursts[_nextBurst++].count);
    if (_time < duration) break;
    if (!settings.looping) {
      _playing = false;
      break;
    }
    _time -= duration;
    _nextBurst = 0;
  }
  if (settings.rateOverTime > 0 && _playing) {
    _rateDebt += settings.rateOverTime * dt;
    // Never more owed than the system holds: a rate from data may be absurd,
    // and converting a float an int cannot hold is undefined.
    const float most = static_cast<float>(std::clamp(settings.maxParticles, 0, 1 << 24));
    if (!(_rateDebt <= most)) _rateDebt = most;
    int n = static_cast<int>(_rateDebt);
    _rateDebt -= static_cast<float>(n);
    Emit(n);
  }
}

void ParticleSystem::Update() { Simulate(Time::DeltaTime()); }

float ParticleSystem::CurrentSize(const Particle& p) const {
  float t = Mathf::Clamp01(p.age / p.lifetime);
  return p.size * Mathf::Lerp(settings.sizeOverLifeStart, settings.sizeOverLifeEnd, t);
}

Color ParticleSystem::CurrentColor(const Particle& p) const {
  float t = Mathf::Clamp01(p.age / p.lifetime);
  return p.color * Color::Lerp(settings.colorOverLifeStart, settings.colorOverLifeEnd, t);
}

}  // namespace engine
