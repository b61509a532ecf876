// The common overlays from their shipped templates: the tracking-consent
// overlay as the consent controller asks for it (its counter, its flags, one
// decision per opening, the platform's answer on time, twice, or after the
// overlay is gone), the consent links through the device bridge, and the
// shrinking button.
#include <gtest/gtest.h>

#include <climits>

#include "engine/platform/player_prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/pointer_event_data.h"
#include "engine/ui/text.h"
#include "framework/runtime/vtx_context.h"
#include "game/screens/common_screens_test_support.h"
#include "game/screens/consent_overlay.h"
#include "game/screens/idfa_authorization_overlay.h"
#include "game/screens/vtx_button.h"
#include "services/hq/vtx_hq_remote_settings.h"
#include "tests/support/event_test_access.h"

namespace game {
namespace {

using vtx::IDFAAuthorizationStatus;
using vtx::VtxHqIDFAController;

// Shared steps for the tests below: find the consent overlay, ask for it directly or boot as an
// iOS install, and count the platform prompts.
class CommonOverlaysTest : public testing::CommonScreensTest {
 protected:
  IDFAAuthorizationOverlay* Consent() const { return View<IDFAAuthorizationOverlay>("IDFAAuthorizationOverlay"); }
  // The consent controller asking for the game's own overlay.
  static void AskForConsent(bool atStart, bool isInitial) {
    // Raises the controller's event directly, so no attempt stands behind it: thresholds and
    // intervals play no part, and no callback waits for the decision.
    engine::EventTestAccess::Raise(VtxHqIDFAController::IDFACustomUiAuthorizationInitiated, atStart, isInitial);
  }
  // An iOS install whose user has not answered yet, with the settings of
  // the last online run asking for the game's own overlay first.
  void BootOnIos() {
    // The platform and the stored settings must be in place before Boot, which starts the services
    // that read them. The two assertions below stop a test whose setup did not take hold.
    vtx::VtxHq::SimulatePlatform = vtx::VtxHqConfig::IosPlatformId;
    engine::PlayerPrefs::SetString("settings", R"({"idfaAuthorizationWithCustomUi": true})");
    static_cast<vtx::VtxHqRemoteSettings&>(vtx::VtxHq::RemoteSettings()).StartOffline();
    Boot();
    ASSERT_TRUE(VtxHqIDFAController::AuthorizationWithCustomUi());
    ASSERT_EQ(VtxHqIDFAController::AuthorizationStatus(), IDFAAuthorizationStatus::NotDetermined);
  }
  static int Prompts() {
    int prompts = 0;
    // Each comparison adds 1 or 0, so only recorded authorization requests count, not other calls
    // to the platform.
    for (const auto& c : sdk::TrackingConsent::Instance().Calls()) prompts += c.Method == "RequestAuthorization";
    return prompts;
  }
};

// Opens the overlay twice, restarts, then tries stored values at the edges of the counter's range.
TEST_F(CommonOverlaysTest, TheShowCounterPersistsAndOnlyGrows) {
  Boot();
  for (int shown = 1; shown <= 2; ++shown) {
    AskForConsent(true, shown == 1);
    world.RunFor(0.5f);
    ASSERT_EQ(ActiveOverlay(), "IDFAAuthorizationOverlay");
    EXPECT_EQ(IDFAAuthorizationOverlay::TotalShowCount(), shown);
    Consent()->LaterButton()->Press();
    world.RunFor(0.5f);
    EXPECT_EQ(ActiveOverlay(), "");
  }
  Relaunch();
  EXPECT_EQ(IDFAAuthorizationOverlay::TotalShowCount(), 2) << "kept across a restart";
  // The relaunch dropped every subscription: the boot wires them again.
  CommonUiController::Initialize();
  // Both sides are needed: the controller raises the request and the common UI opens the overlay
  // for it.
  vtx::VtxHqIDFAController::Initialize();

  // A stored value the counter cannot pass stays; a damaged one grows from nothing.
  struct Case {
    int stored, after;
  };
  // Adding one to INT_MAX would overflow a signed int, so it stays put. A stored -7 is taken as 0
  // and becomes 1, while 41 simply becomes 42.
  for (Case c : {Case{INT_MAX, INT_MAX}, Case{-7, 1}, Case{41, 42}}) {
    engine::PlayerPrefs::SetInt(IDFAAuthorizationOverlay::TotalShowCountKey, c.stored);
    AskForConsent(false, false);
    world.RunFor(0.5f);
    EXPECT_EQ(IDFAAuthorizationOverlay::TotalShowCount(), c.after) << c.stored;
    Consent()->LaterButton()->Press();
    world.RunFor(0.5f);
  }
}

// Two requests arrive while another overlay is open; they must merge into one opening that carries
// the flags of the later request.
TEST_F(CommonOverlaysTest, ARequestDuringTheLoadingOverlayOpensAfterItWithTheLastFlags) {
  Boot();
  VertexNavigation::Nav::Overlay()->Open("LoadingOverlay");
  world.RunFor(0.5f);
  AskForConsent(true, true);
  // Only the first flag differs between the two requests, so OpenedAtStart being false below
  // proves that the later one won.
  AskForConsent(false, true);
  world.RunFor(1);
  EXPECT_EQ(ActiveOverlay(), "LoadingOverlay") << "the consent overlay waits";
  // The counter follows actual openings, so waiting requests leave it at 0.
  EXPECT_EQ(IDFAAuthorizationOverlay::TotalShowCount(), 0);

  VertexNavigation::Nav::Overlay()->Close();
  world.RunFor(0.5f);
  ASSERT_EQ(ActiveOverlay(), "IDFAAuthorizationOverlay");
  ASSERT_NE(Consent()->CurrentParams(), nullptr);
  EXPECT_FALSE(Consent()->CurrentParams()->OpenedAtStart);
  EXPECT_TRUE(Consent()->CurrentParams()->IsInitial);
  EXPECT_EQ(IDFAAuthorizationOverlay::TotalShowCount(), 1) << "opened once for both requests";
  EXPECT_TRUE(Consent()->IsGlowing());
  EXPECT_EQ(Find(Consent()->GetGameObject(), "Header")->GetComponent<engine::Text>()->GetText(),
            "<b><color=#02CE55>Allow now</color></b>, so you will not be distracted by random ads later!");
}

// Follows five attempts through the "later" answer: the first, fourth and fifth show the overlay,
// while the second and third fall inside the interval and do not.
TEST_F(CommonOverlaysTest, LaterLetsTheWaitingAttemptGoOnAndTheOverlayReturnsAtTheInterval) {
  BootOnIos();
  int callbacks = 0;
  // Makes one attempt and tells whether the overlay is up half a second later. Every attempt adds
  // to the same callback count, at once or after its decision.
  auto attempt = [&](bool overrideInterval) {
    VtxHqIDFAController::TryToInitiateAuthorization(overrideInterval, false, [&] { ++callbacks; });
    world.RunFor(0.5f);
    return ActiveOverlay() == "IDFAAuthorizationOverlay";
  };
  ASSERT_TRUE(attempt(false)) << "the first try reaches the initial threshold";
  EXPECT_TRUE(Consent()->CurrentParams()->IsInitial);
  EXPECT_EQ(callbacks, 0) << "the attempt waits for the decision";
  Consent()->LaterButton()->Press();
  Consent()->LaterButton()->Press();
  // Calling the handler directly gets round the button, so the overlay itself must also ignore a
  // decision that was already made.
  Consent()->LaterClicked();
  world.RunFor(0.5f);
  EXPECT_EQ(callbacks, 1) << "one decision per opening";
  EXPECT_EQ(ActiveOverlay(), "");

  // With the default interval of 3 the overlay comes back at the fourth try.
  EXPECT_FALSE(attempt(false));
  // The last prompt was at try 1 and the interval is 3, so tries 2 and 3 stay quiet and try 4
  // prompts.
  EXPECT_FALSE(attempt(false));
  EXPECT_EQ(callbacks, 3) << "tries that do not prompt complete at once";
  ASSERT_TRUE(attempt(false));
  EXPECT_FALSE(Consent()->CurrentParams()->IsInitial);
  Consent()->LaterButton()->Press();
  world.RunFor(0.5f);
  // This comes right after a prompt, inside the interval, so only the override can open the
  // overlay.
  ASSERT_TRUE(attempt(true)) << "an attempt that overrides the interval prompts at once";
  Consent()->LaterButton()->Press();
  world.RunFor(0.5f);
  // One callback for each of the five attempts: three after a press on "later" and two completed
  // at once. The repeated presses in the first opening added none.
  EXPECT_EQ(callbacks, 5);
  EXPECT_EQ(IDFAAuthorizationOverlay::TotalShowCount(), 3);
  EXPECT_EQ(Prompts(), 0) << "later asks the platform nothing";
  EXPECT_FALSE(VtxHqIDFAController::IDFAAuthorizationRequested());
}

// Follows "allow" from the press to the platform's answer, which comes a second later and is
// delivered twice.
TEST_F(CommonOverlaysTest, AllowAsksThePlatformOnceAndItsAnswerClosesTheOverlay) {
  BootOnIos();
  // The answer is delayed by a second so that the time between press and answer can be checked;
  // this value arrives as Authorized below.
  sdk::TrackingConsent::Instance().SetAnswer(3, 1.0f);
  sdk::TrackingConsent::Instance().SetAnswersTwice(true);
  std::vector<IDFAAuthorizationStatus> statuses;
  auto listen = VtxHqIDFAController::AuthorizationStatusChanged.Subscribe(
      [&](IDFAAuthorizationStatus s) { statuses.push_back(s); });
  std::vector<std::tuple<bool, bool, int>> native;
  auto nativeListen = VtxHqIDFAController::IDFANativeUiAuthorizationInitiated.Subscribe(
      [&](bool a, bool i, int c) { native.emplace_back(a, i, c); });

  int callbacks = 0;
  VtxHqIDFAController::TryToInitiateAuthorization(true, true, [&] { ++callbacks; });
  world.RunFor(0.5f);
  ASSERT_EQ(ActiveOverlay(), "IDFAAuthorizationOverlay");
  // Taken while the glow still runs, to compare with the resting colour after the press.
  engine::Color glow = Consent()->GlowImage()->GetColor();
  Consent()->AllowButton()->Press();
  // The second press comes before any answer and must not lead to a second prompt.
  Consent()->AllowButton()->Press();
  EXPECT_EQ(Prompts(), 1);
  EXPECT_EQ(native, (std::vector<std::tuple<bool, bool, int>>{{true, true, 1}})) << "the overlay's flags and the try go on";
  EXPECT_FALSE(Consent()->AllowButton()->Interactable());
  EXPECT_FALSE(Consent()->IsGlowing());
  // The glow must end at full alpha wherever in its cycle the press stopped it, with its green
  // left unchanged.
  EXPECT_FLOAT_EQ(Consent()->GlowImage()->GetColor().a, 1.0f);
  EXPECT_FLOAT_EQ(Consent()->GlowImage()->GetColor().g, glow.g);
  world.RunFor(0.5f);
  EXPECT_EQ(ActiveOverlay(), "IDFAAuthorizationOverlay") << "open until the platform answers";

  // Half a second has passed since the press, so this second carries the clock to 1.5, beyond the
  // answer due at 1.0.
  world.RunFor(1);
  EXPECT_EQ(ActiveOverlay(), "");
  EXPECT_EQ(statuses, (std::vector<IDFAAuthorizationStatus>{IDFAAuthorizationStatus::Authorized}))
      << "an answer given twice counts once";
  EXPECT_EQ(VtxHqIDFAController::AuthorizationStatus(), IDFAAuthorizationStatus::Authorized);
  EXPECT_EQ(callbacks, 1) << "the attempt ends with the answer";

  // Answered, the platform is not asked again, and the overlay not shown.
  VtxHqIDFAController::TryToInitiateAuthorization(true, false, [&] { ++callbacks; });
  world.RunFor(0.5f);
  EXPECT_EQ(ActiveOverlay(), "");
  EXPECT_EQ(callbacks, 2);
  EXPECT_EQ(Prompts(), 1);
}

// Two late answers: one arrives after the overlay was destroyed and must still be recorded, the
// other belongs to a run that was reset and must be ignored.
TEST_F(CommonOverlaysTest, AnAnswerAfterTheOverlayIsGoneOrAfterAResetFindsNothingToBreak) {
  BootOnIos();
  AskForConsent(true, true);
  world.RunFor(0.5f);
  Consent()->AllowButton()->Press();
  // The overlay goes while its prompt is still open. The pointer is cleared as well, since it
  // would otherwise refer to a destroyed object.
  engine::Object::DestroyImmediate(root);
  root = nullptr;
  world.RunFor(1.5f);
  EXPECT_EQ(VtxHqIDFAController::AuthorizationStatus(), IDFAAuthorizationStatus::Authorized);

  // A prompt of a run that has ended answers into the next one: dropped.
  vtx::Context::Current().Reset();
  // The first half left the status authorized, which would prevent another prompt. Clearing the
  // saved values and the platform's record lets the second half start unanswered.
  engine::PlayerPrefs::DeleteAll();
  sdk::TrackingConsent::Instance().Reset();
  VtxHqIDFAController::Initialize();
  VtxHqIDFAController::RequestAuthorization(false, false);
  ASSERT_TRUE(VtxHqIDFAController::IsRequestPending());
  // Reset while the request is pending, so its answer arrives in a run that never asked for it.
  vtx::Context::Current().Reset();
  VtxHqIDFAController::Initialize();
  int raised = 0;
  // Subscribed after the reset, because a listener from the earlier run would be dropped and the
  // zero below would prove nothing.
  auto listen = VtxHqIDFAController::AuthorizationStatusChanged.Subscribe([&](IDFAAuthorizationStatus) { ++raised; });
  // Long enough for the old prompt's answer to arrive, as the same wait showed in the first half.
  world.RunFor(1.5f);
  EXPECT_EQ(raised, 0);
  EXPECT_FALSE(VtxHqIDFAController::IsRequestPending());
}

// Clicks go to the overlay itself, which must work out from the position whether a link was hit.
TEST_F(CommonOverlaysTest, TheConsentLinksOpenThroughTheDeviceBridge) {
  Boot();
  VertexNavigation::Nav::Overlay()->Open("ConsentOverlay");
  world.RunFor(0.5f);
  auto* consent = View<ConsentOverlay>("ConsentOverlay");
  auto centre = [&](const char* name) {
    // Aims at the middle of the named element's rectangle in world space, so the test does not
    // depend on layout numbers.
    return static_cast<engine::RectTransform*>(Find(consent->GetGameObject(), name)->GetTransform())
        ->WorldRect()
        .Center();
  };
  engine::PointerEventData click;
  // The title lies between the two links in this order, so an address opened by it would show up
  // in the middle of the expected list.
  for (const char* name : {"Privacy", "Title", "Terms"}) {
    click.SetPosition(centre(name));
    consent->OnPointerClick(click);
  }
  EXPECT_EQ(engine::DeviceBridge::OpenedUrls(),
            (std::vector<std::string>{"https://deephaul.example/privacy", "https://deephaul.example/terms"}))
      << "a tap beside the links opens nothing";
  Find(consent->GetGameObject(), "OkButton")->GetComponent<engine::Button>()->Press();
  world.RunFor(0.5f);
  EXPECT_EQ(ActiveOverlay(), "") << "OK closes the notice";
}

// Three passes over one button: let go outside it, pressed while disabled, and a full press and
// release. One click counter runs through all of them.
TEST_F(CommonOverlaysTest, TheButtonShrinksWhileHeldAndClicksOnlyWhenLetGoOverItself) {
  Boot();
  VertexNavigation::Nav::Overlay()->Open("ConsentOverlay");
  world.RunFor(0.5f);
  // The lookup goes through the base button type; the cast then checks that the template really
  // carries the shrinking kind.
  auto* button = dynamic_cast<VtxButton*>(
      Find(View<ConsentOverlay>("ConsentOverlay")->GetGameObject(), "OkButton")->GetComponent<engine::Button>());
  ASSERT_NE(button, nullptr);
  int clicks = 0;
  // Without this the scene's listener would close the overlay on a click and take the button away.
  button->OnClick().RemoveAllListeners();
  button->OnClick().AddListener([&] { ++clicks; });
  // The scene's own call closes the overlay; this test only counts.
  engine::PointerEventData e;

  button->OnPointerEnter(e);
  button->OnPointerDown(e);
  // Gives the shrink time to finish before the scale is compared; the return to full size gets the
  // same wait below.
  world.RunFor(0.3f);
  EXPECT_NEAR(button->GetTransform()->LocalScale().x, VtxButton::PressedScale, 1e-3f);
  // The pointer leaves before it is released. The click event is sent all the same, and the button
  // must refuse it.
  button->OnPointerExit(e);
  button->OnPointerUp(e);
  button->OnPointerClick(e);
  world.RunFor(0.3f);
  EXPECT_NEAR(button->GetTransform()->LocalScale().x, 1.0f, 1e-3f);

  // The whole press happens while the button is off, so switching it on again must not bring back
  // a held state.
  button->SetInteractable(false);
  button->OnPointerEnter(e);
  button->OnPointerDown(e);
  button->OnPointerUp(e);
  button->OnPointerExit(e);
  button->SetInteractable(true);
  EXPECT_FALSE(button->IsPressed()) << "a disabled button is not pressed";

  button->OnPointerEnter(e);
  button->OnPointerDown(e);
  button->OnPointerUp(e);
  button->OnPointerClick(e);
  // The total covers all three passes, so it also shows that the release outside and the disabled
  // press clicked nothing.
  EXPECT_EQ(clicks, 1) << "only the release over the button clicks";
}

}  // namespace
}  // namespace game
