/*
 * Forwards Awake to CommonUiController::Initialize, which tolerates repeated calls; the component
 * exposes no fields to the scene.
 */
#include "game/screens/common_ui_starter.h"

#include "engine/assets/type_info.h"
#include "game/screens/common_ui_controller.h"

namespace game {

void CommonUiStarter::Reflect(engine::TypeInfo<CommonUiStarter>&) {}

void CommonUiStarter::Awake() { CommonUiController::Initialize(); }

}  // namespace game
