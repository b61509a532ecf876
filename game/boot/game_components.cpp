/*
 * Builds the table of component types that scenes and level templates can name, and joins parts of
 * the game that do not include one another. One function runs straight through: the engine's
 * groups register first, then navigation and services, then the game's own types. Along the way it
 * hands events and a value lookup to the screens, so that UI code needs no knowledge of the
 * player, cart or flow classes. The links go through static setters and are not tied to one world.
 */
#include "game/boot/game_components.h"

#include "engine/anim/anim_components.h"
#include "engine/assets/type_info.h"
#include "engine/core/world.h"
#include "engine/path/path_components.h"
#include "engine/physics/physics_components.h"
#include "engine/sculpt/sculpt_components.h"
#include "engine/render/render_components.h"
#include "engine/ui/ui_components.h"
#include "framework/navigation/navigation_components.h"
#include "game/cart/cart_behaviour.h"
#include "game/debug/creative_controller.h"
#include "game/debug/rigidbody_cart_stress.h"
#include "game/digging/level_beats.h"
#include "game/digging/level_hints.h"
#include "game/digging/obstacle_behaviour.h"
#include "game/digging/physics_layers.h"
#include "game/digging/shovel_behaviour.h"
#include "game/digging/shovel_controller.h"
#include "game/digging/soil_ball_behaviour.h"
#include "game/finish/end_game_controller.h"
#include "game/flow/confetti_behaviour.h"
#include "game/flow/crossfade_behaviour.h"
#include "game/flow/game_controller.h"
#include "game/flow/in_game_controller.h"
#include "game/flow/level_behaviour.h"
#include "game/economy/economy_components.h"
#include "game/economy/upgrade_panel_controller.h"
#include "game/economy/upgrade_ui_controller.h"
#include "game/leaderboard/leaderboard_components.h"
#include "game/screens/currency_element.h"
#include "game/input/input_controller.h"
#include "game/player/follow_camera.h"
#include "game/player/player_animation_controller.h"
#include "game/player/player_behaviour.h"
#include "game/player/player_rig_controller.h"
#include "game/player/shovel_deform_controller.h"
#include "game/player/spline_movement_controller.h"
#include "game/player/track_progress_bar.h"
#include "game/screens/game_over_panel.h"
#include "game/screens/in_game_panel.h"
#include "game/screens/screens_components.h"
#include "game/tutorial/tutorial_components.h"
#include "services/analytics/vtx_analytics_controller.h"
#include "services/analytics/vtx_hq_apps_flyer_controller.h"
#include "services/hq/vtx_hq_controller_base.h"

namespace game {
namespace {

// The screens sit below the flow and the run: the in-game panel hears of the
// run's start (the first touch) and the game-over panel reads the cart's
// value through what is handed over here.
void WireScreens() {
  // Hands over the address of the event itself, not a copy, so a handler added through it lands on
  // the same event that the movement controller exposes.
  InGamePanel::SetGameStartedEvent(&SplineMovementController::GameStarted);
  GameOverPanel::SetCartValueSource([] {
    // The world and cart are looked up at each call instead of being captured, because worlds and
    // level objects are destroyed and rebuilt while this source stays set.
    engine::World* world = engine::World::Current();
    auto* cart = world ? world->FindObjectOfType<CartBehaviour>() : nullptr;
    // With no world or no cart the answer is 0, so a reader cannot tell a missing cart from one
    // worth 0.
    return cart ? cart->ValueOfCart : 0;
  });
}

}  // namespace

// Modules with a Register...Components function keep their own list there; the other types are
// named here one by one. A new type belongs in whichever of the two already covers its module.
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
  ComponentRegistry::Register<vtx::VtxAnalyticsController>();
  ComponentRegistry::Register<vtx::VtxHQAppsFlyerController>();
  ComponentRegistry::Register<vtx::VtxHqController>();
  ComponentRegistry::Register<GameController>();
  ComponentRegistry::Register<InGameController>();
  ComponentRegistry::Register<LevelBehaviour>();
  // Registered besides its base LevelBehaviour, since each call names exactly one type.
  ComponentRegistry::Register<DhLevelBehaviour>();
  ComponentRegistry::Register<CrossfadeBehaviour>();
  ComponentRegistry::Register<ConfettiBehaviour>();
  ComponentRegistry::Register<InputController>();
  RegisterLeaderboardComponents();
  RegisterEconomyComponents();
  RegisterScreensComponents();
  RegisterTutorialComponents();
  ComponentRegistry::Register<SplineMovementController>();
  ComponentRegistry::Register<PlayerBehaviour>();
  ComponentRegistry::Register<PlayerAnimationController>();
  ComponentRegistry::Register<PlayerRigController>();
  ComponentRegistry::Register<ShovelDeformController>();
  ComponentRegistry::Register<FollowCamera>();
  ComponentRegistry::Register<TrackProgressBar>();
  // An enum has no component entry, so its names are paired with values by hand: the text "Gold"
  // gives ItemType::Gold. A new enumerator needs its own pair here.
  engine::RegisterEnum<ItemType>({{"Gold", ItemType::Gold}, {"Diamond", ItemType::Diamond}, {"Tech", ItemType::Tech}});
  ComponentRegistry::Register<ObstacleBehaviour>();
  ComponentRegistry::Register<LevelHints>();
  ComponentRegistry::Register<LevelBeats>();
  ComponentRegistry::Register<ShovelController>();
  ComponentRegistry::Register<SoilBallBehaviour>();
  ComponentRegistry::Register<ShovelBehaviour>();
  ComponentRegistry::Register<CartBehaviour>();
  ComponentRegistry::Register<EndGameController>();
  // No cart has to exist yet, as the lookup runs only when the source is called.
  WireScreens();
  SetPhysicsLayers();
  ComponentRegistry::Register<CreativeController>();
  ComponentRegistry::Register<StressTestForRigidbodyCart>();
  CurrencyElement::SetShakeEvent(&GameController::InsufficientFundOccured);
}

}  // namespace game
