/*
 * Turns paid purchases into stored levels. While enabled it listens to the panel's events; each
 * shovel or cart purchase adds to a count, and the third raises the level and starts the count
 * over, while an income purchase raises its factor directly. New levels go to the store and then
 * out through this class's own events, which share their names with the panel's but carry the
 * level.
 */
#include "game/economy/upgrade_controller.h"

#include <cstdint>

#include "engine/assets/type_info.h"
#include "framework/stats/player_data.h"
#include "game/economy/income_factor.h"
#include "game/economy/saturated_int.h"
#include "game/economy/upgrade_panel_controller.h"

namespace game {

void UpgradeController::Reflect(engine::TypeInfo<UpgradeController>& /*type*/) {}

void UpgradeController::Awake() {
  auto& data = vtx::PlayerData::Instance();
  _shovelPower = data.ShovelPower();
  _cartPower = data.CartPower();
  // The factor in use rather than the raw stored one: a stored -1000 counts as 1, so the next
  // purchase gives 2.
  _incomeFactor = IncomeFactorInUse();
  _shovelUpgradeCount = data.ShovelUpgradeCount();
  _cartUpgradeCount = data.CartUpgradeCount();
}

void UpgradeController::OnEnable() {
  UpgradePanelController::ShovelPowerUpgrated.Add(this, &UpgradeController::UpgradeShovelPower);
  UpgradePanelController::CartPowerUpgrated.Add(this, &UpgradeController::UpgradeCartPower);
  UpgradePanelController::IncomeFactorUpgrated.Add(this, &UpgradeController::UpgradeIncomeFactor);
}

void UpgradeController::OnDisable() {
  UpgradePanelController::ShovelPowerUpgrated.Remove(this, &UpgradeController::UpgradeShovelPower);
  UpgradePanelController::CartPowerUpgrated.Remove(this, &UpgradeController::UpgradeCartPower);
  UpgradePanelController::IncomeFactorUpgrated.Remove(this, &UpgradeController::UpgradeIncomeFactor);
}

void UpgradeController::UpgradeShovelPower() {
  auto& data = vtx::PlayerData::Instance();
  _shovelUpgradeCount += 1;
  // Counts 1 and 2 only accumulate; the third purchase makes 3, raises the level and resets the
  // count to 0.
  if (_shovelUpgradeCount > 2) {
    // Widened to 64 bits before adding, so a level at the top of the int range does not overflow
    // on the way into SaturatedInt.
    _shovelPower = SaturatedInt(std::int64_t{_shovelPower} + 1);
    data.SetShovelPower(_shovelPower);
    ShovelPowerUpgrated.Raise(_shovelPower);
    _shovelUpgradeCount = 0;
  }
  ShovelCountIncreased.Raise();
  // The panel refreshes its labels right after raising the event that led here and reads this
  // count from the store, so it must be written before returning.
  data.SetShovelUpgradeCount(_shovelUpgradeCount);
}

void UpgradeController::UpgradeCartPower() {
  auto& data = vtx::PlayerData::Instance();
  _cartUpgradeCount += 1;
  if (_cartUpgradeCount > 2) {
    _cartPower = SaturatedInt(std::int64_t{_cartPower} + 1);
    data.SetCartPower(_cartPower);
    CartPowerUpgrated.Raise(_cartPower);
    _cartUpgradeCount = 0;
  }
  CartCountIncreased.Raise();
  data.SetCartUpgradeCount(_cartUpgradeCount);
}

void UpgradeController::UpgradeIncomeFactor() {
  _incomeFactor = SaturatedInt(std::int64_t{_incomeFactor} + 1);
  vtx::PlayerData::Instance().SetIncomeFactor(_incomeFactor);
  IncomeFactorUpgrated.Raise(_incomeFactor);
}

}  // namespace game
