/*
 * Subscribes to three upgrade buttons while enabled and republishes their clicks as static events,
 * so listeners need no reference to the buttons. Awake hands the same buttons to the panel
 * controller. Shovel and cart clicks are first checked against the power held in PlayerData, and
 * nothing here changes that power.
 */
#include "game/economy/upgrade_ui_controller.h"

#include "engine/assets/type_info.h"
#include "engine/ui/button.h"
#include "framework/stats/player_data.h"
#include "game/economy/upgrade_panel_controller.h"

namespace game {

void UpgradeUIController::Reflect(engine::TypeInfo<UpgradeUIController>& t) {
  t.Field("_shovelPowerUpgradeButton", &UpgradeUIController::_shovelPowerUpgradeButton);
  t.Field("_cartPowerUpgradeButton", &UpgradeUIController::_cartPowerUpgradeButton);
  t.Field("_incomeFactorUpgradeButton", &UpgradeUIController::_incomeFactorUpgradeButton);
  t.Field("_upgradePanelController", &UpgradeUIController::_upgradePanelController);
  t.Field("_maxShovelPower", &UpgradeUIController::_maxShovelPower);
  t.Field("_maxCartPower", &UpgradeUIController::_maxCartPower);
}

// The buttons go over in the order shovel, income, cart, which differs from the field order. Only
// the panel is checked here, so an unassigned button is still passed on.
void UpgradeUIController::Awake() {
  if (_upgradePanelController)
    _upgradePanelController->Initialize(_shovelPowerUpgradeButton.Get(), _incomeFactorUpgradeButton.Get(),
                                        _cartPowerUpgradeButton.Get());
}

void UpgradeUIController::OnEnable() {
  if (_shovelPowerUpgradeButton)
    _shovelPowerUpgradeButton->OnClick().AddListener(this, &UpgradeUIController::OnShovelPowerClicked);
  if (_cartPowerUpgradeButton)
    _cartPowerUpgradeButton->OnClick().AddListener(this, &UpgradeUIController::OnCartPowerClicked);
  if (_incomeFactorUpgradeButton)
    _incomeFactorUpgradeButton->OnClick().AddListener(this, &UpgradeUIController::OnIncomeFactorClicked);
}

// Mirrors OnEnable pair by pair, so that a disable and enable cycle does not leave an earlier
// subscription behind.
void UpgradeUIController::OnDisable() {
  if (_shovelPowerUpgradeButton)
    _shovelPowerUpgradeButton->OnClick().RemoveListener(this, &UpgradeUIController::OnShovelPowerClicked);
  if (_cartPowerUpgradeButton)
    _cartPowerUpgradeButton->OnClick().RemoveListener(this, &UpgradeUIController::OnCartPowerClicked);
  if (_incomeFactorUpgradeButton)
    _incomeFactorUpgradeButton->OnClick().RemoveListener(this, &UpgradeUIController::OnIncomeFactorClicked);
}

// The comparison is strict: with the default cap of 3, a power of 2 raises the event and a power
// of 3 does nothing.
void UpgradeUIController::OnShovelPowerClicked() {
  if (vtx::PlayerData::Instance().ShovelPower() < _maxShovelPower) ShovelPowerButtonClicked.Raise();
}

void UpgradeUIController::OnCartPowerClicked() {
  if (vtx::PlayerData::Instance().CartPower() < _maxCartPower) CartPowerButtonClicked.Raise();
}

void UpgradeUIController::OnIncomeFactorClicked() { IncomeFactorButtonClicked.Raise(); }

}  // namespace game
