/*
 * Shows the player's currency and animates its changes. Start writes the current amount at once
 * and subscribes to the stat; each later change runs a one-second count from the last settled
 * amount to the new one. The coin container can also be shaken or slid between two resting places.
 * Callbacks that may outlive the element hold checked pointers, and the subscriptions are released
 * in OnDestroy.
 */
#include "game/screens/currency_element.h"

#include "engine/assets/type_info.h"
#include "engine/core/game_object.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tween.h"
#include "engine/ui/text.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/stats/player_data.h"
#include "game/economy/kilo_formatter.h"

namespace game {
namespace {

// Asks whether the stat exists before looking it up; callers treat null as nothing to subscribe
// to.
vtx::BaseStat* MoneyStat() {
  if (!vtx::PlayerData::Stats().Contains(vtx::PlayerData::StatKeys::CurrencyAmount)) return nullptr;
  return vtx::PlayerData::Stats().Find(vtx::PlayerData::StatKeys::CurrencyAmount);
}

}  // namespace

void CurrencyElement::Reflect(engine::TypeInfo<CurrencyElement>& t) {
  t.Field("_currencyText", &CurrencyElement::_currencyText);
  t.Field("_coinContainer", &CurrencyElement::_coinContainer);
  t.Field("_tweenLeftParent", &CurrencyElement::_tweenLeftParent);
  t.Field("_tweenRightParent", &CurrencyElement::_tweenRightParent);
  t.Method("ShakeElement", &CurrencyElement::ShakeElement);
  t.Method("TweenLeftCoinView", &CurrencyElement::TweenLeftCoinView);
  t.Method("TweenRightCoinView", &CurrencyElement::TweenRightCoinView);
}

void CurrencyElement::Start() {
  _currentCoin = vtx::PlayerData::Instance().CurrencyAmount();
  if (_currencyText) _currencyText->SetText(KiloFormatter::KiloFormat(_currentCoin));
  if (vtx::BaseStat* stat = MoneyStat()) {
    stat->Changed.Add(this, &CurrencyElement::OnCoinChanged);
    // Set only when a handler was really added, so Unsubscribe removes nothing that was never
    // there.
    _subscribed = true;
  }
  // Without a shake source the element simply does not shake on its own. The callback captures
  // this, so the handle is kept and released in OnDestroy.
  if (const auto& shake = ShakeSource()) _shake = shake([this] { ShakeElement(); });
}

void CurrencyElement::OnDestroy() {
  Unsubscribe();
  _shake = {};
}

void CurrencyElement::Unsubscribe() {
  if (!_subscribed) return;
  _subscribed = false;
  if (vtx::BaseStat* stat = MoneyStat()) stat->Changed.Remove(this, &CurrencyElement::OnCoinChanged);
}

void CurrencyElement::OnCoinChanged() {
  const int target = vtx::PlayerData::Instance().CurrencyAmount();
  // Shared by the tween's getter, setter and update callback, which all run after this function
  // has returned. Going from 100 to 250, the label shows the values in between while _currentCoin
  // stays at 100.
  auto counter = std::make_shared<int>(_currentCoin);
  engine::Ptr<engine::Text> label = _currencyText;
  engine::TweenValue<int>([counter] { return *counter; }, [counter](int v) { *counter = v; }, _currentCoin, target,
                          1.0f)
      .ForTarget(this)
      .WhenUpdated([counter, label] {
        if (label) label->SetText(KiloFormatter::KiloFormat(*counter));
      });
  // The element may be destroyed within that second, so the delayed step checks it before writing
  // the settled amount.
  engine::Ptr<CurrencyElement> self(this);
  vtx::CoroutineController::DoAfterGivenTime(1.0f, [self] {
    if (self) self->_currentCoin = vtx::PlayerData::Instance().CurrencyAmount();
  });
}

void CurrencyElement::ShakeElement() {
  engine::Transform* container = _coinContainer.Get();
  if (!container) return;
  engine::KillTweens(container, true);
  container->SetLocalRotation(engine::Quaternion::Identity());
  container->SetLocalEulerAngles({0, 0, 5});
  engine::Ptr<engine::Transform> target(container);
  // Each loop swings from +5 to -5 degrees in 0.1 seconds and then restarts at +5, so three loops
  // last 0.3 seconds. The end would leave a tilt of -5, hence the reset on completion.
  engine::TweenLocalRotate(container, {0, 0, -5}, 0.1f)
      .WithLoops(3, engine::LoopKind::Restart)
      .WhenCompleted([target] {
        if (target) target->SetLocalRotation(engine::Quaternion::Identity());
      });
}

void CurrencyElement::TweenLeftCoinView() {
  // A repeated call on the same side does nothing; otherwise each one would shift the container
  // another 300 units.
  if (_coinBarPos == CoinBarPos::CoinBarLeft || !_coinContainer) return;
  _coinBarPos = CoinBarPos::CoinBarLeft;
  engine::Transform* container = _coinContainer.Get();
  engine::Ptr<engine::Transform> target(container), rest = _tweenLeftParent;
  engine::TweenLocalMoveX(container, container->LocalPosition().x - 300, 0.75f)
      .Snapped()
      .WithEase(engine::Ease::OutBack)
      .WhenCompleted([target, rest] {
        // Shortly after the slide the container is put exactly on its resting parent, so the final
        // place does not depend on the 300-unit offset and errors do not add up over many slides.
        vtx::CoroutineController::DoAfterGivenTime(0.1f, [target, rest] {
          if (target && rest) target->SetPosition(rest->Position());
        });
      });
}

// Mirrors the left slide with +300. InBack draws back a little before it sets off, whereas OutBack
// overshoots at the end.
void CurrencyElement::TweenRightCoinView() {
  if (_coinBarPos == CoinBarPos::CoinBarRight || !_coinContainer) return;
  _coinBarPos = CoinBarPos::CoinBarRight;
  engine::Transform* container = _coinContainer.Get();
  engine::Ptr<engine::Transform> target(container), rest = _tweenRightParent;
  engine::TweenLocalMoveX(container, container->LocalPosition().x + 300, 0.75f)
      .Snapped()
      .WithEase(engine::Ease::InBack)
      .WhenCompleted([target, rest] {
        vtx::CoroutineController::DoAfterGivenTime(0.1f, [target, rest] {
          if (target && rest) target->SetPosition(rest->Position());
        });
      });
}

}  // namespace game
