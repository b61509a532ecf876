#pragma once
// UpgradeUIController: owns the three upgrade buttons and turns their clicks
// into events, refusing shovel and cart clicks once their power is at the
// cap.
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/object.h"

namespace engine {
template <class T>
class TypeInfo;
class Button;
}  // namespace engine

namespace game {

class UpgradePanelController;

class UpgradeUIController : public engine::Behaviour {
 public:
  static void Reflect(engine::TypeInfo<UpgradeUIController>& type);

  // A click was accepted.
  static inline engine::StaticEvent<UpgradeUIController> ShovelPowerButtonClicked;
  static inline engine::StaticEvent<UpgradeUIController> IncomeFactorButtonClicked;
  static inline engine::StaticEvent<UpgradeUIController> CartPowerButtonClicked;

  void OnShovelPowerClicked();
  void OnCartPowerClicked();
  void OnIncomeFactorClicked();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Ptr<engine::Button> _shovelPowerUpgradeButton, _cartPowerUpgradeButton, _incomeFactorUpgradeButton;
  engine::Ptr<UpgradePanelController> _upgradePanelController;
  int _maxShovelPower = 3;
  int _maxCartPower = 3;
};

}  // namespace game
