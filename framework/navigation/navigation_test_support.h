#pragma once
// The navigation tests' fixture: the scene of test views (see
// navigation_test_scene.h) in a world of its own on the manual clock, with
// the log captured.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/ui/pointer_input.h"
#include "framework/navigation/navigation_test_scene.h"

namespace VertexNavigation::navtest {

class NavigationTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60;

  void SetUp() override {
    engine::Debug::SetConsoleOutput(getenv("DH_TEST_LOG") != nullptr);
    vtx::VtxLog::IsDebugModeOn = true;
    RegisterTestViews();
    // The world below brings a new context; the static events are cleared.
    engine::StaticEvents::ClearAll();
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
    world.reset();  // and the framework's state with it
    engine::StaticEvents::ClearAll();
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
