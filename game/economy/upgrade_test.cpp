// The upgrade area built from scene data (three buttons, price and level
// labels, the three controllers) on the real stat store; clicks go through
// the buttons, as a player's would.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_components.h"
#include "framework/stats/int_stat.h"
#include "framework/stats/test_store.h"
#include "game/economy/economy_components.h"
#include "game/economy/upgrade_controller.h"
#include "game/economy/upgrade_panel_controller.h"
#include "game/economy/upgrade_ui_controller.h"

namespace game {
namespace {

// The id doubles as the name, so a scene reference such as "#shovelPrice" and a lookup by name in
// TextOf reach the same object.
engine::Json Label(const std::string& id) {
  return {{"name", id}, {"id", id}, {"components", engine::Json::array({{{"type", "RectTransform"}}, {{"type", "Text"}}})}};
}

// The two labels are children named after the button: "shovel" gets "shovelPrice" and
// "shovelLevel".
engine::Json UpgradeButton(const std::string& id) {
  return {{"name", id},
          {"id", id},
          {"components", engine::Json::array({{{"type", "RectTransform"}}, {{"type", "Image"}}, {{"type", "Button"}}})},
          {"children", engine::Json::array({Label(id + "Price"), Label(id + "Level")})}};
}

// Values starting with "#" refer to ids in this same tree; "#area" is the root, which lets the
// click controller find the price layer beside it. _moneyMultiply is left out, so the default of
// 5000 holds and the expected prices build on it.
engine::Json AreaTree() {
  return {{"name", "Upgrades"},
          {"components",
           engine::Json::array({
               {{"type", "RectTransform"}},
               // First, so that it hands the buttons over before the price
               // layer's first refresh.
               {{"type", "UpgradeUIController"},
                {"_shovelPowerUpgradeButton", "#shovel"},
                {"_cartPowerUpgradeButton", "#cart"},
                {"_incomeFactorUpgradeButton", "#income"},
                {"_upgradePanelController", "#area"}},
               {{"type", "UpgradePanelController"},
                {"_shovelPowerText", "#shovelPrice"},
                {"_cartPowerText", "#cartPrice"},
                {"_incomeFactorText", "#incomePrice"},
                {"_shovelPowerLevelText", "#shovelLevel"},
                {"_cartPowerLevelText", "#cartLevel"},
                {"_incomeFactorLevelText", "#incomeLevel"}},
               {{"type", "UpgradeController"}},
           })},
          {"id", "area"},
          {"children", engine::Json::array({UpgradeButton("shovel"), UpgradeButton("cart"), UpgradeButton("income")})}};
}

// Gives each test a store with wide bounds and records the events UpgradeController raises. Tests
// call Build to store the starting values and create the area, then press buttons and compare
// money, labels and recorded levels.
class UpgradeTest : public vtx::testing::StoreTest {
 protected:
  void SetUp() override {
    vtx::testing::StoreTest::SetUp();
    current.emplace(world);
    engine::RegisterUiComponents();
    RegisterEconomyComponents();
    // The shipped bounds keep both powers at 3; these let them start lower.
    auto& stats = vtx::PlayerData::Stats();
    stats.Clear();
    constexpr std::int32_t Max = 1'000'000'000;
    // The numbers after the key are the lower and upper bound. Powers and the income factor start
    // no lower than 1, money and counts no lower than 0.
    stats.Emplace<vtx::IntStat>(std::string(vtx::PlayerData::StatKeys::CurrencyAmount), 0, Max);
    stats.Emplace<vtx::IntStat>(std::string(vtx::PlayerData::StatKeys::ShovelPower), 1, Max);
    stats.Emplace<vtx::IntStat>(std::string(vtx::PlayerData::StatKeys::CartPower), 1, Max);
    stats.Emplace<vtx::IntStat>(std::string(vtx::PlayerData::StatKeys::IncomeFactor), 1, Max);
    stats.Emplace<vtx::IntStat>(std::string(vtx::PlayerData::StatKeys::ShovelUpgradeCount), 0, Max);
    stats.Emplace<vtx::IntStat>(std::string(vtx::PlayerData::StatKeys::CartUpgradeCount), 0, Max);
    vtx::PlayerStats::Initialize(stats);
    // The events are static, so these recorders hear every area in the test, not just the one in
    // root. The subscriptions are kept as members so that they last beyond SetUp.
    shovelLevels = UpgradeController::ShovelPowerUpgrated.Subscribe([this](int level) { shovelLevelsRaised.push_back(level); });
    shovelCounts = UpgradeController::ShovelCountIncreased.Subscribe([this] { ++shovelCountRaised; });
    cartLevels = UpgradeController::CartPowerUpgrated.Subscribe([this](int level) { cartLevelsRaised.push_back(level); });
    incomeLevels =
        UpgradeController::IncomeFactorUpgrated.Subscribe([this](int level) { incomeLevelsRaised.push_back(level); });
  }

  // Stores the levels and the balance, then builds the area, so every
  // controller wakes on them.
  void Build(int money, int shovelPower, int shovelCount, int cartPower, int cartCount, int income) {
    auto& data = vtx::PlayerData::Instance();
    data.SetCurrencyAmount(money);
    data.SetShovelPower(shovelPower);
    data.SetShovelUpgradeCount(shovelCount);
    data.SetCartPower(cartPower);
    data.SetCartUpgradeCount(cartCount);
    data.SetIncomeFactor(income);
    root = engine::Resources::InstantiateJson(AreaTree(), "upgrades.json", nullptr, &world);
    // A fatal assertion leaves only this function, not the test that called it; it guards the
    // GetComponent call below.
    ASSERT_NE(root, nullptr);
    panel = root->GetComponent<UpgradePanelController>();
  }

  engine::Button* ButtonOf(const std::string& name) const {
    return root->GetTransform()->Find(name)->GetGameObject()->GetComponent<engine::Button>();
  }
  // The label's name is put together from both arguments: "cart" and "Price" look up "cartPrice"
  // under the cart button.
  std::string TextOf(const std::string& button, const std::string& label) const {
    return root->GetTransform()->Find(button)->Find(button + label)->GetGameObject()->GetComponent<engine::Text>()->GetText();
  }
  static int Money() { return vtx::PlayerData::Instance().CurrencyAmount(); }

  std::optional<engine::World::CurrentScope> current;
  engine::GameObject* root = nullptr;
  UpgradePanelController* panel = nullptr;
  engine::Subscription shovelLevels, shovelCounts, cartLevels, incomeLevels;
  std::vector<int> cartLevelsRaised, incomeLevelsRaised;
  std::vector<int> shovelLevelsRaised;
  int shovelCountRaised = 0;
};

TEST_F(UpgradeTest, PricesFollowTheStoredLevelsAndCounts) {
  struct Case {
    int power, count;
    std::int64_t price;
  };
  // The price is 5000 * (count + 3 * power - 2). Power 1 with count 2 gives 5000 * 3 = 15000, and
  // power 2 with count 0 gives 5000 * 4 = 20000, so the step between levels is the same as within
  // one.
  for (const Case c : {Case{1, 0, 5000}, Case{1, 1, 10000}, Case{1, 2, 15000}, Case{2, 0, 20000}, Case{2, 2, 30000}}) {
    auto& data = vtx::PlayerData::Instance();
    data.SetShovelPower(c.power);
    data.SetShovelUpgradeCount(c.count);
    data.SetCartPower(c.power);
    data.SetCartUpgradeCount(c.count);
    // A bare panel is enough here, since the prices need only the store and the multiplier.
    UpgradePanelController prices;
    EXPECT_EQ(prices.ShovelPrice(), c.price) << c.power << "/" << c.count;
    EXPECT_EQ(prices.CartPrice(), c.price) << c.power << "/" << c.count;
  }
  vtx::PlayerData::Instance().SetIncomeFactor(4);
  EXPECT_EQ(UpgradePanelController().IncomePrice(), 20000);
}

TEST_F(UpgradeTest, TheBalanceMustExceedThePrice) {
  // The balance equals the first price exactly, and the press must still be refused. One more coin
  // at 5001 lets the same press through and leaves 1.
  Build(5000, 1, 0, 1, 0, 1);
  engine::Button* shovel = ButtonOf("shovel");
  shovel->Press();
  EXPECT_EQ(Money(), 5000);
  EXPECT_EQ(shovelCountRaised, 0);
  EXPECT_EQ(TextOf("shovel", "Price"), "5K");

  vtx::PlayerData::Instance().SetCurrencyAmount(5001);
  shovel->Press();
  EXPECT_EQ(Money(), 1);
  EXPECT_EQ(shovelCountRaised, 1);
  EXPECT_EQ(vtx::PlayerData::Instance().ShovelUpgradeCount(), 1);
  // The label shows the next price, 5000 * (1 + 3 - 2), which proves that the new count was stored
  // before the refresh.
  EXPECT_EQ(TextOf("shovel", "Price"), "10K");
}

TEST_F(UpgradeTest, ARefusedPurchaseBumpsTheButtonAndPutsItsScaleBack) {
  // The shovel is affordable, so the area stays open; the cart (20000) is not.
  Build(6000, 1, 0, 2, 0, 1);
  engine::Transform* button = ButtonOf("cart")->GetTransform();
  button->SetLocalScale({2, 2, 2});
  ButtonOf("cart")->Press();
  world.Frame(0.05f);
  // Halfway through the 0.1 second linear growth from 2 to 2.2 the scale is about 2.1. The next
  // frame passes the end, and the callback sets 2 again.
  EXPECT_NEAR(button->LocalScale().x, 2.1f, 0.02f);
  world.Frame(0.06f);
  EXPECT_FLOAT_EQ(button->LocalScale().x, 2.0f);
  // Refusals in mid-bump restart it from the resting scale, not from the
  // bumped one.
  for (int i = 0; i < 4; ++i) {
    // If the running bump were not completed first, the second press would take about 2.1 for the
    // resting scale and the error would grow with each press.
    ButtonOf("cart")->Press();
    world.Frame(0.05f);
  }
  // A quarter of a second is more than the last bump needs to end.
  world.RunFrames(5, 0.05f);
  EXPECT_FLOAT_EQ(button->LocalScale().x, 2.0f);
  EXPECT_EQ(Money(), 6000);
}

TEST_F(UpgradeTest, TheThirdShovelPurchaseRaisesThePowerAndResetsTheCount) {
  Build(1'000'000, 1, 0, 1, 0, 1);
  // The presses cost 5000, 10000 and 15000. The count goes 1, 2, 3, and the third turns it into
  // power 2 with count 0, so the level event fires once while the count event fires three times.
  for (int i = 0; i < 3; ++i) ButtonOf("shovel")->Press();
  EXPECT_EQ(shovelLevelsRaised, std::vector<int>{2});
  EXPECT_EQ(shovelCountRaised, 3);
  auto& data = vtx::PlayerData::Instance();
  EXPECT_EQ(data.ShovelPower(), 2);
  EXPECT_EQ(data.ShovelUpgradeCount(), 0);
  EXPECT_EQ(Money(), 1'000'000 - 5000 - 10000 - 15000);
  EXPECT_EQ(TextOf("shovel", "Level"), "LEVEL 2");
  // The new level with an empty count costs 5000 * (0 + 6 - 2) = 20000.
  EXPECT_EQ(TextOf("shovel", "Price"), "20K");
}

TEST_F(UpgradeTest, CartPurchasesRaiseTheCartLevelOnTheThird) {
  // The cart starts with one purchase already counted, so two presses, at 25000 and 30000,
  // complete the three. This also shows that the stored count is picked up when the area wakes.
  Build(1'000'000, 1, 0, 2, 1, 1);
  ButtonOf("cart")->Press();
  ButtonOf("cart")->Press();
  EXPECT_EQ(cartLevelsRaised, std::vector<int>{3});
  EXPECT_EQ(vtx::PlayerData::Instance().CartPower(), 3);
  EXPECT_EQ(vtx::PlayerData::Instance().CartUpgradeCount(), 0);
  // Level 3 is the cap, so the text stands in place of the price.
  EXPECT_EQ(TextOf("cart", "Price"), "MAX");
  EXPECT_EQ(TextOf("cart", "Level"), "LEVEL 3");
}

TEST_F(UpgradeTest, AtTheCapOnlyTheIncomeFactorCanBeBought) {
  Build(1'000'000, 3, 0, 3, 0, 4);
  EXPECT_EQ(TextOf("shovel", "Price"), "MAX");
  EXPECT_EQ(TextOf("cart", "Price"), "MAX");
  EXPECT_EQ(TextOf("income", "Price"), "20K");
  EXPECT_EQ(TextOf("income", "Level"), "LEVEL 4");
  // At power 3 and count 0 the price would be 35000, which the balance covers. The unchanged money
  // therefore shows that the cap stops the purchase, not a lack of funds.
  ButtonOf("shovel")->Press();
  ButtonOf("cart")->Press();
  EXPECT_EQ(Money(), 1'000'000);
  EXPECT_EQ(shovelCountRaised, 0);

  // Factor 4 costs 5000 * 4 = 20000. The event carries the new level 5, and the next price follows
  // from it.
  ButtonOf("income")->Press();
  EXPECT_EQ(Money(), 1'000'000 - 20000);
  EXPECT_EQ(incomeLevelsRaised, std::vector<int>{5});
  EXPECT_EQ(vtx::PlayerData::Instance().IncomeFactor(), 5);
  EXPECT_EQ(TextOf("income", "Price"), "25K");
  EXPECT_EQ(TextOf("income", "Level"), "LEVEL 5");
}

TEST_F(UpgradeTest, TheAreaHidesOnOpeningOnlyWhenNothingIsAffordable) {
  // All three prices are 5000, above the balance of 4000, so the area hides itself while it is
  // being built.
  Build(4000, 1, 0, 1, 0, 1);
  EXPECT_FALSE(root->ActiveSelf());

  // The balance is still 4000 here, so this opening hides the area again. Switching it off and on
  // after raising the balance gives a fresh opening check with 5001.
  root->SetActive(true);
  vtx::PlayerData::Instance().SetCurrencyAmount(5001);
  root->SetActive(false);
  root->SetActive(true);
  ASSERT_TRUE(root->ActiveSelf());
  // Spending down to nothing affordable does not hide it.
  ButtonOf("income")->Press();
  EXPECT_EQ(Money(), 1);
  EXPECT_TRUE(root->ActiveSelf());
}

TEST_F(UpgradeTest, ADisabledAreaHearsNoClicks) {
  Build(1'000'000, 1, 0, 1, 0, 1);
  root->SetActive(false);
  // A click accepted by another area, which is enabled, reaches every
  // listener of the click events: only that area pays and raises the level.
  engine::GameObject* other = engine::Resources::InstantiateJson(AreaTree(), "upgrades.json", nullptr, &world);
  ASSERT_NE(other, nullptr);
  other->GetTransform()->Find("income")->GetGameObject()->GetComponent<engine::Button>()->Press();
  // One payment of 5000 and one level event. Had the disabled area kept its listeners, the same
  // click would have been charged twice and left 990,000.
  EXPECT_EQ(Money(), 1'000'000 - 5000);
  EXPECT_EQ(incomeLevelsRaised, std::vector<int>{2});
}

// Values a damaged store or the debug options can leave, past the stat
// bounds: prices are worked out in 64 bits, a factor below 1 counts as 1, a
// price below nothing is refused, and the levels stop at the top of the range.
TEST_F(UpgradeTest, PricesAndLevelsAtTheEndsOfTheIntRange) {
  // Each row sets the stored powers and the income factor, lists the three expected prices, and
  // names one button to press with the money and factor expected afterwards.
  constexpr int Max = std::numeric_limits<int>::max(), Min = std::numeric_limits<int>::min();
  struct Case {
    const char* what;
    int shovelPower, cartPower, income;
    std::int64_t shovelPrice, cartPrice, incomePrice;
    const char* button;
    int moneyAfter;     // from 1,000,000
    int incomeAfter;
  };
  // At the top, 5000 * (3 * 2147483647 - 2) is 32,212,254,695,000, far past an int but well within
  // 64 bits, and too dear to buy. At the bottom the price is negative and the press leaves the
  // money alone. An income of -1000 is priced as 1, so the press costs 5000 and stores 2.
  const Case cases[] = {
      {"powers at the top", Max, Max, 1, 5000 * (3 * std::int64_t{Max} - 2), 5000 * (3 * std::int64_t{Max} - 2), 5000,
       "shovel", 1'000'000, 1},
      {"income at the top", 1, 1, Max, 5000, 5000, 5000 * std::int64_t{Max}, "income", 1'000'000, Max},
      {"income far below 1", 1, 1, -1000, 5000, 5000, 5000, "income", 995'000, 2},
      {"powers at the bottom", Min, Min, 1, 5000 * (3 * std::int64_t{Min} - 2), 5000 * (3 * std::int64_t{Min} - 2), 5000,
       "cart", 1'000'000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& stats = vtx::PlayerData::Stats();
    using Keys = vtx::PlayerData::StatKeys;
    // The stats are replaced by ones that span the whole int range, as the bounds from SetUp do
    // not admit these values. This has to happen before the area is built, because
    // UpgradeController copies the stored values when it wakes.
    stats.Replace(Keys::ShovelPower, std::make_unique<vtx::IntStat>(Min, Max, c.shovelPower));
    stats.Replace(Keys::CartPower, std::make_unique<vtx::IntStat>(Min, Max, c.cartPower));
    stats.Replace(Keys::IncomeFactor, std::make_unique<vtx::IntStat>(Min, Max, c.income));
    stats.Replace(Keys::CurrencyAmount, std::make_unique<vtx::IntStat>(0, Max, 1'000'000));
    root = engine::Resources::InstantiateJson(AreaTree(), "upgrades.json", nullptr, &world);
    ASSERT_NE(root, nullptr);
    panel = root->GetComponent<UpgradePanelController>();
    EXPECT_EQ(panel->ShovelPrice(), c.shovelPrice);
    EXPECT_EQ(panel->CartPrice(), c.cartPrice);
    EXPECT_EQ(panel->IncomePrice(), c.incomePrice);
    root->SetActive(true);
    ButtonOf(c.button)->Press();
    EXPECT_EQ(Money(), c.moneyAfter);
    EXPECT_EQ(vtx::PlayerData::Instance().IncomeFactor(), c.incomeAfter);
    // The area must be gone before the next case. Its controllers listen to static events, so a
    // leftover one would also react to the next press and pay a second time.
    engine::Object::DestroyImmediate(root);
    root = nullptr;
  }
}

}  // namespace
}  // namespace game
