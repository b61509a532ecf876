/*
 * Test views and a JSON scene are joined by two kinds of string: the type names that
 * RegisterTestViews gives the component registry, and the ids that "#" references in the tree
 * point to. Registration comes first, then the tree from NavigationSceneJson is instantiated, as
 * the fixture's SetUp does. The views start inactive and reach their managers through the
 * Variations tables. Panels report themselves opened inside Open, the animated one keeps a
 * separate flag that the test flips, and the async popup waits in a coroutine.
 */
#pragma once
// A small scene of test views for the navigation tests and benchmarks, built from scene
// data as the game's is: a main canvas with four panels and a currency
// display, a popup canvas (sorting order 10) with the dimming background and
// five popups, an overlay canvas (order 20) with two overlays, and the
// navigation object (panel manager, Nav, dimming, back button).
//
//   panels:   PanelA, PanelB (holds PopupC back), MainMenuPanel, AnimPanel
//             (entry animations the test finishes)
//   popups:   PopupA (close button; no duplicates), PopupB, PopupC, PopupT
//             (transparent background), AsyncPopup
//   overlays: LoadingOverlay, OverlayA
//   lifted:   the currency display, above the dimming for PopupB and OverlayA
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/assets/type_info.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/ui/back_button.h"
#include "engine/ui/pointer_input.h"
#include "engine/ui/ui_components.h"
#include "framework/navigation/async_popup_view.h"
#include "framework/navigation/blacken_manager.h"
#include "framework/navigation/nav.h"
#include "framework/navigation/navigation_components.h"
#include "framework/navigation/panel_animations_handler.h"
#include "framework/runtime/coroutine_controller.h"

namespace VertexNavigation::navtest {

// Reports Opened as soon as it opens, as a panel without animations does.
template <int N>
class TestPanel : public PanelView {
 public:
  // The type of t depends on N, so the template keyword is needed for Base<PanelView> to parse as
  // a template call. AnimatedPanel is no template and does without it.
  static void Reflect(engine::TypeInfo<TestPanel>& t) { t.template Base<PanelView>(); }

 protected:
  // The base opens first, so listeners told of the opening meet a panel that has already been
  // through PanelView::Open.
  void Open(std::shared_ptr<Models::PanelParams> params) override {
    PanelView::Open(std::move(params));
    OnOpened();
  }
};

// A panel whose entry animations run until the test finishes them.
class AnimatedPanel : public PanelView, public IPanelAnimationsHandler {
 public:
  static void Reflect(engine::TypeInfo<AnimatedPanel>& t) { t.Base<PanelView>(); }
  bool IsAnimationsFinished() const override { return _finished; }
  // The flag is set before the event is raised, so a listener that asks IsAnimationsFinished gets
  // true. The argument false says that the animations ran out and were not skipped.
  void FinishAnimations() {
    _finished = true;
    AllAnimationsFinished.Raise(false);
  }

 protected:
  // Clears the flag before the base opens, so a second opening counts as animating again from its
  // start. OnOpened is still reported here at once: being opened and having finished the
  // animations are separate states.
  void Open(std::shared_ptr<Models::PanelParams> params) override {
    _finished = false;
    PanelView::Open(std::move(params));
    OnOpened();
  }

 private:
  bool _finished = false;
};

// The body does not use N. Each value makes a distinct type, so one definition can be registered
// under several names.
template <int N>
class TestPopup : public PopupView {
 public:
  static void Reflect(engine::TypeInfo<TestPopup>& t) { t.template Base<PopupView>(); }
};

// N tells the types apart, as for TestPopup. Scaling and close button handling are inherited from
// OverlayView.
template <int N>
class TestOverlay : public OverlayView {
 public:
  static void Reflect(engine::TypeInfo<TestOverlay>& t) { t.template Base<OverlayView>(); }
};

// Prepares its content for `ContentSeconds` of real time.
class TestAsyncPopup : public AsyncPopupView {
 public:
  static void Reflect(engine::TypeInfo<TestAsyncPopup>& t) { t.Base<PopupView>(); }
  float ContentSeconds = 0.1f;
  // Handed back unchanged by CheckRequiredConditions, whatever the parameters are; set it to false
  // before opening to make the check fail.
  bool ConditionsMet = true;
  // Counts preparations that ran to their end; one abandoned during the wait leaves it as it was.
  int Prepared = 0;

 protected:
  bool CheckRequiredConditions(const Models::AsyncPopupParams*) override { return ConditionsMet; }
  // ContentSeconds is read when the coroutine reaches the wait, so a later change does not affect
  // a preparation already waiting.
  engine::Routine InitializeContent() override {
    co_yield engine::WaitForSecondsRealtime{ContentSeconds};
    ++Prepared;
  }
};

// The fixture calls this for every test, so the same names are registered repeatedly within one
// process.
inline void RegisterTestViews() {
  engine::RegisterUiComponents();
  RegisterNavigationComponents();
  using engine::ComponentRegistry;
  // These strings must match the "type" values in NavigationSceneJson. They name component types,
  // while content types are the object names: PanelA is the object, TestPanelA the component on
  // it.
  ComponentRegistry::Register<TestPanel<1>>("TestPanelA");
  ComponentRegistry::Register<TestPanel<2>>("TestPanelB");
  ComponentRegistry::Register<TestPanel<3>>("TestMainMenu");
  ComponentRegistry::Register<AnimatedPanel>("AnimatedPanel");
  ComponentRegistry::Register<TestPopup<1>>("TestPopupA");
  ComponentRegistry::Register<TestPopup<2>>("TestPopupB");
  ComponentRegistry::Register<TestPopup<3>>("TestPopupC");
  ComponentRegistry::Register<TestPopup<4>>("TestPopupT");
  ComponentRegistry::Register<TestAsyncPopup>("TestAsyncPopup");
  ComponentRegistry::Register<TestOverlay<1>>("TestLoadingOverlay");
  ComponentRegistry::Register<TestOverlay<2>>("TestOverlayA");
}

// Builds a new tree on each call, so a caller may alter its copy before instantiating it.
inline engine::Json NavigationSceneJson() {
  using engine::Json;
  // Keys in extra are written over the base object; without extra the result holds just the type.
  auto rect = [](Json extra = Json::object()) {
    Json r = {{"type", "RectTransform"}};
    for (auto& [k, v] : extra.items()) r[k] = v;
    return r;
  };
  // Anchors at opposite corners with a zero sizeDelta stretch the rectangle to exactly its
  // parent's size.
  const Json full = rect({{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}});
  auto image = [](const char* color) { return Json{{"type", "Image"}, {"color", color}}; };
  // Name and id are the same string, which lets table() form the reference "#PanelA" from the
  // content type PanelA. The view is the third component, after the rectangle and the image.
  auto panel = [&](const char* name, const char* type, const char* color) {
    return Json{{"name", name}, {"id", name}, {"active", false},
                {"components", {full, image(color), {{"type", type}}}}};
  };
  // Has a fixed size instead of filling its parent, so the dimming stays exposed around the popup
  // and can take touches there. The component order matters: PopupA's fields are added below by
  // index.
  auto popup = [&](const char* name, const char* type, const char* color) {
    return Json{{"name", name}, {"id", name}, {"active", false},
                {"components", {rect({{"sizeDelta", {600, 400}}}), image(color), {{"type", type}}}}};
  };
  auto overlay = [&](const char* name, const char* type, const char* color) {
    return Json{{"name", name}, {"id", name}, {"active", false},
                {"components", {full, image(color), {{"type", type}}}}};
  };
  // Writes a dictionary as parallel key and value lists, nested once: the variation "Default" maps
  // to an inner dictionary from content type to object. For LoadingOverlay and OverlayA the inner
  // keys are those two names and the values "#LoadingOverlay" and "#OverlayA". Both lists must
  // keep the same order.
  auto table = [](std::vector<std::string> types) {
    Json keys = Json::array(), values = Json::array();
    for (const auto& t : types) {
      keys.push_back(t);
      values.push_back("#" + t);
    }
    return Json{{"m_keys", {"Default"}}, {"m_values", {{{"m_keys", keys}, {"m_values", values}}}}};
  };

  Json panelA = panel("PanelA", "TestPanelA", "#2E7D32");
  panelA["children"] = {{{"name", "PanelButton"},
                         {"id", "panelButton"},
                         {"components", {rect({{"sizeDelta", {400, 200}}}), image("#FFC107"), {{"type", "Button"}}}}}};
  Json popupA = popup("PopupA", "TestPopupA", "#1565C0");
  // Index 2 is the view component in the order popup() lays down; a component inserted before it
  // would receive these fields instead. The two ids belong to the children added next.
  popupA["components"][2]["CloseButton"] = "#closeA";
  popupA["components"][2]["_closeButtonElements"] = {"#closeAIcon"};
  popupA["children"] = {
      {{"name", "CloseA"}, {"id", "closeA"}, {"components", {rect({{"sizeDelta", {80, 80}}}), image("#FFFFFF"), {{"type", "Button"}}}}},
      {{"name", "CloseAIcon"}, {"id", "closeAIcon"}, {"components", {rect()}}}};
  Json asyncPopup = popup("AsyncPopup", "TestAsyncPopup", "#6A1B9A");

  // Currency is a sibling of Panels and not a child, so it does not depend on which panel is
  // active. It hangs from the middle of the canvas's top edge, 100 units down.
  Json mainCanvas = {
      {"name", "MainCanvas"},
      {"components", {rect(), {{"type", "Canvas"}, {"sortingOrder", 0}}}},
      {"children",
       {{{"name", "Panels"},
         {"components", {full}},
         {"children",
          {panelA, panel("PanelB", "TestPanelB", "#AD1457"), panel("MainMenuPanel", "TestMainMenu", "#37474F"),
           panel("AnimPanel", "AnimatedPanel", "#00838F")}}},
        {{"name", "Currency"},
         {"id", "currency"},
         {"components",
          {rect({{"anchorMin", {0.5, 1}}, {"anchorMax", {0.5, 1}}, {"anchoredPosition", {0, -100}},
                 {"sizeDelta", {300, 100}}}),
           image("#FFD700")}}}}}};
  // Blacken comes first among the children, so it is drawn behind the popups. Its colour ends in
  // the alpha B3, 179 of 255 or about 0.7, which the dimming tests rely on being above one half.
  // The black list pairs its keys and values by position: PanelB with a list holding PopupC.
  Json popupCanvas = {
      {"name", "PopupCanvas"},
      {"components",
       {rect(),
        {{"type", "Canvas"}, {"sortingOrder", 10}},
        {{"type", "PopupManager"},
         {"id", "popupManager"},
         {"Variations", table({"PopupA", "PopupB", "PopupC", "PopupT", "AsyncPopup"})},
         {"_panelBlackListDictionary", {{"m_keys", {"PanelB"}}, {"m_values", {{{"List", {"PopupC"}}}}}}},
         {"_noDuplicateList", {{"List", {"PopupA"}}}},
         {"_popupsWithTransparentBackground", {"PopupT"}}}}},
      {"children",
       {{{"name", "Popups"},
         {"id", "popupRoot"},
         {"components", {full}},
         {"children",
          {{{"name", "Blacken"},
            {"id", "blacken"},
            {"active", false},
            {"components", {full, {{"type", "RawImage"}, {"id", "blackenImage"}, {"color", "#000000B3"}}}}},
           popupA, popup("PopupB", "TestPopupB", "#EF6C00"), popup("PopupC", "TestPopupC", "#558B2F"),
           popup("PopupT", "TestPopupT", "#F9A825"), asyncPopup}}}}}};
  // Sorting order 20 puts this canvas over the popups' 10, so the dimming must move under Overlays
  // to cover a popup.
  Json overlayCanvas = {
      {"name", "OverlayCanvas"},
      {"components",
       {rect(),
        {{"type", "Canvas"}, {"sortingOrder", 20}},
        {{"type", "OverlayManager"}, {"id", "overlayManager"}, {"Variations", table({"LoadingOverlay", "OverlayA"})}}}},
      {"children",
       {{{"name", "Overlays"},
         {"id", "overlayRoot"},
         {"components", {full}},
         {"children",
          {overlay("LoadingOverlay", "TestLoadingOverlay", "#FFFFFF"),
           overlay("OverlayA", "TestOverlayA", "#4E342E")}}}}}};
  // The managers are wired by id to objects in the other canvases, so renaming an id there means
  // changing it here too. The currency is listed for PopupB and OverlayA but not for
  // LoadingOverlay, a difference the lifting test depends on. The back button targets this same
  // object by its own id.
  Json navigation = {
      {"name", "Navigation"},
      {"id", "navigation"},
      {"components",
       {{{"type", "PanelManager"},
         {"id", "panelManager"},
         {"Variations", table({"PanelA", "PanelB", "MainMenuPanel", "AnimPanel"})}},
        {{"type", "Nav"},
         {"PanelManager", "#panelManager"},
         {"PopupManager", "#popupManager"},
         {"OverlayManager", "#overlayManager"}},
        {{"type", "BlackenManager"},
         {"_popupRoot", "#popupRoot"},
         {"_overlayRoot", "#overlayRoot"},
         {"_backgroundObject", "#blacken"},
         {"_backgroundObjectImage", "#blackenImage"},
         {"_nonBlockedObjects", {{{"Object", "#currency"}, {"ContentTypes", {"PopupB", "OverlayA"}}}}}},
        {{"type", "BackButton"}, {"onPressed", {{{"target", "#navigation"}, {"method", "HandleEscapeButton"}}}}}}}};
  // Without an event system the touch tests would have nothing to raycast with.
  Json eventSystem = {{"name", "EventSystem"}, {"components", {{{"type", "EventSystem"}}}}};
  return Json{{"name", "Scene"}, {"children", {mainCanvas, popupCanvas, overlayCanvas, navigation, eventSystem}}};
}

}  // namespace VertexNavigation::navtest
