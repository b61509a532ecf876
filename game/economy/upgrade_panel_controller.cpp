/*
 * Prices the three upgrades, takes the money and shows the result. A click event from
 * UpgradeUIController leads to TryPay, which either charges the balance and celebrates or bumps
 * the button. After a payment the matching event is raised, its listeners update the store, and
 * only then does UpdateShowButtons read the store again for the labels. Prices are not cached:
 * every call works them out from the stored levels and counts.
 */
#include "game/economy/upgrade_panel_controller.h"

#include <cmath>
#include <string>

#include "engine/assets/type_info.h"
#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "framework/stats/player_data.h"
#include "game/economy/income_factor.h"
#include "game/economy/kilo_format_helper.h"
#include "game/economy/upgrade_ui_controller.h"

namespace game {
namespace {

// The power level at which a shovel or cart price reads "MAX".
constexpr int PowerCap = 3;

// Labels missing from the scene data are skipped, so an area may show only some of them.
void SetLabel(const engine::Ptr<engine::Text>& label, std::string text) {
  if (label) label->SetText(std::move(text));
}

}  // namespace

void UpgradePanelController::Reflect(engine::TypeInfo<UpgradePanelController>& t) {
  t.Field("_shovelPowerText", &UpgradePanelController::_shovelPowerText);
  t.Field("_cartPowerText", &UpgradePanelController::_cartPowerText);
  t.Field("_incomeFactorText", &UpgradePanelController::_incomeFactorText);
  t.Field("_shovelPowerLevelText", &UpgradePanelController::_shovelPowerLevelText);
  t.Field("_cartPowerLevelText", &UpgradePanelController::_cartPowerLevelText);
  t.Field("_incomeFactorLevelText", &UpgradePanelController::_incomeFactorLevelText);
  t.Field("_moneyMultiply", &UpgradePanelController::_moneyMultiply);
}

// The income button comes before the cart button here. All three parameters have the same type, so
// a swapped call still compiles and the wrong card would bump.
void UpgradePanelController::Initialize(engine::Button* shovelPower, engine::Button* incomeFactor,
                                        engine::Button* cartPower) {
  _shovelPowerUpgradeButton = engine::Ptr<engine::Button>(shovelPower);
  _incomeFactorUpgradeButton = engine::Ptr<engine::Button>(incomeFactor);
  _cartPowerUpgradeButton = engine::Ptr<engine::Button>(cartPower);
  UpdateShowButtons(false);
}

void UpgradePanelController::OnEnable() {
  UpgradeUIController::ShovelPowerButtonClicked.Add(this, &UpgradePanelController::UpgradeShovelPower);
  UpgradeUIController::CartPowerButtonClicked.Add(this, &UpgradePanelController::UpgradeCartPower);
  UpgradeUIController::IncomeFactorButtonClicked.Add(this, &UpgradePanelController::UpgradeIncomeFactor);
  // Comes last because it may deactivate this object; the listeners are already added by then, so
  // OnDisable has something to remove. It needs the buttons from Initialize, or it returns without
  // checking.
  UpdateShowButtons(true);
}

void UpgradePanelController::OnDisable() {
  UpgradeUIController::ShovelPowerButtonClicked.Remove(this, &UpgradePanelController::UpgradeShovelPower);
  UpgradeUIController::CartPowerButtonClicked.Remove(this, &UpgradePanelController::UpgradeCartPower);
  UpgradeUIController::IncomeFactorButtonClicked.Remove(this, &UpgradePanelController::UpgradeIncomeFactor);
}

std::int64_t UpgradePanelController::ShovelPrice() const {
  const auto& data = vtx::PlayerData::Instance();
  // Each purchase raises the price by one _moneyMultiply, also across a level change. With 5000,
  // power 1 and counts 0, 1, 2 give 5000, 10000, 15000; power 2 with count 0 gives 5000 * (0 + 6 -
  // 2) = 20000. The operands are widened first, so extreme stored powers do not overflow an int.
  return std::int64_t{_moneyMultiply} * (std::int64_t{data.ShovelUpgradeCount()} + std::int64_t{data.ShovelPower()} * 3 - 2);
}

std::int64_t UpgradePanelController::CartPrice() const {
  const auto& data = vtx::PlayerData::Instance();
  return std::int64_t{_moneyMultiply} * (std::int64_t{data.CartUpgradeCount()} + std::int64_t{data.CartPower()} * 3 - 2);
}

std::int64_t UpgradePanelController::IncomePrice() const {
  return std::int64_t{_moneyMultiply} * IncomeFactorInUse();
}

void UpgradePanelController::UpgradeShovelPower() {
  // Raise must come between payment and refresh: its listener stores the new count or level that
  // the labels then show. A refused purchase refreshes too.
  if (TryPay(ShovelPrice(), _shovelPowerUpgradeButton.Get())) ShovelPowerUpgrated.Raise();
  UpdateShowButtons(false);
}

void UpgradePanelController::UpgradeCartPower() {
  if (TryPay(CartPrice(), _cartPowerUpgradeButton.Get())) CartPowerUpgrated.Raise();
  UpdateShowButtons(false);
}

void UpgradePanelController::UpgradeIncomeFactor() {
  if (TryPay(IncomePrice(), _incomeFactorUpgradeButton.Get())) IncomeFactorUpgrated.Raise();
  UpdateShowButtons(false);
}

bool UpgradePanelController::TryPay(std::int64_t price, engine::Button* button) {
  auto& data = vtx::PlayerData::Instance();
  const std::int64_t balance = data.CurrencyAmount();
  // A price below nothing (a stored power or factor out of its range) would
  // pay the player for the upgrade: refused like one that is too dear.
  if (price < 0 || price >= balance) {
    Bump(button);
    return false;
  }
  // The price is at least 0 and below the balance here, so the result lies between 1 and the old
  // balance and the narrowing loses nothing.
  data.SetCurrencyAmount(static_cast<std::int32_t>(balance - price));
  Celebrate(button);
  return true;
}

void UpgradePanelController::Celebrate(engine::Button* button) {
  if (!button) return;
  engine::Transform* transform = button->GetTransform();
  // Completing an earlier pop or bump restores its scale, so the scale read next is the resting
  // one.
  engine::KillTweens(transform, true);
  const engine::Vector3 scale = transform->LocalScale();
  engine::Ptr<engine::Transform> target(transform);
  // Two yoyo loops of 0.1 seconds grow the card to 1.18 times its size and bring it back; the
  // callback then sets the exact scale. It holds a checked pointer, since the button may be
  // destroyed before the tween ends.
  engine::TweenScale(transform, scale * 1.18f, 0.1f)
      .WithEase(engine::Ease::OutQuad)
      .WithLoops(2, engine::LoopKind::Yoyo)
      .WhenCompleted([target, scale] {
        if (target) target->SetLocalScale(scale);
      });
  engine::Audio::Play("buy");
  engine::Transform* sparkles = transform->Find("Sparkles");
  // A button without a "Sparkles" child still pops and plays the sound.
  if (!sparkles) return;
  const auto stars = sparkles->Children();
  for (std::size_t i = 0; i < stars.size(); ++i) {
    engine::Transform* star = stars[i];
    auto* rect = dynamic_cast<engine::RectTransform*>(star);
    if (!rect) continue;
    // Finishing an earlier flight runs its callback, which hides the star, so this must come
    // before the star is shown again below.
    engine::KillTweens(star, true);
    // Evenly round the card, a little farther every other one.
    const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(stars.size()) + 0.4f;
    const float reach = i % 2 ? 260.0f : 200.0f;
    rect->SetAnchoredPosition({0, 0});
    star->SetLocalScale({0.4f, 0.4f, 0.4f});
    star->GetGameObject()->SetActive(true);
    engine::Ptr<engine::GameObject> shown(star->GetGameObject());
    engine::TweenAnchorPos(rect, {reach * std::cos(angle), reach * std::sin(angle)}, 0.45f)
        .WithEase(engine::Ease::OutCubic)
        .OnRealTime()
        .WhenCompleted([shown] {
          if (shown) shown->SetActive(false);
        });
    // Growing and shrinking take 0.22 seconds each, 0.44 in all, so the star is back at its small
    // size just before the 0.45 second flight hides it.
    engine::TweenScale(star, engine::Vector3{1.1f, 1.1f, 1.1f}, 0.22f)
        .WithEase(engine::Ease::OutQuad)
        .WithLoops(2, engine::LoopKind::Yoyo)
        .OnRealTime();
  }
}

void UpgradePanelController::Bump(engine::Button* button) {
  if (!button) return;
  engine::Transform* transform = button->GetTransform();
  // A bump still running is completed, not just killed: it puts its own
  // remembered scale back first, so quick refused taps cannot leave the
  // button a little bigger each time.
  engine::KillTweens(transform, true);
  const engine::Vector3 scale = transform->LocalScale();
  engine::Ptr<engine::Transform> target(transform);
  // The tween only grows the button; the callback is what brings it back. A scale of 2 rises to
  // 2.2 in 0.1 seconds and then jumps to 2.
  engine::TweenScale(transform, scale * 1.1f, 0.1f).WithEase(engine::Ease::Linear).WhenCompleted([target, scale] {
    if (target) target->SetLocalScale(scale);
  });
}

void UpgradePanelController::UpdateShowButtons(bool isStart) {
  // The shovel button stands for all three: before Initialize has supplied it, nothing is written
  // and the area is not hidden.
  if (!_shovelPowerUpgradeButton) return;
  const auto& data = vtx::PlayerData::Instance();
  const std::int64_t shovel = ShovelPrice(), cart = CartPrice(), income = IncomePrice();
  // At exactly the cap the text replaces the price, but the price itself is still worked out and
  // used in the opening check below.
  SetLabel(_shovelPowerText, data.ShovelPower() == PowerCap ? "MAX" : KiloFormatHelper::KiloFormat(shovel));
  SetLabel(_cartPowerText, data.CartPower() == PowerCap ? "MAX" : KiloFormatHelper::KiloFormat(cart));
  SetLabel(_incomeFactorText, KiloFormatHelper::KiloFormat(income));
  SetLabel(_shovelPowerLevelText, "LEVEL " + std::to_string(data.ShovelPower()));
  SetLabel(_cartPowerLevelText, "LEVEL " + std::to_string(data.CartPower()));
  SetLabel(_incomeFactorLevelText, "LEVEL " + std::to_string(data.IncomeFactor()));
  const std::int64_t balance = data.CurrencyAmount();
  // All three must be out of reach, and only on opening, so a purchase that empties the balance
  // does not close the area under the player.
  if (isStart && balance < shovel && balance < cart && balance < income) GetGameObject()->SetActive(false);
}

}  // namespace game
