/*
 * Runs the end-of-level screen from its opening to the payout. Opening stores the params, wires
 * the layout once and works out the reward; then the top area drops, the league table plays if it
 * is in use, and the zero-scaled elements grow back, which is what turns the buttons on. A claim,
 * a refusal and a video's answer all end in one payout that reads `_resultEarnedAmount`, so the
 * last write before it decides the sum. `_claimed` and `_adPending` keep late tweens and answers
 * from paying twice or enabling the buttons again.
 */
#include "game/screens/game_over_panel.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/assets/type_info.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/tween/transform_tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/stats/player_data.h"
#include "game/economy/income_factor.h"
#include "game/economy/kilo_formatter.h"
#include "game/economy/saturated_int.h"
#include "game/leaderboard/leaderboard_table_element.h"
#include "game/screens/moving_coin_animator.h"
#include "sdks/ads/ads.h"

namespace game {
namespace {

// Overload resolution prefers this plain function for a GameObject pointer; the template below
// switches the object that owns a component. Both skip an empty pointer.
void SetActive(const engine::Ptr<engine::GameObject>& object, bool on) {
  if (object) object->SetActive(on);
}
template <class C>
void SetActive(const engine::Ptr<C>& component, bool on) {
  if (component) component->GetGameObject()->SetActive(on);
}

}  // namespace

void GameOverPanel::MultiplierField::Reflect(engine::TypeInfo<MultiplierField>& t) {
  t.Field("Field", &MultiplierField::Field);
  t.Field("FieldText", &MultiplierField::FieldText);
  t.Field("MultiplierValue", &MultiplierField::MultiplierValue);
}

void GameOverPanel::AdGroup::Reflect(engine::TypeInfo<AdGroup>& t) {
  t.Field("MultiplierArea", &AdGroup::MultiplierArea);
  t.Field("EarnedAmountArea", &AdGroup::EarnedAmountArea);
  t.Field("GroupMainObject", &AdGroup::GroupMainObject);
  t.Field("EarnedAmountText", &AdGroup::EarnedAmountText);
  t.Field("ClaimButton", &AdGroup::ClaimButton);
  t.Field("MultiplierGauge", &AdGroup::MultiplierGauge);
  t.Field("MultiplierGaugeStartPos", &AdGroup::MultiplierGaugeStartPos);
  t.Field("MultiplierGaugeEndPos", &AdGroup::MultiplierGaugeEndPos);
  t.Field("InitialCoinTransform", &AdGroup::InitialCoinTransform);
}

void GameOverPanel::NonAdGroup::Reflect(engine::TypeInfo<NonAdGroup>& t) {
  t.Field("EarnedAmountArea", &NonAdGroup::EarnedAmountArea);
  t.Field("GroupMainObject", &NonAdGroup::GroupMainObject);
  t.Field("ClaimButton", &NonAdGroup::ClaimButton);
  t.Field("EarnedAmountText", &NonAdGroup::EarnedAmountText);
  t.Field("InitialCoinTransform", &NonAdGroup::InitialCoinTransform);
}

void GameOverPanel::Reflect(engine::TypeInfo<GameOverPanel>& t) {
  t.Base<VertexNavigation::PanelView>();
  t.Field("_victoryEmoji", &GameOverPanel::_victoryEmoji);
  t.Field("_defeatEmoji", &GameOverPanel::_defeatEmoji);
  t.Field("_multiplierFields", &GameOverPanel::_multiplierFields);
  t.Field("_topArea", &GameOverPanel::_topArea);
  t.Field("_currencyElement", &GameOverPanel::_currencyElement);
  t.Field("_emojiArea", &GameOverPanel::_emojiArea);
  t.Field("_levelCompleteMessage", &GameOverPanel::_levelCompleteMessage);
  t.Field("_emojiBackground", &GameOverPanel::_emojiBackground);
  t.Field("_emojiImage", &GameOverPanel::_emojiImage);
  t.Field("_movingCoin", &GameOverPanel::_movingCoin);
  t.Field("_rejectButton", &GameOverPanel::_rejectButton);
  t.Field("_multipliedAmountText", &GameOverPanel::_multipliedAmountText);
  t.Field("_uiGroupWithAd", &GameOverPanel::_uiGroupWithAd);
  t.Field("_uiGroupWithNoAd", &GameOverPanel::_uiGroupWithNoAd);
  t.Field("_leaderboardTableElement", &GameOverPanel::_leaderboardTableElement);
  t.Field("_isLeaderboardActive", &GameOverPanel::_isLeaderboardActive);
  t.Field("_adsAvailable", &GameOverPanel::_adsAvailable);
  t.Method("OnClaimButtonClicked", &GameOverPanel::OnClaimButtonClicked);
  t.Method("RequestRewardedVideo", &GameOverPanel::RequestRewardedVideo);
  t.Method("OnRejectButtonClicked", &GameOverPanel::OnRejectButtonClicked);
}

// Params of another type, or none, leave the panel untouched: the cast gives null and the base
// Open is not reached. SetUp has to come before UpdateView, because it picks the label and claim
// button of the active layout that UpdateView fills and shows.
void GameOverPanel::Open(std::shared_ptr<VertexNavigation::Models::PanelParams> panelParams) {
  auto params = std::dynamic_pointer_cast<GameOverPanelParams>(panelParams);
  if (!params) {
    _log.Debug("Panel params required for opening the GameOverPanel.");
    return;
  }
  _params = params;
  _claimed = false;
  _adPending = false;
  // -1 stands for no given amount and is replaced by a random multiple of ten: a draw of 137
  // becomes 1370 coins. The change is made in the params themselves.
  if (_params->EarnedCoin == -1) _params->EarnedCoin = engine::Random::Range(100, 200) * 10;
  if (_isFirstOpen) {
    _isFirstOpen = false;
    SetUp();
  }
  UpdateView();
  PanelView::Open(std::move(panelParams));
}

// Hides an element by scale alone and remembers it for Expand, which grows it, and for OnClosed,
// which hides it again. Adding an element twice would give it two tweens.
void GameOverPanel::ShrinkList(engine::Transform* element) {
  if (!element) return;
  element->SetLocalScale({0, 0, 0});
  _shrinkedElements.emplace_back(element);
}

// Runs on the first opening only: listeners and shrink list are added to, not replaced, so a
// second run would double them. Changing `_adsAvailable` later would leave the old layout wired.
void GameOverPanel::SetUp() {
  _claimButton = _adsAvailable ? _uiGroupWithAd.ClaimButton : _uiGroupWithNoAd.ClaimButton;
  if (_claimButton) {
    if (_adsAvailable)
      _claimButton->OnClick().AddListener(this, &GameOverPanel::RequestRewardedVideo);
    else
      _claimButton->OnClick().AddListener(this, &GameOverPanel::OnClaimButtonClicked);
    ShrinkList(_claimButton->GetTransform());
  }

  SetActive(_rejectButton, _adsAvailable);
  if (_adsAvailable && _rejectButton) {
    _rejectButton->OnClick().AddListener(this, &GameOverPanel::OnRejectButtonClicked);
    _rejectButton->GetTransform()->SetLocalScale({0, 0, 0});
    if (!_isLeaderboardActive)
      engine::TweenScale(_rejectButton->GetTransform(), engine::Vector3{1, 1, 1}, 0.25f).WithDelay(2.0f);
  }

  if (_adsAvailable) {
    ShrinkList(_uiGroupWithAd.MultiplierArea.Get());
    ShrinkList(_uiGroupWithAd.EarnedAmountArea.Get());
    SetActive(_uiGroupWithAd.GroupMainObject, true);
  } else {
    ShrinkList(_uiGroupWithNoAd.EarnedAmountArea.Get());
    SetActive(_uiGroupWithNoAd.GroupMainObject, true);
  }

  ShrinkList(_currencyElement.Get());
  _earnedAmountText = _adsAvailable ? _uiGroupWithAd.EarnedAmountText : _uiGroupWithNoAd.EarnedAmountText;

  if (_adsAvailable)
    for (auto& field : _multiplierFields)
      if (field.FieldText) field.FieldText->SetText("x" + std::to_string(field.MultiplierValue));

  if (_levelCompleteMessage) ShrinkList(_levelCompleteMessage->GetTransform());

  if (_isLeaderboardActive) {
    if (_leaderboardTableElement) {
      if (auto* rect = dynamic_cast<engine::RectTransform*>(_leaderboardTableElement->GetTransform()))
        rect->SetAnchoredPosition({0, _adsAvailable ? 165.0f : 50.0f});
      _leaderboardTableElement->GetGameObject()->SetActive(true);
      _leaderboardTableElement->Initialize();
    }
  } else if (_emojiArea) {
    _emojiArea->SetAnchoredPosition({0, _adsAvailable ? 150.0f : 50.0f});
    _emojiArea->GetGameObject()->SetActive(true);
    ShrinkList(_emojiArea.Get());
  }

  if (_movingCoin)
    _movingCoin->SetInitialTransform(_adsAvailable ? _uiGroupWithAd.InitialCoinTransform.Get()
                                                   : _uiGroupWithNoAd.InitialCoinTransform.Get());
}

// Fills the panel for one opening and starts the chain of animations that ends in Expand.
// Interaction goes off first and comes back only when an element has finished growing, so a press
// during the drop claims nothing.
void GameOverPanel::UpdateView() {
  SetInteraction(false);
  auto& data = vtx::PlayerData::Instance();
  if (_params->IsSuccess) {
    // Only a win gets the income factor and the cart. With a factor of 2, 150 earned coins and a
    // cart worth 30 this gives 2 * 150 + 30 = 330. The sum is taken in 64 bits, so it cannot
    // overflow int before SaturatedInt sees it, and a negative total becomes 0.
    const int cart = CartValueSource() ? CartValueSource()() : 0;
    _params->EarnedCoin = std::max(0, SaturatedInt(std::int64_t{IncomeFactorInUse()} * _params->EarnedCoin + cart));
  }
  if (_earnedAmountText) _earnedAmountText->SetText("+" + std::to_string(_params->EarnedCoin));
  SetResultEarnedAmount(_params->EarnedCoin);

  if (_levelCompleteMessage) {
    _levelCompleteMessage->SetText(_params->IsSuccess ? "LEVEL " + std::to_string(data.PlayerLevel()) + "\nCOMPLETED!"
                                                      : "TRY\nAGAIN");
    // A loss must not look like a win: a cool slate ribbon (if the panel has
    // one) covers the red one behind the message.
    engine::Transform* ribbon = _levelCompleteMessage->GetTransform()->Parent();
    if (engine::Transform* loss = ribbon ? ribbon->Find("LossRibbon") : nullptr)
      loss->GetGameObject()->SetActive(!_params->IsSuccess);
  }

  if (_adsAvailable) StartGauge(true);

  if (_isLeaderboardActive) {
    if (_leaderboardTableElement) _leaderboardTableElement->UpdateLeaderboard();
  } else {
    SetActive(_emojiBackground, _params->IsSuccess);
    if (_emojiImage) _emojiImage->SetSprite(_params->IsSuccess ? _victoryEmoji : _defeatEmoji);
    if (_params->IsSuccess && _emojiBackground) {
      // A spin left from an earlier win is stopped and the rotation zeroed before the new one
      // starts, so two spins do not add up. Each loop adds another 360 degrees in five seconds, a
      // steady 72 degrees a second.
      _emojiBackgroundTweener.Kill();
      engine::Transform* background = _emojiBackground->GetTransform();
      background->SetLocalRotation(engine::Quaternion::Identity());
      _emojiBackgroundTweener = engine::TweenLocalRotateBy(background, {0, 0, 360}, 5.0f)
                                    .WithEase(engine::Ease::Linear)
                                    .WithLoops(-1, engine::LoopKind::Incremental);
    }
  }

  SetActive(_uiGroupWithAd.MultiplierArea, true);
  SetActive(_claimButton, true);
  SetActive(_rejectButton, _adsAvailable);

  // Without a top area there is no drop whose end could start Expand, so it starts at once;
  // otherwise the buttons would stay off.
  if (!_topArea) {
    Expand();
    return;
  }
  engine::Ptr<GameOverPanel> self(this);
  engine::TweenAnchorPosY(_topArea.Get(), 0.0f, TopPanelDropTime)
      .WithEase(engine::Ease::InExpo)
      .WhenCompleted([self] {
        GameOverPanel* panel = self.Get();
        if (!panel) return;
        if (!panel->_isLeaderboardActive || !panel->_leaderboardTableElement) {
          panel->Expand();
          return;
        }
        panel->_leaderboardTableElement->PlayUpdateAnimation([self] {
          GameOverPanel* p = self.Get();
          if (!p) return;
          if (p->_rejectButton)
            engine::TweenScale(p->_rejectButton->GetTransform(), engine::Vector3{1, 1, 1}, 0.25f).WithDelay(2.0f);
          p->Expand();
        });
      });
}

// Grows the shrunk elements together. Each one that finishes turns interaction on, so that call
// may come several times in a row; with no element left, the buttons would stay off.
void GameOverPanel::Expand() {
  engine::Ptr<GameOverPanel> self(this);
  for (const auto& element : _shrinkedElements) {
    if (!element) continue;
    engine::TweenScale(element.Get(), engine::Vector3{1, 1, 1}, ShrinkElementsExpansionTime)
        .WithEase(engine::Ease::OutExpo)
        .WhenCompleted([self] {
          // Not after the claim: the buttons stay off while the coins fly,
          // and the gauge stays put while a video is asked for.
          if (GameOverPanel* panel = self.Get(); panel && !panel->_claimed && !panel->_adPending)
            panel->SetInteraction(true);
        });
  }
}

// Ties the gauge to the buttons: on restarts it from its start position, off stops it where it is.
// The amount last written stays in `_resultEarnedAmount`, ready to be paid.
void GameOverPanel::SetInteraction(bool on) {
  if (_adsAvailable) StartGauge(on);
  if (_claimButton) _claimButton->SetInteractable(on);
  if (_rejectButton) _rejectButton->SetInteractable(on);
}

void GameOverPanel::StartGauge(bool start) {
  engine::RectTransform* gauge = _uiGroupWithAd.MultiplierGauge.Get();
  if (!gauge) return;
  // Old tweens go first even when starting, so repeated calls from Expand do not leave several
  // tweens pulling at one gauge.
  engine::KillTweens(gauge);
  if (!start || !_uiGroupWithAd.MultiplierGaugeStartPos || !_uiGroupWithAd.MultiplierGaugeEndPos) return;
  gauge->SetAnchoredPosition(_uiGroupWithAd.MultiplierGaugeStartPos->AnchoredPosition());
  engine::Ptr<GameOverPanel> self(this);
  engine::TweenAnchorPos(gauge, _uiGroupWithAd.MultiplierGaugeEndPos->AnchoredPosition(), 0.6f)
      .Snapped()
      .WithEase(engine::Ease::Linear)
      .WithLoops(-1, engine::LoopKind::Yoyo)
      .OnRealTime()
      .WhenUpdated([self] {
        GameOverPanel* panel = self.Get();
        if (!panel || !panel->_params) return;
        const int income = IncomeFactorInUse();
        panel->SetResultEarnedAmount(
            static_cast<int>(std::clamp<std::int64_t>(std::int64_t{panel->_params->EarnedCoin} * income, 1, 1000)));
      });
}

void GameOverPanel::SetResultEarnedAmount(int amount) {
  _resultEarnedAmount = amount;
  if (_multipliedAmountText) _multipliedAmountText->SetText(KiloFormatter::KiloFormat(amount));
}

void GameOverPanel::OnClaimButtonClicked() {
  if (_claimed || _adPending || !_params || !GetGameObject()->ActiveSelf()) return;
  Pay();
}

void GameOverPanel::RequestRewardedVideo() {
  if (_claimed || _adPending || !_params || !GetGameObject()->ActiveSelf()) return;
  // Stopping the gauge freezes the multiplied amount the player saw.
  SetInteraction(false);
  // Set before the request goes out, because the answer may come inside the ShowRewardedVideo call
  // and OnAdResulted drops one that finds nothing pending.
  _adPending = true;
  // Each request gets its own number. If the panel closes with request 1 open and a new opening
  // makes request 2, an answer to 1 finds `_adRequest` at 2 and is dropped.
  const int request = ++_adRequest;
  engine::Ptr<GameOverPanel> self(this);
  const bool answers = sdk::Ads::Instance().ShowRewardedVideo([self, request](bool watched) {
    GameOverPanel* panel = self.Get();
    if (panel && panel->_adPending && panel->_adRequest == request) panel->OnAdResulted(watched);
  });
  // No answer can come: the player still gets the base amount.
  if (!answers) OnAdResulted(false);
}

// The pending flag is cleared before the other tests, so a second answer stops at the first line.
// Without a watched video the frozen amount is replaced by the base one.
void GameOverPanel::OnAdResulted(bool isRewardedWatched) {
  if (!_adPending) return;
  _adPending = false;
  if (_claimed || !_params || !GetGameObject()->ActiveSelf()) return;
  if (!isRewardedWatched) SetResultEarnedAmount(_params->EarnedCoin);
  Pay();
}

void GameOverPanel::ClaimByBackButton() {
  // An interactable claim button is the sign that the offer stands: it is off while the panel
  // unfolds, during a video request and after a claim.
  if (!_claimButton || !_claimButton->Interactable()) return;
  if (_adsAvailable)
    OnRejectButtonClicked();
  else
    OnClaimButtonClicked();
}

void GameOverPanel::OnRejectButtonClicked() {
  if (_claimed || _adPending || !_params || !GetGameObject()->ActiveSelf()) return;
  // The moving gauge keeps rewriting the amount; the base one is set here and Pay stops the gauge
  // right after, before another update can replace it.
  SetResultEarnedAmount(_params->EarnedCoin);
  Pay();
}

// Pays `_resultEarnedAmount`: counts the label down and flies the coins.
void GameOverPanel::Pay() {
  // Set before anything else, so a growth tween that ends during the payout does not turn the
  // buttons back on. Switching interaction off next fixes the amount before CountDown and Exit
  // read it.
  _claimed = true;
  SetInteraction(false);
  CountDown();
  Exit();
}

void GameOverPanel::CountDown() {
  engine::Ptr<engine::Text> label = _earnedAmountText;
  if (!label) return;
  auto value = std::make_shared<int>(_resultEarnedAmount);
  engine::TweenValue<int>([value] { return *value; }, [value](int v) { *value = v; }, _resultEarnedAmount, 0, 1.0f)
      .WithEase(engine::Ease::OutCubic)
      .OnRealTime()
      .ForTarget(label.Get())
      .WhenUpdated([value, label] {
        if (label) label->SetText(KiloFormatter::KiloFormat(*value));
      });
}

void GameOverPanel::Exit() {
  SetActive(_uiGroupWithAd.MultiplierArea, false);
  SetActive(_claimButton, false);
  SetActive(_rejectButton, false);
  if (!_movingCoin) return;
  // Amount and params are copied for the callbacks, which then read nothing from the panel, so a
  // new opening during the flight cannot change what they credit or whom they call.
  const int amount = _resultEarnedAmount;
  std::shared_ptr<GameOverPanelParams> params = _params;
  _movingCoin->Move(
      [amount] {
        auto& data = vtx::PlayerData::Instance();
        data.SetCurrencyAmount(SaturatedInt(std::int64_t{data.CurrencyAmount()} + amount));
      },
      [params] {
        vtx::CoroutineController::DoAfterGivenTime(
            1.0f,
            [params] {
              if (params->OnCompleted) params->OnCompleted();
            },
            std::nullopt, false, false);
      });
}

void GameOverPanel::Close() { PanelView::Close(); }

// Puts the panel back to its folded state for the next opening: the elements at scale zero, the
// top area at 225, from where UpdateView drops it to 0 again.
void GameOverPanel::OnClosed() {
  PanelView::OnClosed();
  // A video answered after the close pays nothing.
  _adPending = false;
  if (_isLeaderboardActive && _leaderboardTableElement)
    if (auto* frame = _leaderboardTableElement->CompetitorsFrame()) frame->Reset();
  for (const auto& element : _shrinkedElements)
    if (element) element->SetLocalScale({0, 0, 0});
  if (_topArea) _topArea->SetAnchoredPosition({0, 225});
}

}  // namespace game
