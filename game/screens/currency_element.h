#pragma once
// CurrencyElement: the money display. It follows the money stat, counting the
// shown amount up or down over a second, shakes on a refused purchase and
// slides its coin group between two resting points.
#include "engine/core/behaviour.h"
#include <functional>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/screens/coin_bar_pos.h"

namespace engine {
template <class T>
class TypeInfo;
class Text;
class Transform;
}  // namespace engine

namespace game {

class CurrencyElement : public engine::Behaviour {
 public:
  static void Reflect(engine::TypeInfo<CurrencyElement>& type);

  // The event of a refused purchase, which shakes the display. The game
  // controller that raises it sits above the screens, so the boot hands it
  // over; a display listens from its start to its end.
  // Any event with Subscribe (the controller's is one only it raises).
  template <class E>
  static void SetShakeEvent(E* insufficientFund) {
    ShakeSource() = nullptr;
    if (insufficientFund)
      ShakeSource() = [insufficientFund](std::function<void()> handler) {
        return insufficientFund->Subscribe(std::move(handler));
      };
  }
  static void SetShakeEvent(std::nullptr_t) { ShakeSource() = nullptr; }

  void ShakeElement();
  void TweenLeftCoinView();
  void TweenRightCoinView();

  int CurrentCoin() const { return _currentCoin; }
  CoinBarPos BarPos() const { return _coinBarPos; }
  engine::Transform* CoinContainer() const { return _coinContainer.Get(); }

  void Start() override;
  void OnDestroy() override;

 private:
  using EventSource = std::function<engine::Subscription(std::function<void()>)>;
  static EventSource& ShakeSource() {
    static EventSource source;
    return source;
  }

  void OnCoinChanged();
  void Unsubscribe();

  engine::Ptr<engine::Text> _currencyText;
  engine::Ptr<engine::Transform> _coinContainer;
  engine::Ptr<engine::Transform> _tweenLeftParent, _tweenRightParent;
  CoinBarPos _coinBarPos = CoinBarPos::None;
  int _currentCoin = 0;
  bool _subscribed = false;
  engine::Subscription _shake;
};

}  // namespace game
