/*
 * Blends the character between rig layers and runs the digging effects that belong to the mine
 * pose. A change of state starts a weight blend and switches the shovel, soil spray and rock
 * bursts at once, but the new state is recorded only when the blend ends. A finished throw goes
 * back to idle by itself.
 */
#include "game/player/player_rig_controller.h"

#include "engine/anim/rig_layer.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/sculpt/sculptable_mesh.h"
#include "framework/stats/player_data.h"
#include "game/player/shovel_deform_controller.h"

#include <utility>

namespace game {

void PlayerRigController::Reflect(engine::TypeInfo<PlayerRigController>& type) {
  type.Field("_rigLayers", &PlayerRigController::_rigLayers);
  type.Field("_shovelDeformController", &PlayerRigController::_shovelDeformController);
  type.Field("_soilParticle", &PlayerRigController::_soilParticle);
  type.Field("_rockParticle", &PlayerRigController::_rockParticle);
  type.Field("_sculptingLite", &PlayerRigController::_sculptingLite);
}

void PlayerRigController::OnAwake() {
  // A character made from a nested template keeps its layers' ids to itself:
  // then the layers are its rig layers in hierarchy order (idle, mine, throw).
  if (!_rigLayers.empty()) return;
  std::vector<engine::RigLayer*> layers;
  GetGameObject()->CollectInChildren(layers, true);
  for (auto* layer : layers) _rigLayers.emplace_back(layer);
}

float PlayerRigController::LayerWeight(RigState state) const {
  auto index = static_cast<std::size_t>(state);
  // A state with no layer, or whose layer is gone, reads as weight 0.
  return index < _rigLayers.size() && _rigLayers[index] ? _rigLayers[index]->Weight() : 0.0f;
}

void PlayerRigController::OnDisable() {
  // The blend's callbacks use this object, so it must not outlive the component's active time.
  _tweener.Kill();
  _sculptingTween.Kill();
}

void PlayerRigController::SetLayerWeight(RigState state, float weight) {
  auto index = static_cast<std::size_t>(state);
  if (index < _rigLayers.size() && _rigLayers[index]) _rigLayers[index]->SetWeight(weight);
}

void PlayerRigController::ChangeRigState(RigState rigState, bool playFast) {
  // A blend still running settles first, so the layers never mix three poses.
  // (Completing a throw starts its quick way back to idle: settle that too.)
  for (int i = 0; i < 3 && _tweener.IsActive(); ++i) std::exchange(_tweener, {}).Complete();
  // Tested after the settling above, because that can change _currentState: a press during a throw
  // completes the throw, then the return to idle, and so blends from idle to mine.
  if (rigState == _currentState) return;

  RigState from = _currentState;
  // Shared, because both callbacks need the same value after this function has returned.
  auto blend = std::make_shared<float>(0.0f);
  _tweener = engine::TweenValue<float>([blend] { return *blend; },
                                       [this, blend, from, rigState](float w) {
                                         *blend = w;
                                         // The two weights add up to 1: at w = 0.25 the old pose
                                         // keeps 0.75.
                                         SetLayerWeight(from, 1 - w);
                                         SetLayerWeight(rigState, w);
                                       },
                                       0.0f, 1.0f, playFast ? 0.2f : 0.5f)
                 .ForTarget(this)
                 .WhenCompleted([this, rigState] {
                   // The handle is emptied and the state recorded before the follow-up change,
                   // which looks for a running blend and takes _currentState as the pose to blend
                   // from.
                   _tweener = {};
                   _currentState = rigState;
                   if (rigState == RigState::Throw) ChangeRigState(RigState::Idle, true);
                 });

  bool mine = rigState == RigState::Mine;
  if (_shovelDeformController) _shovelDeformController->Activate(mine);
  if (_soilParticle) _soilParticle->SetActive(mine);
  if (!mine) {
    StopCoroutine(_rockSpawnRoutine);
    _rockSpawnRoutine = {};
    return;
  }
  // Stops an earlier routine first, so two never spawn rocks side by side.
  StopCoroutine(_rockSpawnRoutine);
  _rockSpawnRoutine = StartCoroutine(RockSpawnRoutine());
  _sculptingTween.Kill();
  if (_sculptingLite) {
    // A shovel power of 5 gives a brush size of 5 / 10 + 0.3 = 0.8.
    _sculptingLite->SetBrushSize(static_cast<float>(vtx::PlayerData::Instance().ShovelPower()) / 10.0f + 0.3f);
    engine::Ptr<engine::SculptableMesh> sculpt = _sculptingLite;
    // The strength climbs from 0 to 2 over one second, so the ground gives way gradually.
    _sculptingTween = engine::TweenValue<float>([sculpt] { return sculpt ? sculpt->BrushStrength() : 0.0f; },
                                                [sculpt](float v) {
                                                  if (sculpt) sculpt->SetBrushStrength(v);
                                                },
                                                0.0f, 2.0f, 1.0f)
                          .ForTarget(this);
  }
}

engine::Routine PlayerRigController::RockSpawnRoutine() {
  co_yield engine::WaitForSeconds{0.5f};
  while (true) {
    engine::Transform* rig = GetTransform();
    // Rocks hang two levels above the rig, not on the rig itself, so they do not ride along with
    // it.
    engine::Transform* holder = rig->Parent() ? rig->Parent()->Parent() : nullptr;
    if (_soilParticle && _rockParticle && holder) {
      engine::Vector3 at = _soilParticle->GetTransform()->Position() + rig->Forward() * 0.1f + rig->Up() * 0.3f;
      if (engine::GameObject* rock = engine::Resources::Instantiate(_rockParticle, holder)) {
        rock->GetTransform()->SetPosition(at);
        rock->GetTransform()->SetRotation(engine::Quaternion::Identity());
        engine::Ptr<engine::GameObject> spawned = rock;
        // The delayed call does not depend on this routine, so a rock still goes after digging
        // stops; the check covers one already destroyed with its level.
        engine::TweenDelayedCall(5.0f, [spawned] {
          if (spawned) engine::Object::Destroy(spawned.Get());
        });
      }
    }
    co_yield engine::WaitForSeconds{0.5f};
  }
}

}  // namespace game
