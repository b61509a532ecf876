#pragma once
// CurrencyElement: the money display. It follows the money stat, counting the
// shown amount up or down over a second, shakes on a refused purchase and
// slides its coin group between two resting points.
#include "engine/core/behaviour.h"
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

  void ShakeElement();
  void TweenLeftCoinView();
  void TweenRightCoinView();

  int CurrentCoin() const { return _currentCoin; }
  CoinBarPos BarPos() const { return _coinBarPos; }
  engine::Transform* CoinContainer() const { return _coinContainer.Get(); }

  void Start() override;
  void OnDestroy() override;

 private:
  void OnCoinChanged();
  void Unsubscribe();

  engine::Ptr<engine::Text> _currencyText;
  engine::Ptr<engine::Transform> _coinContainer;
  engine::Ptr<engine::Transform> _tweenLeftParent, _tweenRightParent;
  CoinBarPos _coinBarPos = CoinBarPos::None;
  int _currentCoin = 0;
  bool _subscribed = false;
};

}  // namespace game
