/*
 * Sends the coins out in a random burst and then on to a target, as two chained tweens for each
 * coin. Move resets the coins, stores the two callbacks and starts the bursts; the end of a burst
 * starts the flight, and the end of a flight goes to OnCoinLanded, which hides the coin and
 * decides by its index whether a callback runs.
 */
#include "game/screens/moving_coin_animator.h"

#include "engine/assets/type_info.h"
#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform.h"

namespace game {

void MovingCoinAnimator::Reflect(engine::TypeInfo<MovingCoinAnimator>& t) {
  t.Field("_coins", &MovingCoinAnimator::_coins);
  t.Field("_targetPosition", &MovingCoinAnimator::_targetPosition);
  t.Field("duration", &MovingCoinAnimator::duration);
  t.Field("_initialTransform", &MovingCoinAnimator::_initialTransform);
}

void MovingCoinAnimator::Start() {
  for (const auto& coin : _coins)
    if (coin) coin->SetActive(false);
}

void MovingCoinAnimator::Move(std::function<void()> onFirstCoinCollected, std::function<void()> onLastCoinCollected) {
  for (const auto& coin : _coins) {
    if (!coin) continue;
    // A finished flight leaves the coin at the target, so the next burst has to start from the
    // local origin again.
    coin->GetTransform()->SetLocalPosition({0, 0, 0});
    coin->GetTransform()->SetLocalScale({1, 1, 1});
  }
  if (_initialTransform) GetTransform()->SetPosition(_initialTransform->Position());
  _firstCoinCollected = std::move(onFirstCoinCollected);
  _lastCoinCollected = std::move(onLastCoinCollected);

  // The tweens complete later, so their callbacks hold handles and test them before use.
  engine::Ptr<MovingCoinAnimator> self(this);
  for (int i = 0; i < static_cast<int>(_coins.size()); ++i) {
    engine::GameObject* coin = _coins[static_cast<std::size_t>(i)].Get();
    if (!coin) continue;
    coin->SetActive(true);
    const engine::Vector3 burst{static_cast<float>(engine::Random::Range(-150, 150)),
                                static_cast<float>(engine::Random::Range(-150, 150)), 0};
    engine::Ptr<engine::Transform> transform(coin->GetTransform());
    // Starts are 0.05 s apart by index. Coin 0 lands after 0.05 + 0.5 + 0.2 + 1.0 = 1.75 s, coin 9
    // after 2.2 s.
    engine::TweenLocalMove(coin->GetTransform(), burst, 0.5f)
        .WithDelay(0.05f * static_cast<float>(i + 1))
        .WhenCompleted([self, transform, i] {
          MovingCoinAnimator* animator = self.Get();
          if (!animator || !transform) return;
          animator->duration = 1.0f;
          engine::Vector3 target = animator->_targetPositionOffset;
          // Read when the burst ends, so a target moved before then still counts. Without a target
          // the offset itself is the destination.
          if (animator->_targetPosition) target = animator->_targetPosition->Position() + target;
          engine::TweenMove(transform.Get(), target, 1.0f)
              .WithEase(engine::Ease::InSine)
              .WithDelay(0.2f)
              .WhenCompleted([self, i] {
                if (MovingCoinAnimator* a = self.Get()) a->OnCoinLanded(i);
              });
        });
  }
}

void MovingCoinAnimator::OnCoinLanded(int index) {
  engine::GameObject* coin = _coins[static_cast<std::size_t>(index)].Get();
  if (coin) {
    coin->SetActive(false);
    engine::KillTweens(coin->GetTransform());
    engine::Audio::Play("coin", 0.6f);
  }
  // Copies: a callback may start the next Move.
  auto first = _firstCoinCollected;
  auto last = _lastCoinCollected;
  // A single coin is both first and last and runs both callbacks, in this order.
  if (index == 0 && first) first();
  if (index == static_cast<int>(_coins.size()) - 1 && last) last();
}

// Takes over the position once; later moves of the given transform are not followed.
void MovingCoinAnimator::SetTargetPosition(engine::Transform* target) {
  if (target && _targetPosition) _targetPosition->SetPosition(target->Position());
}

void MovingCoinAnimator::SetInitialTransform(engine::RectTransform* rect) {
  _initialTransform = engine::Ptr<engine::RectTransform>(rect);
}

}  // namespace game
