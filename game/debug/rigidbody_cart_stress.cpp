/*
 * Presses feed a list of falling bodies and Update drains it. Spawn enters a body with its drop
 * time, and Update removes it once it is gone or has been frozen. The counter text is rewritten
 * when those numbers change, not on each frame. The press subscription lasts from OnEnable to
 * OnDisable, so a disabled component drops nothing.
 */
#include "game/debug/rigidbody_cart_stress.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/text.h"
#include "game/digging/obstacle_behaviour.h"
#include "game/input/input_controller.h"

namespace game {

void StressTestForRigidbodyCart::Reflect(engine::TypeInfo<StressTestForRigidbodyCart>& type) {
  type.Field("_parent", &StressTestForRigidbodyCart::_parent);
  type.Field("_prefab", &StressTestForRigidbodyCart::_prefab);
  type.Field("_counterText", &StressTestForRigidbodyCart::_counterText);
}

void StressTestForRigidbodyCart::OnEnable() {
  _pointerDown = InputController::PointerDown.Subscribe(this, &StressTestForRigidbodyCart::OnPointerDown);
}

void StressTestForRigidbodyCart::OnDisable() { _pointerDown.Reset(); }

void StressTestForRigidbodyCart::Start() { ShowCount(); }

void StressTestForRigidbodyCart::OnPointerDown(engine::Vector2) { Spawn(); }

engine::GameObject* StressTestForRigidbodyCart::Spawn() {
  if (!_prefab || !_parent) return nullptr;
  engine::GameObject* go = engine::Resources::Instantiate(_prefab, _parent.Get());
  if (!go) return nullptr;
  engine::Transform* t = go->GetTransform();
  t->SetPosition(_parent->Position());
  t->SetRotation(engine::Quaternion::Euler(engine::Random::Range(-30.0f, 31.0f), engine::Random::Range(-30.0f, 31.0f),
                                           engine::Random::Range(-30.0f, 31.0f)));
  ++_spawnedCount;
  auto* obstacle = go->GetComponent<ObstacleBehaviour>();
  // An object without an obstacle or a body still counts as spawned, but it is not tracked and so
  // does not reach the resting count.
  if (obstacle && obstacle->Rigidbody) _tracking.push_back({obstacle->Rigidbody, engine::Time::GetTime()});
  ShowCount();
  return go;
}

void StressTestForRigidbodyCart::Update() {
  const float now = engine::Time::GetTime();
  const std::size_t before = _tracking.size();
  std::erase_if(_tracking, [&](const TrackData& d) {
    engine::Rigidbody* rb = d.RB.Get();
    // A destroyed body leaves the list without counting as resting.
    if (!rb) return true;
    // The age runs from the drop, which keeps a new item, still slow in the air, from being frozen
    // there. One dropped at 10 s and slow by 12 s stays tracked until just after 15 s.
    if (rb->Velocity().Magnitude() >= RestingSpeed || now - d.T <= RestingAge) return false;
    rb->SetIsKinematic(true);
    ++_restingCount;
    return true;
  });
  if (_tracking.size() != before) ShowCount();
}

void StressTestForRigidbodyCart::ShowCount() {
  if (!_counterText) return;
  _counterText->SetText("Resting items: " + std::to_string(_restingCount) + "\nFalling: " +
                        std::to_string(_tracking.size()) + "\nTap to drop one");
}

}  // namespace game
