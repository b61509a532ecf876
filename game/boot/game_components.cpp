#include "game/boot/game_components.h"

#include "engine/anim/anim_components.h"
#include "engine/assets/type_info.h"
#include "engine/path/path_components.h"
#include "engine/physics/physics_components.h"
#include "engine/sculpt/sculpt_components.h"
#include "engine/render/render_components.h"
#include "engine/ui/ui_components.h"
#include "framework/navigation/nav.h"
#include "framework/navigation/navigation_components.h"
#include "game/cart/cart_behaviour.h"
#include "game/digging/obstacle_behaviour.h"
#include "game/digging/shovel_behaviour.h"
#include "game/digging/shovel_controller.h"
#include "game/digging/soil_ball_behaviour.h"
#include "game/flow/confetti_behaviour.h"
#include "game/flow/crossfade_behaviour.h"
#include "game/flow/game_controller.h"
#include "game/flow/in_game_controller.h"
#include "game/flow/level_behaviour.h"
#include "game/input/input_controller.h"
#include "game/player/follow_camera.h"
#include "game/player/player_animation_controller.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_rig_controller.h"
#include "game/player/shovel_deform_controller.h"
#include "game/player/spline_movement_controller.h"
#include "game/screens/game_over_panel.h"
#include "game/screens/in_game_panel.h"
#include "game/screens/loading_panel.h"
#include "game/screens/tutorial_controller.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/internet_connection_controller.h"
#include "framework/stats/player_data.h"
#include "framework/stats/player_stats.h"
#include "services/analytics/vtx_analytics_controller.h"
#include "services/hq/vtx_hq.h"
#include "services/hq/vtx_hq_controller_base.h"

namespace game {

void RegisterGameComponents() {
  using engine::ComponentRegistry;
  engine::RegisterRenderComponents();
  engine::RegisterUiComponents();
  engine::RegisterPhysicsComponents();
  engine::RegisterAnimComponents();
  engine::RegisterPathComponents();
  engine::RegisterSculptComponents();
  VertexNavigation::RegisterNavigationComponents();
  ComponentRegistry::Register<vtx::VtxHqControllerBase>();
  ComponentRegistry::Register<GameController>();
  ComponentRegistry::Register<InGameController>();
  ComponentRegistry::Register<LevelBehaviour>();
  ComponentRegistry::Register<DhLevelBehaviour>();
  ComponentRegistry::Register<CrossfadeBehaviour>();
  ComponentRegistry::Register<ConfettiBehaviour>();
  ComponentRegistry::Register<InputController>();
  ComponentRegistry::Register<InGamePanel>();
  ComponentRegistry::Register<LoadingPanel>();
  ComponentRegistry::Register<GameOverPanel>();
  ComponentRegistry::Register<TutorialController>();
  ComponentRegistry::Register<SplineMovementController>();
  ComponentRegistry::Register<PlayerBehaviour>();
  ComponentRegistry::Register<PlayerAnimationController>();
  ComponentRegistry::Register<PlayerRigController>();
  ComponentRegistry::Register<ShovelDeformController>();
  ComponentRegistry::Register<FollowCamera>();
  engine::RegisterEnum<ItemType>({{"Gold", ItemType::Gold}, {"Diamond", ItemType::Diamond}, {"Tech", ItemType::Tech}});
  ComponentRegistry::Register<ObstacleBehaviour>();
  ComponentRegistry::Register<ShovelController>();
  ComponentRegistry::Register<SoilBallBehaviour>();
  ComponentRegistry::Register<ShovelBehaviour>();
  ComponentRegistry::Register<CartBehaviour>();
}

void ResetGameStatics() {
  vtx::PlayerStats::ResetForTests();
  vtx::PlayerData::ResetStatsForTests();
  vtx::CoroutineController::Reset();
  VertexNavigation::Nav::Reset();
  vtx::InternetConnectionController::Reset();
  vtx::VtxHqControllerBase::Reset();
  vtx::VtxHq::Reset();
  vtx::VtxAnalyticsController::Reset();
  GameController::InsufficientFundOccured.Clear();
  GameController::Initialized.Clear();
  InGameController::GameStarted.Clear();
  InGameController::GameEnded.Clear();
  LevelBehaviour::Started.Clear();
  LevelBehaviour::Completed.Clear();
  DhLevelBehaviour::LevelCompleted.Clear();
  ConfettiBehaviour::LaunchBegin.Clear();
  ConfettiBehaviour::LaunchEnd.Clear();
  InGamePanel::LevelRestarted.Clear();
  InputController::ResetStatics();
  SplineMovementController::MoveStarted.Clear();
  SplineMovementController::MoveStopped.Clear();
  SplineMovementController::GameStarted.Clear();
  PlayerBehaviour::OnTouchRelease.Clear();
  PlayerBehaviour::FinishReached.Clear();
  ShovelController::SendItemsToCart.Clear();
  SoilBallBehaviour::SoilBallTriggered.Clear();
  ObstacleBehaviour::HighestObstacleChanged.Clear();
}

}  // namespace game
