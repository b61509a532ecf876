// The no-internet overlay with the connectivity monitor on the manual clock;
// the network check is faked where the engine reads it.
#include "game/screens/no_internet_overlay.h"

#include <gtest/gtest.h>

#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/platform/network.h"
#include "engine/ui/ui_components.h"
#include "framework/navigation/nav.h"
#include "framework/navigation/navigation_components.h"
#include "framework/navigation/overlay_manager.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/internet_connection_controller.h"
#include "framework/runtime/test_context.h"

namespace {

// Builds a small scene: a canvas whose manager knows one overlay, inactive at first, and a Nav
// that points to that manager. Strings with a leading # refer to the id given elsewhere in the
// tree.
engine::Json OverlaySceneJson() {
  using engine::Json;
  // Anchors from 0 to 1 with no extra size stretch the overlay over its whole parent.
  const Json full = {{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}};
  Json overlay = {{"name", "NoInternetOverlay"},
                  {"id", "NoInternetOverlay"},
                  {"active", false},
                  {"components", {full, {{"type", "Image"}, {"color", "#263238"}}, {{"type", "NoInternetOverlay"}}}}};
  // A nested dictionary as parallel lists of keys and values: "Default" leads to an inner one,
  // where the overlay's name leads to its scene object.
  Json variations = {{"m_keys", {"Default"}},
                     {"m_values", {{{"m_keys", {"NoInternetOverlay"}}, {"m_values", {"#NoInternetOverlay"}}}}}};
  return Json{{"name", "Scene"},
              {"children",
               {{{"name", "OverlayCanvas"},
                 {"components",
                  {{{"type", "RectTransform"}},
                   {{"type", "Canvas"}, {"sortingOrder", 20}},
                   {{"type", "OverlayManager"}, {"id", "overlayManager"}, {"Variations", variations}}}},
                 {"children", {overlay}}},
                {{"name", "Navigation"}, {"components", {{{"type", "Nav"}, {"OverlayManager", "#overlayManager"}}}}}}}};
}

class NoInternetOverlayTest : public ::testing::Test {
 protected:
  // The order counts: the component types are registered before the scene that names them is
  // built, and the network is set to reachable before the monitor starts.
  void SetUp() override {
    engine::Debug::SetConsoleOutput(getenv("DH_TEST_LOG") != nullptr);
    engine::RegisterUiComponents();
    VertexNavigation::RegisterNavigationComponents();
    engine::ComponentRegistry::Register<game::NoInternetOverlay>();
    vtx::testing::ResetFramework();
    engine::Network::SetOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    // On the manual clock time moves only through Frame and RunFor.
    world = std::make_unique<engine::World>(engine::World::ClockMode::Manual);
    scope = std::make_unique<engine::World::CurrentScope>(*world);
    root = engine::Resources::InstantiateJson(OverlaySceneJson(), "no_internet_test", nullptr, world.get());
    ASSERT_NE(root, nullptr);
    world->Frame(1.0f / 60);
    vtx::InternetConnectionController::Initialize();
  }
  void TearDown() override {
    // The scope refers to the world, so it goes first. The network override outlives the fixture
    // and has to be taken back for later tests.
    scope.reset();
    world.reset();
    vtx::testing::ResetFramework();
    engine::Network::SetOverride(std::nullopt);
    engine::Debug::SetConsoleOutput(true);
  }
  // An empty string stands for no open overlay.
  std::string Active() const {
    auto* view = VertexNavigation::Nav::Overlay()->ActiveView();
    return view ? view->ContentType : "";
  }

  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::World::CurrentScope> scope;
  engine::GameObject* root = nullptr;
};

TEST_F(NoInternetOverlayTest, OpensWhenTheConnectionDropsAndClosesWhenItReturns) {
  // The monitor says when the connection goes; whoever listens opens the overlay.
  auto subscription = vtx::InternetConnectionController::StatusChanged.Subscribe([](bool hasConnection) {
    if (!hasConnection) VertexNavigation::Nav::Overlay()->Open("NoInternetOverlay");
  });
  // Two seconds with a connection must not open anything.
  world->RunFor(2);
  EXPECT_EQ(Active(), "");
  engine::Network::SetOverride(engine::NetworkReachability::NotReachable);
  // The monitor gets 1.5 s to notice each change.
  world->RunFor(1.5f);
  EXPECT_EQ(Active(), "NoInternetOverlay");
  // Comes back over another kind of network than at the start, since this kind has to count as
  // connected too.
  engine::Network::SetOverride(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
  world->RunFor(1.5f);
  EXPECT_EQ(Active(), "") << "the overlay closes itself";
  // The path is root, canvas, overlay. The object itself must be switched off, besides no longer
  // being the manager's active view.
  EXPECT_FALSE(root->GetTransform()->GetChild(0)->GetChild(0)->GetGameObject()->ActiveSelf());
}

}  // namespace
