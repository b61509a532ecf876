// The game's panels built from their shipped templates on the real stat
// store, run on the manual clock: the in-game panel with its upgrade area,
// the money display, the coins and the game-over panel's reward, in both its
// layouts (the ad layout against the ad network's stand-in).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/economy/kilo_formatter.h"
#include "game/leaderboard/leaderboard_table_element.h"
#include "game/screens/currency_element.h"
#include "game/screens/in_game_panel.h"
#include "game/screens/loading_panel.h"
#include "game/screens/moving_coin_animator.h"
#include "game/screens/screens_test_support.h"
#include "sdks/ads/ads.h"

namespace game {
namespace {

using VertexNavigation::Models::PanelParams;

// Runs the panel through its real life: built inactive, opened with fresh params, then stepped
// frame by frame until a condition holds. The completion callback handed to the params bumps
// `completed`, so a test sees both whether the flow resumed and whether it resumed twice.
class GameOverPanelTest : public testing::ScreensTest {
 protected:
  // The no-ad layout; the emoji unless `leaderboard`.
  void BuildPanel(bool leaderboard, int coins = -1) {
    // The edit lambda changes the JSON before anything is instantiated, so the panel wakes with
    // the wanted layout instead of being switched afterwards.
    root = Build("Screens/GameOverPanel", [&](engine::Json& tree) {
      SetViewField(tree, "_isLeaderboardActive", leaderboard);
      if (coins >= 0) {
        for (auto& child : tree["children"])
          if (child.value("name", "") == "MovingCoins") {
            // Keeps the first `coins` entries: 0 empties the list, and the default of -1 never
            // gets here and leaves the shipped coins. The count must not exceed the list's length,
            // or the erase starts past its end.
            auto& list = child["components"][1]["_coins"];
            list.erase(list.begin() + coins, list.end());
          }
      }
    });
    ASSERT_NE(root, nullptr);
    // Hidden first, so that an active root after OpenPanel proves the opening itself showed it.
    root->SetActive(false);
    panel = root->GetComponent<GameOverPanel>();
    ASSERT_NE(panel, nullptr);
  }

  void Open(bool won, int earned) {
    // Each opening gets new params; the fixture shares ownership, so a test can read them back
    // after the panel has used them.
    params = std::make_shared<GameOverPanelParams>(won, earned, [this] { ++completed; });
    panel->OpenPanel(params);
  }

  // Runs 0.05 s frames until `done` or `seconds` pass; the time it took.
  float RunUntil(const std::function<bool()>& done, float seconds) {
    // The condition is checked before each frame, so one that already holds costs 0 s. The result
    // moves in 0.05 s steps, which is why callers allow 0.11, a little over two frames. A timeout
    // fails nothing here: the caller has to check the outcome itself.
    float t = 0;
    while (!done() && t < seconds) {
      world.Frame(0.05f);
      t += 0.05f;
    }
    return t;
  }

  engine::GameObject* root = nullptr;
  GameOverPanel* panel = nullptr;
  std::shared_ptr<GameOverPanelParams> params;
  int completed = 0;
};

TEST_F(GameOverPanelTest, AWonLevelPaysIncomeTimesBasePlusTheCart) {
  vtx::PlayerData::Instance().SetIncomeFactor(3);
  vtx::PlayerData::Instance().SetPlayerLevel(4);
  GameOverPanel::SetCartValueSource([] { return 2000; });
  BuildPanel(false);
  Open(true, 150);
  EXPECT_TRUE(root->ActiveSelf());
  // 150 earned times income factor 3 is 450, and the cart's 2000 is added after the
  // multiplication: 2450. Multiplying the cart as well would give 6450.
  EXPECT_EQ(panel->EarnedAmountText()->GetText(), "+2450");
  EXPECT_EQ(panel->ResultEarnedAmount(), 2450);
  EXPECT_EQ(Find(root, "Message")->GetComponent<engine::Text>()->GetText(), "LEVEL 4\nCOMPLETED!");
  EXPECT_TRUE(Find(root, "Rays")->ActiveSelf());
  EXPECT_EQ(Find(root, "Emoji")->GetComponent<engine::Image>()->GetSprite(),
            engine::Resources::LoadAsset<engine::Sprite>("Screens/EmojiVictory"));
}

TEST_F(GameOverPanelTest, ALostLevelPaysWhatTheCallerPassed) {
  // The factor and the cart value are set just to show that a defeat uses neither: the label stays
  // at 150, not 2450.
  vtx::PlayerData::Instance().SetIncomeFactor(3);
  GameOverPanel::SetCartValueSource([] { return 2000; });
  BuildPanel(false);
  Open(false, 150);
  EXPECT_EQ(panel->EarnedAmountText()->GetText(), "+150");
  EXPECT_EQ(Find(root, "Message")->GetComponent<engine::Text>()->GetText(), "TRY\nAGAIN");
  EXPECT_FALSE(Find(root, "Rays")->ActiveSelf());
  EXPECT_EQ(Find(root, "Emoji")->GetComponent<engine::Image>()->GetSprite(),
            engine::Resources::LoadAsset<engine::Sprite>("Screens/EmojiDefeat"));
}

TEST_F(GameOverPanelTest, AnUnsetRewardIsDrawnAsAMultipleOfTen) {
  BuildPanel(false);
  // A negative amount asks for a draw. Twenty openings sample the range 1000 to 1990 in tens, and
  // the fixture seeds the generator with a fixed number, so a run can be repeated.
  for (int i = 0; i < 20; ++i) {
    Open(false, -1);
    EXPECT_EQ(params->EarnedCoin % 10, 0);
    EXPECT_GE(params->EarnedCoin, 1000);
    EXPECT_LE(params->EarnedCoin, 1990);
    // Both closing steps are called directly, without waiting for frames, so the next round opens
    // a closed panel.
    panel->Close();
    panel->OnClosed();
  }
}

TEST_F(GameOverPanelTest, TheClaimPaysOnceWhenTheFirstCoinLandsAndCompletesASecondAfterTheLast) {
  vtx::PlayerData::Instance().SetCurrencyAmount(500);
  BuildPanel(false);
  Open(false, 300);
  engine::Button* claim = panel->ClaimButton();
  ASSERT_NE(claim, nullptr);
  EXPECT_FALSE(claim->Interactable()) << "before anything popped in";
  // This press comes before the button is interactable and must be swallowed; the wait below would
  // otherwise never see the button become ready.
  claim->Press();
  // The button is ready after about 0.35 + 0.2 = 0.55 s.
  EXPECT_NEAR(RunUntil([&] { return claim->Interactable(); }, 2.0f), 0.35f + 0.2f, 0.11f)
      << "the drop and the pop-in";
  ASSERT_TRUE(claim->Interactable());

  auto* animator = Find(root, "MovingCoins")->GetComponent<MovingCoinAnimator>();
  auto* currency = Find(root, "CurrencyElement")->GetComponent<CurrencyElement>();
  // Sounds made before the claim are dropped, so the later count covers this claim alone.
  engine::Audio::Recorder()->Clear();
  claim->Press();
  claim->Press();  // a second click of a claimed panel does nothing
  EXPECT_FALSE(claim->GetGameObject()->ActiveSelf());
  // The balance is watched rather than the coins: the first change marks the first landing,
  // expected 1.75 s after the press.
  const float firstLanding = RunUntil([] { return Money() != 500; }, 5.0f);
  EXPECT_NEAR(firstLanding, 0.05f + 0.5f + 0.2f + 1.0f, 0.11f);
  // The whole 300 arrives with the first coin, 500 + 300 = 800, and is not split among the coins.
  // The same check after the last landing catches a second payment.
  EXPECT_EQ(Money(), 800);
  EXPECT_GT(animator->Coins().size(), 1u);
  const float lastLanding = RunUntil(
      [&] {
        // A coin switches itself off when it lands, so the last landing is the moment when none is
        // active.
        for (const auto& c : animator->Coins())
          if (c->ActiveSelf()) return false;
        return true;
      },
      5.0f);
  // Both waits are added to measure from the press. Coins follow each other by 0.05 s: one coin
  // would give 0.05 + 1.7 = 1.75 s, the time of the first landing, and ten would give 2.2 s.
  EXPECT_NEAR(firstLanding + lastLanding, 0.05f * static_cast<float>(animator->Coins().size()) + 1.7f, 0.11f);
  EXPECT_EQ(engine::Audio::Recorder()->Count("coin"), static_cast<int>(animator->Coins().size())) << "a ding per coin";
  EXPECT_EQ(completed, 0);
  // Completion is still pending when the last coin lands and follows about 1 s later.
  EXPECT_NEAR(RunUntil([&] { return completed > 0; }, 3.0f), 1.0f, 0.11f);
  // Two more seconds give a repeated callback or credit time to show.
  world.RunFrames(40, 0.05f);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(Money(), 800);
  // The money display counted up to the credited amount.
  EXPECT_EQ(currency->CurrentCoin(), 800);
  EXPECT_EQ(Find(currency->GetGameObject(), "Amount")->GetComponent<engine::Text>()->GetText(), "800");
  // The earned label counted down to nothing.
  EXPECT_EQ(panel->EarnedAmountText()->GetText(), "0");
}

// Near the largest amount a 32-bit int holds, the reward and the credit stop
// there; wrapping round would leave a negative sum that the store clamps to 0.
TEST_F(GameOverPanelTest, RewardsAndCreditsStopAtTheLargestAmount) {
  constexpr int kMax = 2147483647;
  // 150 times 30,000,000 is 4,500,000,000, past the int limit even before the cart's 2000, so the
  // reward has to stop at 2,147,483,647.
  vtx::PlayerData::Instance().SetIncomeFactor(30000000);
  // With room for just 500 more, adding the capped reward would overflow a second time, now in the
  // balance.
  vtx::PlayerData::Instance().SetCurrencyAmount(kMax - 500);
  GameOverPanel::SetCartValueSource([] { return 2000; });
  BuildPanel(false);
  Open(true, 150);
  EXPECT_EQ(panel->ResultEarnedAmount(), kMax);
  RunUntil([&] { return panel->ClaimButton()->Interactable(); }, 2.0f);
  panel->ClaimButton()->Press();
  RunUntil([] { return Money() != kMax - 500; }, 5.0f);
  EXPECT_EQ(Money(), kMax);
}

TEST_F(GameOverPanelTest, WithNoCoinsTheMoneyIsNeverCreditedNorTheFlowResumed) {
  vtx::PlayerData::Instance().SetCurrencyAmount(500);
  // Credit and completion both hang on coins landing. With an empty list no landing occurs, so
  // neither happens, even though the button can be pressed.
  BuildPanel(false, 0);
  Open(false, 300);
  // One second is enough for the button to pop in, at about 0.55 s; the 5 s after the press
  // outlast a normal claim.
  world.RunFrames(20, 0.05f);
  panel->ClaimButton()->Press();
  world.RunFrames(100, 0.05f);
  EXPECT_EQ(Money(), 500);
  EXPECT_EQ(completed, 0);
}

TEST_F(GameOverPanelTest, PlainPanelParamsLeaveTheViewClosed) {
  BuildPanel(false);
  // The capture must be alive before the panel is opened, or the message is missed.
  engine::LogCapture log;
  // The base params carry the right content type but no reward or callback. The panel has to
  // notice the wrong type, log it and stay hidden.
  panel->OpenPanel(std::make_shared<PanelParams>(GameContentTypes::GameOverPanel));
  EXPECT_FALSE(root->ActiveSelf());
  bool said = false;
  for (const auto& e : log.Entries()) said = said || e.message.find("Panel params required") != std::string::npos;
  EXPECT_TRUE(said);
}

TEST_F(GameOverPanelTest, ClosingPutsTheElementsBackForTheNextDrop) {
  BuildPanel(false);
  Open(true, 100);
  world.RunFrames(20, 0.05f);
  // After 1 s the entrance is over: the top area rests at y 0 and the button has full scale.
  EXPECT_FLOAT_EQ(panel->TopArea()->AnchoredPosition().y, 0);
  EXPECT_FLOAT_EQ(panel->ClaimButton()->GetTransform()->LocalScale().x, 1);
  panel->ClosePanel();
  EXPECT_FALSE(root->ActiveSelf());
  // Closing restores the starting pose, y 225 and scale 0. If it did not, the next opening would
  // have nothing to animate from.
  EXPECT_FLOAT_EQ(panel->TopArea()->AnchoredPosition().y, 225);
  EXPECT_FLOAT_EQ(panel->ClaimButton()->GetTransform()->LocalScale().x, 0);
  // The next opening drops in again and can be claimed.
  Open(false, 100);
  world.RunFrames(20, 0.05f);
  EXPECT_TRUE(panel->ClaimButton()->Interactable());
}

TEST_F(GameOverPanelTest, TheLeagueTableTakesTheEmojisPlace) {
  BuildPanel(true);
  Open(true, 100);
  EXPECT_FALSE(Find(root, "EmojiArea")->ActiveSelf());
  LeaderboardTableElement* board = panel->GetLeaderboardTableElement();
  ASSERT_NE(board, nullptr);
  EXPECT_TRUE(board->GetGameObject()->ActiveSelf());
  // The buttons wait for the table's move before popping in.
  world.RunFrames(12, 0.05f);
  // At 0.6 s the emoji layout would have its button ready, or nearly so; here it must still wait.
  // The 4 s that follow cover the table's move.
  EXPECT_FALSE(panel->ClaimButton()->Interactable());
  world.RunFrames(80, 0.05f);
  EXPECT_TRUE(panel->ClaimButton()->Interactable());
}

// The ads object is a singleton shared by the whole test process, so its answer and its call log
// are reset on both sides of each test. Otherwise one test's requests would show up in the next
// one's count.
class AdLayoutTest : public GameOverPanelTest {
 protected:
  void SetUp() override {
    GameOverPanelTest::SetUp();
    sdk::Ads::Instance().Reset();
  }
  void TearDown() override {
    sdk::Ads::Instance().Reset();
    GameOverPanelTest::TearDown();
  }

  // The ad layout with the emoji; a lost level of 150 at income factor 3:
  // the base pays 150, the gauge's multiplied amount 450.
  void OpenAdPanel() {
    // Factor 3 separates the two payouts: from 1000 the balance goes to 1150 with the base and to
    // 1450 with the multiplied amount.
    vtx::PlayerData::Instance().SetIncomeFactor(3);
    vtx::PlayerData::Instance().SetCurrencyAmount(1000);
    root = Build("Screens/GameOverPanel", [](engine::Json& tree) {
      SetViewField(tree, "_isLeaderboardActive", false);
      SetViewField(tree, "_adsAvailable", true);
    });
    ASSERT_NE(root, nullptr);
    root->SetActive(false);
    panel = root->GetComponent<GameOverPanel>();
    ASSERT_NE(panel, nullptr);
    Open(false, 150);
    RunUntil([&] { return panel->ClaimButton()->Interactable(); }, 2.0f);
    ASSERT_TRUE(panel->ClaimButton()->Interactable());
    // The gauge gets 0.2 s of movement first, so that a later standstill means it was stopped and
    // not that it had yet to start.
    world.RunFrames(4, 0.05f);  // the gauge sweeps
  }
  // Counts calls of any kind, so an expected 0 also rules out requests other than videos.
  static int Requests() { return static_cast<int>(sdk::Ads::Instance().Calls().size()); }
};

// One answer of the ad and the sum it adds to the starting 1000.
struct AdAnswerCase {
  const char* name;
  bool watched;
  int paid;
};
// GoogleTest finds this overload by the argument's type and prints the case's name in a failure
// instead of its raw bytes.
void PrintTo(const AdAnswerCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds GetParam without bringing in a second Test base, which lets the ad
// fixture be reused.
class AdAnswerTest : public AdLayoutTest, public ::testing::WithParamInterface<AdAnswerCase> {};

TEST_P(AdAnswerTest, TheClaimAsksForAVideoAndPaysOnTheAnswer) {
  const AdAnswerCase& c = GetParam();
  // The answer is set after SetUp's reset and before any request; it arrives 1 s after the video
  // is asked for.
  sdk::Ads::Instance().SetAnswer(c.watched, 1.0f);
  OpenAdPanel();
  // In this layout ClaimButton() hands out the ad button, so the shared helpers work for both
  // layouts.
  EXPECT_EQ(panel->ClaimButton(), Find(root, "AdClaimButton")->GetComponent<engine::Button>());
  EXPECT_TRUE(Find(root, "RejectButton")->ActiveSelf());
  EXPECT_EQ(Find(Find(root, "Field2"), "Text")->GetComponent<engine::Text>()->GetText(), "x5");
  // The offered sum, 150 times 3, is known before the video is requested.
  EXPECT_EQ(panel->ResultEarnedAmount(), 450);
  EXPECT_EQ(Find(root, "Multiplied")->GetComponent<engine::Text>()->GetText(), "450");

  panel->ClaimButton()->Press();
  EXPECT_EQ(Requests(), 1);
  EXPECT_EQ(sdk::Ads::Instance().Calls()[0].Method, "ShowRewardedVideo");
  EXPECT_FALSE(panel->ClaimButton()->Interactable()) << "the gauge stops with the buttons";
  // Taken right after the press and compared 0.9 s later: an equal x shows that the gauge stood
  // still throughout.
  const engine::Vector2 gauge = static_cast<engine::RectTransform*>(Find(root, "Gauge")->GetTransform())
                                    ->AnchoredPosition();
  // While the video runs, a second claim and the reject are ignored.
  panel->RequestRewardedVideo();
  // The handlers are called directly, past the disabled buttons, so the panel's own guard is
  // tested and not the buttons'.
  panel->OnRejectButtonClicked();
  panel->OnClaimButtonClicked();
  // Eighteen frames make 0.9 s, just short of the answer at 1 s; a few frames more and the checks
  // below would meet a paid panel.
  world.RunFrames(18, 0.05f);
  EXPECT_EQ(Requests(), 1);
  EXPECT_EQ(Money(), 1000) << "nothing before the answer";
  EXPECT_TRUE(panel->ClaimButton()->GetGameObject()->ActiveSelf());
  EXPECT_EQ(static_cast<engine::RectTransform*>(Find(root, "Gauge")->GetTransform())->AnchoredPosition().x,
            gauge.x);

  RunUntil([] { return Money() != 1000; }, 5.0f);
  // A watched video pays 450 and a skipped one still pays the base, 150.
  EXPECT_EQ(Money(), 1000 + c.paid);
  EXPECT_FALSE(panel->ClaimButton()->GetGameObject()->ActiveSelf());
  RunUntil([&] { return completed > 0; }, 5.0f);
  // A late answer or another claim pays nothing more.
  panel->OnAdResulted(true);
  panel->RequestRewardedVideo();
  // Two seconds let any extra payment or callback from the calls above surface.
  world.RunFrames(40, 0.05f);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(Money(), 1000 + c.paid);
  EXPECT_EQ(Requests(), 1);
}

// The case's name becomes part of the test's name, so it may hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Answers, AdAnswerTest,
                         ::testing::Values(AdAnswerCase{"WatchedPaysTheMultipliedAmount", true, 450},
                                           AdAnswerCase{"SkippedPaysTheBase", false, 150}),
                         [](const ::testing::TestParamInfo<AdAnswerCase>& info) { return info.param.name; });

// The panel closed or destroyed while the video runs: its answer finds
// nothing to pay and nothing to crash into.
class AdAnswerLateTest : public AdLayoutTest, public ::testing::WithParamInterface<bool> {};

// The parameter selects the ending: true destroys the root, false closes the panel. In both, the
// request is already out when the panel goes.
TEST_P(AdAnswerLateTest, AnAnswerAfterThePanelIsGonePaysNothing) {
  const bool destroyed = GetParam();
  OpenAdPanel();
  panel->ClaimButton()->Press();
  ASSERT_EQ(Requests(), 1);
  if (destroyed)
    engine::Object::Destroy(root);
  else
    panel->ClosePanel();
  // Three seconds pass with the request outstanding, and neither the balance nor the callback
  // count may move.
  world.RunFrames(60, 0.05f);
  EXPECT_EQ(Money(), 1000);
  EXPECT_EQ(completed, 0);
  // After destruction `root` and `panel` dangle, so nothing below may run.
  if (destroyed) return;
  // Opened again, the new opening asks afresh and is paid once.
  Open(false, 150);
  RunUntil([&] { return panel->ClaimButton()->Interactable(); }, 2.0f);
  panel->ClaimButton()->Press();
  // The log still holds the request of the first opening, so the new one makes two.
  EXPECT_EQ(Requests(), 2);
  RunUntil([&] { return completed > 0; }, 8.0f);
  world.RunFrames(40, 0.05f);
  // The expected sum is read from the panel, because this test sets no answer of its own. A late
  // payment for the first opening would show as a surplus.
  EXPECT_EQ(Money(), 1000 + panel->ResultEarnedAmount());
  EXPECT_EQ(completed, 1);
}

INSTANTIATE_TEST_SUITE_P(Ends, AdAnswerLateTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Destroyed" : "Closed");
                         });

TEST_F(AdLayoutTest, RejectingPaysTheBaseWithoutAVideo) {
  OpenAdPanel();
  world.RunFrames(40, 0.05f);  // the reject button has popped in
  // Pressed through the button rather than the handler, so it has to be interactable by now. The
  // base takes 1000 to 1150, and no video is requested.
  Find(root, "RejectButton")->GetComponent<engine::Button>()->Press();
  RunUntil([] { return Money() != 1000; }, 5.0f);
  EXPECT_EQ(Money(), 1150);
  EXPECT_EQ(Requests(), 0);
}

class CurrencyTest : public testing::ScreensTest {};

TEST_F(CurrencyTest, CountsUpAndDownAndRefreshesItsStartASecondLater) {
  vtx::PlayerData::Instance().SetCurrencyAmount(1000);
  engine::GameObject* root = Build("Screens/InGamePanel");
  auto* currency = Find(root, "CurrencyElement")->GetComponent<CurrencyElement>();
  auto* label = Find(currency->GetGameObject(), "Amount")->GetComponent<engine::Text>();
  world.Frame(0.01f);
  EXPECT_EQ(label->GetText(), KiloFormatter::KiloFormat(1000));
  vtx::PlayerData::Instance().SetCurrencyAmount(3000);
  // Half a second in, the label must be between both ends, which tells a count from a jump.
  // Another 0.6 s must be enough to finish it.
  world.RunFrames(10, 0.05f);
  const std::string middle = label->GetText();
  EXPECT_NE(middle, KiloFormatter::KiloFormat(1000));
  EXPECT_NE(middle, KiloFormatter::KiloFormat(3000));
  world.RunFrames(12, 0.05f);
  EXPECT_EQ(label->GetText(), KiloFormatter::KiloFormat(3000));
  EXPECT_EQ(currency->CurrentCoin(), 3000);
  vtx::PlayerData::Instance().SetCurrencyAmount(500);
  world.RunFrames(25, 0.05f);
  EXPECT_EQ(label->GetText(), "500");

  // Two changes within a second: the second starts from the amount stored
  // before the first, and the last tween to finish writes the label.
  vtx::PlayerData::Instance().SetCurrencyAmount(2000);
  // The 0.2 s pause leaves the first count, 500 to 2000, unfinished when the second change
  // arrives.
  world.RunFrames(4, 0.05f);
  vtx::PlayerData::Instance().SetCurrencyAmount(4000);
  world.RunFrames(30, 0.05f);
  EXPECT_EQ(label->GetText(), KiloFormatter::KiloFormat(4000));
  EXPECT_EQ(currency->CurrentCoin(), 4000);
}

TEST_F(CurrencyTest, ShakesOnARefusedPurchaseAndSlidesOncePerSide) {
  engine::Event<> insufficientFund;
  // The event is handed over before the panel is built. It is a local, so the static pointer is
  // cleared once it has been raised and cannot outlive it.
  CurrencyElement::SetShakeEvent(&insufficientFund);
  engine::GameObject* root = Build("Screens/InGamePanel");
  auto* currency = Find(root, "CurrencyElement")->GetComponent<CurrencyElement>();
  engine::Transform* container = currency->CoinContainer();
  world.Frame(0.01f);
  insufficientFund.Raise();
  CurrencyElement::SetShakeEvent(nullptr);
  world.Frame(0.03f);
  EXPECT_GT(std::abs(container->LocalEulerAngles().z), 0.5f);
  world.RunFrames(10, 0.05f);
  // After the shake the rotation must be back at identity; a leftover tilt would add up over
  // several refusals.
  EXPECT_TRUE(container->LocalRotation() == engine::Quaternion::Identity());

  const float x = container->LocalPosition().x;
  currency->TweenLeftCoinView();
  // The second call falls 0.25 s into the slide. If it were obeyed, the bar would end 600 to the
  // left instead of 300.
  world.RunFrames(5, 0.05f);
  currency->TweenLeftCoinView();
  world.RunFrames(30, 0.05f);
  EXPECT_EQ(currency->BarPos(), CoinBarPos::CoinBarLeft);
  EXPECT_NEAR(container->LocalPosition().x, x - 300, 1);
  currency->TweenRightCoinView();
  world.RunFrames(30, 0.05f);
  EXPECT_NEAR(container->LocalPosition().x, x, 1);
}

class MovingCoinTest : public testing::ScreensTest {};

// With a single coin the first landing is also the last, so both callbacks are due at once and
// their order matters: the panel credits on the first and finishes after the last.
TEST_F(MovingCoinTest, OneCoinReportsFirstThenLastFromTheSameLanding) {
  engine::GameObject* go = world.CreateGameObject("Coins");
  engine::GameObject* coin = world.CreateGameObject("Coin");
  coin->GetTransform()->SetParent(go->GetTransform());
  auto tree = engine::Json{{"name", "Animator"},
                           {"components", engine::Json::array({{{"type", "MovingCoinAnimator"}}})},
                           {"children", engine::Json::array({{{"name", "C"}, {"id", "c"}}})}};
  // "#c" refers to the child whose id is "c", which makes that child the animator's one coin.
  tree["components"][0]["_coins"] = engine::Json::array({"#c"});
  engine::GameObject* root = engine::Resources::InstantiateJson(tree, "coins.json", nullptr, &world);
  auto* animator = root->GetComponent<MovingCoinAnimator>();
  world.Frame(0.01f);
  std::vector<std::string> calls;
  animator->Move([&] { calls.push_back("first"); }, [&] { calls.push_back("last"); });
  world.RunFrames(20, 0.05f);
  // Nothing may be reported at 1 s; by 2 s both calls must have come. Comparing the whole list
  // also catches a repeated call.
  EXPECT_TRUE(calls.empty());
  world.RunFrames(20, 0.05f);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "last"}));
  EXPECT_FLOAT_EQ(animator->GetDuration(), 1.0f);
}

class InGamePanelTest : public testing::ScreensTest {};

TEST_F(InGamePanelTest, ShowsTheLevelAndTheUpgradesUntilTheRunStarts) {
  vtx::PlayerData::Instance().SetPlayerLevel(7);
  vtx::PlayerData::Instance().SetCurrencyAmount(50000);
  engine::Event<> started;
  // The panel listens to a local event, so the static pointer is reset at the end of the test.
  InGamePanel::SetGameStartedEvent(&started);
  engine::GameObject* root = Build("Screens/InGamePanel");
  root->SetActive(false);
  auto* panel = root->GetComponent<InGamePanel>();
  panel->OpenPanel(std::make_shared<PanelParams>(GameContentTypes::InGamePanel));
  EXPECT_EQ(Find(root, "LevelText")->GetComponent<engine::Text>()->GetText(), "LEVEL 7");
  engine::GameObject* area = Find(root, "UpgradeContainer");
  EXPECT_TRUE(area->ActiveSelf());
  // The shipped powers sit at the cap: only the income factor is for sale.
  EXPECT_EQ(Find(Find(root, "ShovelButton"), "Amount")->GetComponent<engine::Text>()->GetText(), "MAX");
  Find(root, "IncomeButton")->GetComponent<engine::Button>()->Press();
  // The first income upgrade costs 5000: 50000 becomes 45000 and the button moves on to level 2.
  EXPECT_EQ(Money(), 45000);
  EXPECT_EQ(Find(Find(root, "IncomeButton"), "Level")->GetComponent<engine::Text>()->GetText(), "LEVEL 2");
  started.Raise();
  EXPECT_FALSE(area->ActiveSelf());
  panel->ClosePanel();
  // Closed, the panel no longer listens.
  area->SetActive(true);
  // The area was switched on again by hand; a subscription that survived closing would hide it
  // here.
  started.Raise();
  EXPECT_TRUE(area->ActiveSelf());
  InGamePanel::SetGameStartedEvent(nullptr);
}

TEST_F(InGamePanelTest, TheLoadingPanelOpensUnsuccessful) {
  engine::GameObject* root = Build("Screens/LoadingPanel");
  root->SetActive(false);
  auto* panel = root->GetComponent<LoadingPanel>();
  // Starts as true, so a false at the end proves that the callback ran and reported no success.
  bool reported = true;
  auto params = std::make_shared<PanelParams>(GameContentTypes::LoadingPanel);
  params->CloseCallback = [&](bool success) { reported = success; };
  panel->OpenPanel(params);
  EXPECT_TRUE(root->ActiveSelf());
  panel->ClosePanel();
  EXPECT_FALSE(root->ActiveSelf());
  EXPECT_FALSE(reported);
}

}  // namespace
}  // namespace game
