/*
 * Takes thrown obstacles into the cart and keeps their worth on a label, driven mostly by static
 * events. A release adds each item's price at once, while its model is still in flight; a callback
 * at the end of the jump hands the item to physics. The label has two parts: a world-space anchor
 * that follows the highest obstacle, and the text, which LateUpdate moves to the anchor's point on
 * screen.
 */
#include "game/cart/cart_behaviour.h"

#include <string>

#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/tween/transform_tweens.h"
#include "engine/ui/text.h"
#include "framework/stats/player_data.h"
#include "game/digging/obstacle_behaviour.h"
#include "game/digging/shovel_controller.h"
#include "game/economy/upgrade_controller.h"
#include "game/finish/end_game_controller.h"
#include "game/flow/level_behaviour.h"
#include "game/player/player_behaviour.h"

namespace game {

void CartBehaviour::Reflect(engine::TypeInfo<CartBehaviour>& type) {
  type.Field("_cartObjects", &CartBehaviour::_cartObjects);
  type.Field("_valueText", &CartBehaviour::_valueText);
  type.Field("_valueTextTransform", &CartBehaviour::_valueTextTransform);
}

std::string CartBehaviour::LabelText(int value) { return value == 0 ? std::string() : "$" + std::to_string(value); }

void CartBehaviour::OnAwake() { _defaultScale = GetTransform()->LocalScale(); }

void CartBehaviour::Start() {
  ShowModel(vtx::PlayerData::Instance().CartPower());
  _shovelController = ShovelController::Instance();
  RefreshLabel();
}

// Each subscription lives in a member until OnDisable resets it, so a disabled cart hears nothing
// and enabling it again does not subscribe it twice.
void CartBehaviour::OnEnable() {
  _sendItems = ShovelController::SendItemsToCart.Subscribe(this, &CartBehaviour::OnSendItemsToCart);
  _highest = ObstacleBehaviour::HighestObstacleChanged.Subscribe(this, &CartBehaviour::OnHighestObstacleChanged);
  _finish = PlayerBehaviour::FinishReached.Subscribe(this, &CartBehaviour::OnFinishReached);
  _powerUpgraded = UpgradeController::CartPowerUpgrated.Subscribe(this, &CartBehaviour::OnCartPowerUpgrated);
  _countIncreased = UpgradeController::CartCountIncreased.Subscribe(this, &CartBehaviour::OnCartCountIncrease);
}

void CartBehaviour::OnDisable() {
  _sendItems.Reset();
  _highest.Reset();
  _finish.Reset();
  _powerUpgraded.Reset();
  _countIncreased.Reset();
}

// Levels count from 1: level 2 shows _cartObjects[1] and hides the others. StackPoints is rebuilt
// from the shown model's children, so a level outside the list, such as 0, hides every model and
// leaves it empty.
void CartBehaviour::ShowModel(int level) {
  StackPoints.clear();
  for (std::size_t i = 0; i < _cartObjects.size(); ++i) {
    if (!_cartObjects[i]) continue;
    bool shown = static_cast<int>(i) + 1 == level;  // level - 1 would wrap at INT_MIN
    _cartObjects[i]->SetActive(shown);
    if (!shown) continue;
    for (engine::Transform* child : _cartObjects[i]->GetTransform()->Children()) StackPoints.emplace_back(child);
  }
}

void CartBehaviour::OnCartPowerUpgrated(int level) { ShowModel(level); }

void CartBehaviour::OnCartCountIncrease() {
  // A pulse still running is stopped and its scale undone first. Otherwise a second increase would
  // start from a swollen cart, and the yoyo would return it to that size instead of the default.
  engine::KillTweens(GetTransform());
  GetTransform()->SetLocalScale(_defaultScale);
  engine::TweenScale(GetTransform(), _defaultScale * 1.5f, 0.5f)
      .WithLoops(2, engine::LoopKind::Yoyo)
      .WithEase(engine::Ease::InOutSine);
}

void CartBehaviour::OnSendItemsToCart(const std::vector<ObstacleBehaviour*>& items) {
  if (!_shovelController) _shovelController = ShovelController::Instance();
  engine::Transform* landing = _shovelController ? _shovelController->CartParentOffset.Get() : nullptr;
  engine::Transform* container = landing ? landing->Parent() : nullptr;
  for (std::size_t i = 0; i < items.size(); ++i) {
    ObstacleBehaviour* obstacle = items[i];
    obstacle->isOnBall = false;
    ItemsOnCart.push_back(obstacle);
    ValueOfCart += obstacle->Item.Price;
    engine::Transform* model = obstacle->ItemTransform();
    // An item with no model, or a cart with no landing place, is already counted by now; only the
    // flight is skipped.
    if (!model || !container) continue;
    model->SetParent(container);
    engine::TweenScale(model, model->LocalScale() * 0.5f, 0.2f);
    // The callback runs well after this call, when the obstacle may be gone, so it holds a Ptr it
    // can test.
    engine::Ptr<ObstacleBehaviour> landed = obstacle;
    // Later items fly longer and so land in turn: the first takes 1.0, the fourth 1.6.
    engine::TweenLocalJump(model, landing->LocalPosition(), 3.0f, 1, 1.0f + 0.2f * static_cast<float>(i))
        .WithEase(engine::Ease::Flash, 1)  // one flash: the jump ends in the cart
        .WhenCompleted([landed] {
          if (!landed) return;
          engine::Audio::Play("land");
          engine::Rigidbody* rb = landed->Rigidbody.Get();
          if (!rb) return;
          rb->SetIsKinematic(false);
          rb->AddImpulse(engine::Vector3{0, -1, 0} * (engine::Time::DeltaTime() * 20.0f));
          if (landed->Collider) landed->Collider->SetIsTrigger(false);
          // BotPlayer passes over items with a body in TData or with isTrackActivated set, so it
          // does not chase what has landed here.
          landed->TData = ObstacleBehaviour::TrackData(rb);
          landed->isTrackActivated = true;
        });
  }
  RefreshLabel();
}

void CartBehaviour::RefreshLabel() {
  if (!_valueText) return;
  _valueText->SetText(LabelText(ValueOfCart));
  engine::Color colour = ValueOfCart == 0  ? engine::Color{1, 1, 1, 1}
                         : ValueOfCart < 0 ? engine::Color{1, 0, 0, 1}
                                           : engine::Color{0, 1, 0, 1};
  _valueText->SetColor(colour);
}

void CartBehaviour::Update() {
  // ValueOfCart is public and can be set to 0 without RefreshLabel, so an old amount is cleared
  // here.
  if (_valueText && ValueOfCart == 0) _valueText->SetText("");
  // The label's coin (if it has one) shows only beside an amount.
  if (_valueText)
    if (engine::Transform* coin = _valueText->GetTransform()->Find("Coin"))
      if (coin->GetGameObject()->ActiveSelf() != (ValueOfCart != 0)) coin->GetGameObject()->SetActive(ValueOfCart != 0);
  engine::Camera* camera = engine::Camera::Main();
  if (_valueTextTransform && camera) {
    // The point as far beyond the label as the camera is before it: a label at z 10 and a camera
    // at z 0 give z 20.
    engine::Vector3 away = _valueTextTransform->Position() * 2.0f - camera->GetTransform()->Position();
    _valueTextTransform->LookAt(away);
  }
}

void CartBehaviour::LateUpdate() {
  if (!_valueTextTransform) return;
  // An item that has gone on into the picture no longer tops the pile.
  if (_highObject && _highObject->GetGameObject()->ActiveInHierarchy()) {
    engine::Vector3 p = _valueTextTransform->Position();
    engine::Vector3 goal{p.x, _highObject->Position().y + 1.5f, p.z};
    // Closes a tenth of the gap each frame: with the highest object at 2 the goal is 3.5, and a
    // label at 1.5 moves to 1.7, then 1.88. x and z stay.
    _valueTextTransform->SetPosition(p + (goal - p) * 0.1f);
  }
  // The label is drawn by the screen's canvas, at the anchor's place on screen.
  engine::Camera* camera = engine::Camera::Main();
  if (_valueText && camera) {
    engine::Vector3 screen = camera->WorldToScreenPoint(_valueTextTransform->Position());
    _valueText->GetTransform()->SetPosition({screen.x, screen.y, 0});
  }
}

void CartBehaviour::OnHighestObstacleChanged(engine::Transform* t) { _highObject = t; }

// The picture takes the cart's items and ends the level once they are placed.
// A level made without a picture still ends, as won.
void CartBehaviour::OnFinishReached() {
  if (auto* picture = EndGameController::Instance()) {
    picture->PlacePieces(ItemsOnCart.Live());
    return;
  }
  if (auto* level = GetComponentInParent<DhLevelBehaviour>()) level->LevelComplete(true, 1);
}

}  // namespace game
