#pragma once
// GameOverPanel: the panel shown after a level, won or lost. Its top area
// drops in with the result, the earned money and an emoji or the league
// table; the claim counts the earned amount down, flies coins into the money
// display, credits the money when the first coin lands and, a second after
// the last one, hands control back to the flow through the params'
// OnCompleted.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "framework/navigation/panel_view.h"
#include "framework/runtime/vtx_log.h"
#include "game/screens/game_over_panel_params.h"

namespace engine {
template <class T>
class TypeInfo;
class Button;
class GameObject;
class Image;
class RectTransform;
class Text;
class Transform;
struct Sprite;
}  // namespace engine

namespace game {

class LeaderboardTableElement;
class MovingCoinAnimator;

class GameOverPanel : public VertexNavigation::PanelView {
 public:
  static constexpr float TopPanelDropTime = 0.35f;
  static constexpr float ShrinkElementsExpansionTime = 0.2f;

  struct MultiplierField {
    static void Reflect(engine::TypeInfo<MultiplierField>& type);
    engine::Ptr<engine::RectTransform> Field;
    engine::Ptr<engine::Text> FieldText;
    int MultiplierValue = 1;
  };
  struct AdGroup {
    static void Reflect(engine::TypeInfo<AdGroup>& type);
    engine::Ptr<engine::RectTransform> MultiplierArea, EarnedAmountArea;
    engine::Ptr<engine::GameObject> GroupMainObject;
    engine::Ptr<engine::Text> EarnedAmountText;
    engine::Ptr<engine::Button> ClaimButton;
    engine::Ptr<engine::RectTransform> MultiplierGauge, MultiplierGaugeStartPos, MultiplierGaugeEndPos,
        InitialCoinTransform;
  };
  struct NonAdGroup {
    static void Reflect(engine::TypeInfo<NonAdGroup>& type);
    engine::Ptr<engine::RectTransform> EarnedAmountArea;
    engine::Ptr<engine::GameObject> GroupMainObject;
    engine::Ptr<engine::Button> ClaimButton;
    engine::Ptr<engine::Text> EarnedAmountText;
    engine::Ptr<engine::RectTransform> InitialCoinTransform;
  };

  static void Reflect(engine::TypeInfo<GameOverPanel>& type);

  // The value of the run's cart, added to a won level's reward. The cart
  // lives above the screens, so whoever owns it hands in a reader; without
  // one the cart adds nothing.
  static void SetCartValueSource(std::function<int()> source) { CartValueSource() = std::move(source); }

  LeaderboardTableElement* GetLeaderboardTableElement() const { return _leaderboardTableElement.Get(); }

  void OnClaimButtonClicked();
  // The ad layout's claim: asks the ad network for a rewarded video and pays
  // on its answer. A claim button that did nothing would leave the player
  // stuck on the panel, so a watched video pays the multiplied amount the
  // stopped gauge shows and any other answer pays the base amount.
  void RequestRewardedVideo();
  void OnRejectButtonClicked();
  // The back button claims what the panel offers, as soon as it offers it: the
  // base amount in the ad layout (a back press never asks for a video).
  void ClaimByBackButton();
  // The answer to the pending request; anything else is ignored.
  void OnAdResulted(bool isRewardedWatched);

  void Close() override;
  void OnClosed() override;

  // What the claim will pay, and the label and button of the active layout.
  int ResultEarnedAmount() const { return _resultEarnedAmount; }
  engine::Text* EarnedAmountText() const { return _earnedAmountText.Get(); }
  engine::Button* ClaimButton() const { return _claimButton.Get(); }
  engine::RectTransform* TopArea() const { return _topArea.Get(); }

 protected:
  void Open(std::shared_ptr<VertexNavigation::Models::PanelParams> params) override;

 private:
  static std::function<int()>& CartValueSource() {
    static std::function<int()> source;
    return source;
  }

  void SetUp();
  void UpdateView();
  void ShrinkList(engine::Transform* element);
  void Expand();
  void SetInteraction(bool on);
  void StartGauge(bool start);
  void Pay();
  void CountDown();
  void Exit();
  void SetResultEarnedAmount(int amount);

  vtx::VtxLog _log{"GameOverPanel", vtx::DebugLevels::Debug};
  std::shared_ptr<engine::Sprite> _victoryEmoji, _defeatEmoji;
  std::vector<MultiplierField> _multiplierFields;
  engine::Ptr<engine::RectTransform> _topArea, _currencyElement, _emojiArea;
  engine::Ptr<engine::Text> _levelCompleteMessage;
  engine::Ptr<engine::GameObject> _emojiBackground;
  engine::Ptr<engine::Image> _emojiImage;
  engine::Ptr<MovingCoinAnimator> _movingCoin;
  engine::Ptr<engine::Button> _rejectButton;
  engine::Ptr<engine::Text> _multipliedAmountText;
  AdGroup _uiGroupWithAd;
  NonAdGroup _uiGroupWithNoAd;
  engine::Ptr<LeaderboardTableElement> _leaderboardTableElement;
  bool _isLeaderboardActive = false;
  bool _adsAvailable = false;
  std::vector<engine::Ptr<engine::Transform>> _shrinkedElements;
  std::shared_ptr<GameOverPanelParams> _params;
  engine::Ptr<engine::Text> _earnedAmountText;
  engine::Ptr<engine::Button> _claimButton;
  engine::TweenHandle _emojiBackgroundTweener;
  bool _isFirstOpen = true;
  int _resultEarnedAmount = 0;
  // The claim pays once per opening, whatever reaches the buttons after it.
  bool _claimed = false;
  // A rewarded video has been asked for and not answered yet; the number
  // tells the answer of this opening's request from one that comes late.
  bool _adPending = false;
  int _adRequest = 0;
};

}  // namespace game
