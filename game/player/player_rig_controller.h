/*
 * Declares the poses and the one controller that blends them. Other code asks for a pose through
 * ChangeRigState, and the handles kept here let a later request settle or replace what an earlier
 * one started.
 */
#pragma once
// PlayerRigController: blends the character's procedural poses (idle, mine,
// throw) and, while mining, runs the soil spray, the small rock bursts and
// the ground brush.
#include <memory>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/assets/type_info.h"
#include "engine/core/behaviour.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"
#include "game/flow/level_singleton.h"

namespace engine {
class GameObject;
class RigLayer;
class SculptableMesh;
}  // namespace engine

namespace game {

class ShovelDeformController;

// The values are indexes into _rigLayers, so their order must match the layers' order.
enum class RigState { Idle = 0, Mine = 1, Throw = 2 };

class PlayerRigController : public LevelSingleton<PlayerRigController> {
 public:
  void ChangeRigState(RigState rigState, bool playFast);
  // Still the old pose while a blend runs; it changes when the blend completes.
  RigState CurrentState() const { return _currentState; }
  float LayerWeight(RigState state) const;
  engine::SculptableMesh* Sculpting() const { return _sculptingLite.Get(); }

  void OnDisable() override;

  static void Reflect(engine::TypeInfo<PlayerRigController>& type);

 protected:
  void OnAwake() override;

 private:
  engine::Routine RockSpawnRoutine();
  void SetLayerWeight(RigState state, float weight);

  std::vector<engine::Ptr<engine::RigLayer>> _rigLayers;
  engine::Ptr<ShovelDeformController> _shovelDeformController;
  engine::Ptr<engine::GameObject> _soilParticle;
  // A template that is copied for each rock, not an object in the scene.
  engine::TemplatePtr _rockParticle;
  engine::RoutineHandle _rockSpawnRoutine;
  RigState _currentState = RigState::Idle;
  engine::TweenHandle _tweener;
  engine::Ptr<engine::SculptableMesh> _sculptingLite;
  engine::TweenHandle _sculptingTween;
};

}  // namespace game
