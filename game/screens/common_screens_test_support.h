/*
 * Describes a small navigation scene as JSON, instantiates it in the test's world and starts the
 * controllers that react to backend events. A test derives from the fixture, calls Boot once SetUp
 * has made the world current, and then drives the scene through Nav or by raising events. The
 * views are looked up by name under the shared root, which exists only from Boot until TearDown.
 * Process-wide hooks are reset on both sides of a test, so its order among others does not matter
 * to them.
 */
#pragma once
// The common overlays and popups as the boot scene holds them: the shipped
// view templates under the popup and overlay canvases, the managers, Nav and
// the dimming, over the in-game panel; the world is the current one, so the
// SDK stand-ins answer in its frames.
#include <memory>
#include <string>

#include "engine/assets/resources.h"
#include "engine/core/world.h"
#include "engine/platform/device_bridge.h"
#include "framework/navigation/nav.h"
#include "framework/navigation/navigation_components.h"
#include "framework/navigation/overlay_manager.h"
#include "framework/navigation/popup_manager.h"
#include "game/screens/common_ui_controller.h"
#include "game/screens/screens_test_support.h"
#include "sdks/recorder/sdk_recorder.h"
#include "sdks/tracking_consent/tracking_consent.h"
#include "services/analytics/vtx_hq_idfa_controller.h"
#include "services/hq/vtx_hq.h"
#include "services/hq/vtx_hq_controller_base.h"

namespace game::testing {

// Objects refer to each other by id: a node declares an id such as "noAds", and a manager's field
// names it as "#noAds". Renaming an id therefore means changing both places.
inline engine::Json CommonScreensSceneJson() {
  using engine::Json;
  // Anchors at opposite corners with no size difference stretch the rectangle over its whole
  // parent.
  const Json full = {{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}};
  // The order sets the stacking: popups use 10 and overlays 20, so an overlay lies above an open
  // popup.
  auto canvas = [](int order) {
    return Json{{"type", "Canvas"}, {"sortingOrder", order}, {"scaleMode", "ScaleWithScreenSize"},
                {"referenceResolution", {1125, 2436}}, {"matchWidthOrHeight", 0.5}};
  };
  // Here nested("NoAdsPopup", "noAds") takes the template "Screens/Common/NoAdsPopup" and names
  // the object NoAdsPopup, the name tests search for. Views start inactive, so one becomes visible
  // only when its manager opens it.
  auto nested = [](const std::string& type, const std::string& id) {
    return Json{{"template", "Screens/Common/" + type}, {"name", type}, {"id", id}, {"active", false}};
  };
  // Keys and values are parallel lists paired by position, wrapped in a single "Default" set. Both
  // lists must have the same length and order, or a type would lead to another type's view.
  auto variations = [](Json keys, Json values) {
    return Json{{"m_keys", {"Default"}}, {"m_values", {{{"m_keys", keys}, {"m_values", values}}}}};
  };
  // Black at alpha B3, about 70% opaque. It is a raycast target so that taps beside a view land on
  // it and not on the game behind.
  Json blacken = {{"name", "Blacken"}, {"id", "blacken"}, {"active", false},
                  {"components", {full, {{"type", "RawImage"}, {"id", "blackenImage"}, {"color", "#000000B3"},
                                         {"raycastTarget", true}}}}};
  Json popups = {{"name", "PopupCanvas"},
                 {"components", {{{"type", "RectTransform"}}, canvas(10),
                                 {{"type", "PopupManager"}, {"id", "popupManager"},
                                  {"Variations", variations({"UpdateRequiredPopup", "NoAdsPopup"},
                                                            {"#updateRequired", "#noAds"})}}}},
                 {"children", {{{"name", "Popups"}, {"id", "popupRoot"}, {"components", {full}},
                                {"children", {blacken, nested("UpdateRequiredPopup", "updateRequired"),
                                              nested("NoAdsPopup", "noAds")}}}}}};
  Json overlays = {
      {"name", "OverlayCanvas"},
      {"components",
       {{{"type", "RectTransform"}}, canvas(20),
        {{"type", "OverlayManager"}, {"id", "overlayManager"},
         {"Variations", variations({"IDFAAuthorizationOverlay", "ConsentOverlay", "NoInternetOverlay",
                                    "LoadingOverlay", "AdsNotReadyOverlay"},
                                   {"#idfa", "#consent", "#noInternet", "#loading", "#adsNotReady"})}}}},
      {"children",
       {{{"name", "Overlays"}, {"id", "overlayRoot"}, {"components", {full}},
         {"children", {nested("IDFAAuthorizationOverlay", "idfa"), nested("ConsentOverlay", "consent"),
                       nested("NoInternetOverlay", "noInternet"), nested("LoadingOverlay", "loading"),
                       nested("AdsNotReadyOverlay", "adsNotReady")}}}}}};
  // Ties the two canvases together: Nav gets both managers, and the one dimming object, which
  // starts under the popup root, is given to BlackenManager along with both roots.
  Json navigation = {{"name", "Navigation"},
                     {"components",
                      {{{"type", "Nav"}, {"PopupManager", "#popupManager"}, {"OverlayManager", "#overlayManager"}},
                       {{"type", "BlackenManager"}, {"_popupRoot", "#popupRoot"}, {"_overlayRoot", "#overlayRoot"},
                        {"_backgroundObject", "#blacken"}, {"_backgroundObjectImage", "#blackenImage"}}}}};
  return Json{{"name", "CommonScreens"}, {"children", {popups, overlays, navigation}}};
}

class CommonScreensTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    // The component types must be registered before Boot instantiates JSON that names them, such
    // as "Nav" and "PopupManager".
    VertexNavigation::RegisterNavigationComponents();
    ResetStatics();
    scope = std::make_unique<engine::World::CurrentScope>(world);
  }
  void TearDown() override {
    // The scene goes while its world is still the current one, so that teardown code in the views
    // can still reach its context. It is destroyed immediately because no later frame of this test
    // would do it.
    if (root) engine::Object::DestroyImmediate(root);
    root = nullptr;
    scope.reset();
    ResetStatics();
    ScreensTest::TearDown();
  }
  // The framework's state is the store fixture's to reset (it opens the
  // stat table after it); these are the hooks the services leave outside it.
  static void ResetStatics() {
    vtx::VtxHq::SimulatePlatform = 0;
    sdk::TrackingConsent::Instance().Reset();
    sdk::SdkRecorder::ResetAll();
    engine::DeviceBridge::ClearCalls();
  }
  // The scene, the common UI wiring and the consent controller, as the
  // boot scene starts them.
  void Boot() {
    Canvas();
    root = engine::Resources::InstantiateJson(CommonScreensSceneJson(), "common_screens_test", nullptr, &world);
    ASSERT_NE(root, nullptr);
    // One frame lets the scene's components start before the controllers are wired to them.
    world.RunFrames(1);
    // The UI controller subscribes first, so a consent request raised by the second controller
    // from its start onwards finds a listener.
    CommonUiController::Initialize();
    vtx::VtxHqIDFAController::Initialize();
  }
  // Needs a booted scene, since it uses the overlay manager without a check. An empty string means
  // that no overlay is active.
  std::string ActiveOverlay() const {
    auto* view = VertexNavigation::Nav::Overlay()->ActiveView();
    return view ? view->ContentType : "";
  }
  // Returns null both when no object has that name and when the object lacks the component.
  template <class T>
  T* View(const std::string& name) const {
    engine::GameObject* go = Find(root, name);
    return go ? go->GetComponent<T>() : nullptr;
  }

  engine::GameObject* root = nullptr;
  // Held by pointer so that the world becomes current in SetUp and stops being so at a chosen
  // point in TearDown, after the scene is destroyed.
  std::unique_ptr<engine::World::CurrentScope> scope;
};

}  // namespace game::testing
