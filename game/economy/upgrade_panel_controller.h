#pragma once
// UpgradePanelController: the price layer of the upgrade area. It prices the
// three upgrades, takes the payment (the balance must exceed the price),
// bumps a button whose purchase it refuses, and keeps the price and level
// labels current. Prices are formatted by the static
// KiloFormatHelper::KiloFormat, so the area needs no formatter object.
#include <cstdint>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/object.h"

namespace engine {
template <class T>
class TypeInfo;
class Button;
class Text;
}  // namespace engine

namespace game {

class UpgradePanelController : public engine::Behaviour {
 public:
  static void Reflect(engine::TypeInfo<UpgradePanelController>& type);

  // A purchase was paid.
  static inline engine::StaticEvent<UpgradePanelController> ShovelPowerUpgrated;
  static inline engine::StaticEvent<UpgradePanelController> CartPowerUpgrated;
  static inline engine::StaticEvent<UpgradePanelController> IncomeFactorUpgrated;

  // Stores the buttons (for the refusal bump), then refreshes the labels.
  void Initialize(engine::Button* shovelPower, engine::Button* incomeFactor, engine::Button* cartPower);

  void UpgradeShovelPower();
  void UpgradeCartPower();
  void UpgradeIncomeFactor();

  // Rewrites the price and level labels; with `isStart` also hides the area
  // when nothing is affordable.
  void UpdateShowButtons(bool isStart);

  // The prices for the stored levels and counts.
  std::int64_t ShovelPrice() const;
  std::int64_t CartPrice() const;
  std::int64_t IncomePrice() const;

  int MoneyMultiply() const { return _moneyMultiply; }
  void SetMoneyMultiply(int value) { _moneyMultiply = value; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  // Pays `price` when the balance exceeds it; otherwise bumps `button`.
  bool TryPay(std::int64_t price, engine::Button* button);
  static void Bump(engine::Button* button);
  // A bought upgrade: the card pops and sparkles fly out of it.
  static void Celebrate(engine::Button* button);

  engine::Ptr<engine::Text> _shovelPowerText, _cartPowerText, _incomeFactorText;
  engine::Ptr<engine::Text> _shovelPowerLevelText, _cartPowerLevelText, _incomeFactorLevelText;
  engine::Ptr<engine::Button> _shovelPowerUpgradeButton, _incomeFactorUpgradeButton, _cartPowerUpgradeButton;
  int _moneyMultiply = 5000;
};

}  // namespace game
