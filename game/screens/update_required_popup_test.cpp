// The update-required popup as the backend's event opens it, and its store
// link through the device bridge.
#include "game/screens/update_required_popup.h"

#include <gtest/gtest.h>

#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/platform/device_bridge.h"
#include "engine/platform/settings.h"
#include "engine/ui/ui_components.h"
#include "framework/navigation/nav.h"
#include "framework/navigation/navigation_components.h"
#include "framework/navigation/popup_manager.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/test_context.h"
#include "game/screens/common_ui_controller.h"
#include "services/hq/vtx_hq.h"
#include "services/hq/vtx_hq_controller_base.h"
#include "tests/support/event_test_access.h"

namespace {

// Builds a small scene: a canvas whose PopupManager has the inactive popup as its child, and a Nav
// that finds that manager through its id.
engine::Json PopupSceneJson() {
  using engine::Json;
  Json popup = {{"name", "UpdateRequiredPopup"},
                {"id", "UpdateRequiredPopup"},
                {"active", false},
                {"components",
                 {{{"type", "RectTransform"}, {"sizeDelta", {600, 400}}},
                  {{"type", "Image"}, {"color", "#1565C0"}},
                  {{"type", "UpdateRequiredPopup"}}}}};
  // Nested dictionaries are written as paired lists, where a key belongs to the value at the same
  // position. Here "Default" leads to an inner table, in which "UpdateRequiredPopup" leads to the
  // object with that id.
  Json variations = {{"m_keys", {"Default"}},
                     {"m_values", {{{"m_keys", {"UpdateRequiredPopup"}}, {"m_values", {"#UpdateRequiredPopup"}}}}}};
  return Json{{"name", "Scene"},
              {"children",
               {{{"name", "PopupCanvas"},
                 {"components",
                  {{{"type", "RectTransform"}},
                   {{"type", "Canvas"}, {"sortingOrder", 10}},
                   {{"type", "PopupManager"}, {"id", "popupManager"}, {"Variations", variations}}}},
                 {"children", {popup}}},
                {{"name", "Navigation"}, {"components", {{{"type", "Nav"}, {"PopupManager", "#popupManager"}}}}}}}};
}

// Gives each test its own world with the scene loaded and the event wired. The framework state,
// recorded device calls and settings are global, so they are cleared around each test as well.
class UpdateRequiredPopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetConsoleOutput(getenv("DH_TEST_LOG") != nullptr);
    // The scene names its components by string, so their types have to be registered before
    // InstantiateJson looks them up.
    engine::RegisterUiComponents();
    VertexNavigation::RegisterNavigationComponents();
    engine::ComponentRegistry::Register<game::UpdateRequiredPopup>();
    vtx::testing::ResetFramework();
    engine::DeviceBridge::ClearCalls();
    // The store link is recognised by this prefix when the recorded device calls are counted.
    engine::Settings::Set("store_prefix_ios", "https://store.example/app/");
    world = std::make_unique<engine::World>(engine::World::ClockMode::Manual);
    scope = std::make_unique<engine::World::CurrentScope>(*world);
    root = engine::Resources::InstantiateJson(PopupSceneJson(), "update_required_test", nullptr, world.get());
    ASSERT_NE(root, nullptr);
    // With a manual clock nothing advances by itself; this single frame lets the scene's
    // components run before the wiring is made.
    world->Frame(1.0f / 60);
    game::CommonUiController::Initialize();
  }
  void TearDown() override {
    // The scope was built on a reference to the world, so it goes first. The framework is reset
    // only after the world's objects are gone.
    scope.reset();
    world.reset();
    vtx::testing::ResetFramework();
    engine::DeviceBridge::ClearCalls();
    engine::Settings::Unset("store_prefix_ios");
    engine::Debug::SetConsoleOutput(true);
  }
  // Gives the content type of the popup on show, or an empty string when there is none.
  std::string Active() const {
    auto* view = VertexNavigation::Nav::Popup()->ActiveView();
    return view ? view->ContentType : "";
  }

  // Declared before the scope that refers to it, because members are destroyed in reverse order.
  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::World::CurrentScope> scope;
  engine::GameObject* root = nullptr;
};

TEST_F(UpdateRequiredPopupTest, OpensOnTheBackendsWordAndEachOkOpensTheStorePage) {
  world->RunFor(1);
  EXPECT_EQ(Active(), "") << "nothing opens it unasked";
  // Raises the event directly, in place of an answer from the backend, and then gives the popup a
  // second of world time to open.
  engine::EventTestAccess::Raise(vtx::VtxHqControllerBase::UpdateRequired);
  world->RunFor(1);
  ASSERT_EQ(Active(), "UpdateRequiredPopup");

  auto* popup = dynamic_cast<game::UpdateRequiredPopup*>(VertexNavigation::Nav::Popup()->ActiveView());
  ASSERT_NE(popup, nullptr);
  // Two clicks on the same instance show that the first one neither closes the popup nor uses up
  // the button.
  popup->OnOkButtonClicked();
  popup->OnOkButtonClicked();
  world->RunFor(1);
  EXPECT_EQ(Active(), "UpdateRequiredPopup") << "the popup stays open";
  int storeOpenings = 0;
  // Other device calls may be recorded too, so only openURL with a single argument counts.
  // Searching backwards from position 0 can match only at the very start, which makes rfind a
  // prefix test.
  for (const auto& call : engine::DeviceBridge::Calls())
    if (call.member == "openURL" && call.arguments.size() == 1 &&
        call.arguments[0].rfind("https://store.example/app/", 0) == 0)
      ++storeOpenings;
  EXPECT_EQ(storeOpenings, 2);
}

// The wiring belongs to the world that runs the game: once that world is
// gone, HQ's word reaches no popup of the next world until the next world's
// own start wires it again.
TEST_F(UpdateRequiredPopupTest, TheWiringGoesWithItsWorld) {
  // Same order as in TearDown. The second world gets the same scene but no Initialize call, so
  // only wiring left over from the first could open its popup.
  scope.reset();
  world.reset();
  world = std::make_unique<engine::World>(engine::World::ClockMode::Manual);
  scope = std::make_unique<engine::World::CurrentScope>(*world);
  root = engine::Resources::InstantiateJson(PopupSceneJson(), "update_required_test", nullptr, world.get());
  ASSERT_NE(root, nullptr);
  world->Frame(1.0f / 60);
  engine::EventTestAccess::Raise(vtx::VtxHqControllerBase::UpdateRequired);
  world->RunFor(1);
  EXPECT_EQ(Active(), "") << "the first world's wiring went with it";
  // Wiring this world and raising the event again shows that the scene itself works, so the empty
  // result above came from the missing wiring.
  game::CommonUiController::Initialize();
  engine::EventTestAccess::Raise(vtx::VtxHqControllerBase::UpdateRequired);
  world->RunFor(1);
  EXPECT_EQ(Active(), "UpdateRequiredPopup");
}

}  // namespace
