#pragma once
// A small scene of test views for the navigation tests, built from scene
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
#include <gtest/gtest.h>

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
  static void Reflect(engine::TypeInfo<TestPanel>& t) { t.template Base<PanelView>(); }

 protected:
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
  void FinishAnimations() {
    _finished = true;
    AllAnimationsFinished.Raise(false);
  }

 protected:
  void Open(std::shared_ptr<Models::PanelParams> params) override {
    _finished = false;
    PanelView::Open(std::move(params));
    OnOpened();
  }

 private:
  bool _finished = false;
};

template <int N>
class TestPopup : public PopupView {
 public:
  static void Reflect(engine::TypeInfo<TestPopup>& t) { t.template Base<PopupView>(); }
};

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
  bool ConditionsMet = true;
  int Prepared = 0;

 protected:
  bool CheckRequiredConditions(const Models::AsyncPopupParams*) override { return ConditionsMet; }
  engine::Routine InitializeContent() override {
    co_yield engine::WaitForSecondsRealtime{ContentSeconds};
    ++Prepared;
  }
};

inline void RegisterTestViews() {
  engine::RegisterUiComponents();
  RegisterNavigationComponents();
  using engine::ComponentRegistry;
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

inline engine::Json NavigationSceneJson() {
  using engine::Json;
  auto rect = [](Json extra = Json::object()) {
    Json r = {{"type", "RectTransform"}};
    for (auto& [k, v] : extra.items()) r[k] = v;
    return r;
  };
  const Json full = rect({{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}});
  auto image = [](const char* color) { return Json{{"type", "Image"}, {"color", color}}; };
  auto panel = [&](const char* name, const char* type, const char* color) {
    return Json{{"name", name}, {"id", name}, {"active", false},
                {"components", {full, image(color), {{"type", type}}}}};
  };
  auto popup = [&](const char* name, const char* type, const char* color) {
    return Json{{"name", name}, {"id", name}, {"active", false},
                {"components", {rect({{"sizeDelta", {600, 400}}}), image(color), {{"type", type}}}}};
  };
  auto overlay = [&](const char* name, const char* type, const char* color) {
    return Json{{"name", name}, {"id", name}, {"active", false},
                {"components", {full, image(color), {{"type", type}}}}};
  };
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
  popupA["components"][2]["CloseButton"] = "#closeA";
  popupA["components"][2]["_closeButtonElements"] = {"#closeAIcon"};
  popupA["children"] = {
      {{"name", "CloseA"}, {"id", "closeA"}, {"components", {rect({{"sizeDelta", {80, 80}}}), image("#FFFFFF"), {{"type", "Button"}}}}},
      {{"name", "CloseAIcon"}, {"id", "closeAIcon"}, {"components", {rect()}}}};
  Json asyncPopup = popup("AsyncPopup", "TestAsyncPopup", "#6A1B9A");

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
  Json eventSystem = {{"name", "EventSystem"}, {"components", {{{"type", "EventSystem"}}}}};
  return Json{{"name", "Scene"}, {"children", {mainCanvas, popupCanvas, overlayCanvas, navigation, eventSystem}}};
}

class NavigationTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60;

  void SetUp() override {
    engine::Debug::SetConsoleOutput(getenv("DH_TEST_LOG") != nullptr);
    vtx::VtxLog::IsDebugModeOn = true;
    RegisterTestViews();
    vtx::CoroutineController::Reset();
    Nav::Reset();
    engine::Screen::SetSize(1125, 2436);
    world = std::make_unique<engine::World>();
    log = std::make_unique<engine::LogCapture>();
    root = engine::Resources::InstantiateJson(NavigationSceneJson(), "navigation_test", nullptr, world.get());
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(log->OfType(engine::LogType::Error).empty()) << log->OfType(engine::LogType::Error)[0].message;
    panels = Nav::Panel();
    popups = Nav::Popup();
    overlays = Nav::Overlay();
    ASSERT_TRUE(panels && popups && overlays);
    world->Frame(kFrame);  // every component starts
  }
  void TearDown() override {
    engine::PointerInput::Clear();
    log.reset();
    world.reset();
    vtx::CoroutineController::Reset();
    Nav::Reset();
    vtx::VtxLog::IsDebugModeOn = false;
    engine::Debug::SetConsoleOutput(true);
  }

  void Frames(int count) { world->RunFrames(count, kFrame); }
  void RunFor(float seconds) { world->RunFor(seconds, kFrame); }
  // Long enough for every animation and interval of the library.
  void Settle() { RunFor(1.0f); }

  // Any object of the scene, active or not.
  engine::GameObject* Find(const std::string& name) const { return FindIn(root, name); }
  template <class T>
  T* View(const std::string& name) const {
    engine::GameObject* go = Find(name);
    return go ? go->GetComponent<T>() : nullptr;
  }
  bool Active(const std::string& name) const { return Find(name)->ActiveSelf(); }
  int Errors(const std::string& text) const {
    int n = 0;
    for (const auto& e : log->OfType(engine::LogType::Error))
      if (e.message.find(text) != std::string::npos) ++n;
    return n;
  }
  int AllErrors() const { return static_cast<int>(log->OfType(engine::LogType::Error).size()); }

  // The events of a manager as "Event:ContentType", in order.
  std::vector<std::string>& Record(ContentManagerBase* manager) {
    auto add = [this](const char* what) {
      return [this, what](const std::string& type) { events.push_back(std::string(what) + ":" + type); };
    };
    manager->Opening.Add(add("Opening"));
    manager->ActiveViewChanged.Add(add("ActiveViewChanged"));
    manager->Opened.Add(add("Opened"));
    manager->Closing.Add(add("Closing"));
    manager->Closed.Add(add("Closed"));
    return events;
  }
  std::string ActivePopup() const { return popups->ActiveView() ? popups->ActiveView()->ContentType : ""; }
  std::string ActivePanel() const { return panels->ActiveView() ? panels->ActiveView()->ContentType : ""; }
  std::string ActiveOverlay() const { return overlays->ActiveView() ? overlays->ActiveView()->ContentType : ""; }

  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::LogCapture> log;
  engine::GameObject* root = nullptr;
  PanelManager* panels = nullptr;
  PopupManager* popups = nullptr;
  OverlayManager* overlays = nullptr;
  std::vector<std::string> events;

 private:
  static engine::GameObject* FindIn(engine::GameObject* go, const std::string& name) {
    if (go->Name() == name) return go;
    for (engine::Transform* child : go->GetTransform()->Children())
      if (auto* found = FindIn(child->GetGameObject(), name)) return found;
    return nullptr;
  }
};

}  // namespace VertexNavigation::navtest
