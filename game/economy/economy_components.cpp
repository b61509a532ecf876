/*
 * Adds the upgrade logic and its UI controllers to the engine's registry by explicit calls, so a
 * new economy component needs its own line.
 */
#include "game/economy/economy_components.h"

#include "engine/assets/type_info.h"
#include "game/economy/upgrade_controller.h"
#include "game/economy/upgrade_panel_controller.h"
#include "game/economy/upgrade_ui_controller.h"

namespace game {

void RegisterEconomyComponents() {
  engine::ComponentRegistry::Register<UpgradeUIController>();
  engine::ComponentRegistry::Register<UpgradePanelController>();
  engine::ComponentRegistry::Register<UpgradeController>();
}

}  // namespace game
