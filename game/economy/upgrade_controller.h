#pragma once
// UpgradeController: applies a paid purchase to the stored upgrade levels and
// announces the levels that rose. It works on copies of the stored values
// taken when it wakes and writes every change through at once, so the shovel
// and the cart can listen to its events without reading the store.
#include "engine/core/behaviour.h"
#include "engine/core/event.h"

namespace engine {
template <class T>
class TypeInfo;
}

namespace game {

class UpgradeController : public engine::Behaviour {
 public:
  static void Reflect(engine::TypeInfo<UpgradeController>& type);

  // A level rose; the argument is the new level.
  static inline engine::StaticEvent<UpgradeController, int> ShovelPowerUpgrated;
  static inline engine::StaticEvent<UpgradeController, int> CartPowerUpgrated;
  static inline engine::StaticEvent<UpgradeController, int> IncomeFactorUpgrated;
  // Any shovel / cart purchase was applied, whether or not its level rose.
  static inline engine::StaticEvent<UpgradeController> ShovelCountIncreased;
  static inline engine::StaticEvent<UpgradeController> CartCountIncreased;

  void UpgradeShovelPower();
  void UpgradeCartPower();
  void UpgradeIncomeFactor();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  int _shovelPower = 1;
  int _cartPower = 1;
  int _incomeFactor = 1;
  int _shovelUpgradeCount = 0;
  int _cartUpgradeCount = 0;
};

}  // namespace game
