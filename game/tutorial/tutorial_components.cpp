/*
 * Makes the tutorial types known to the asset layer, which has to happen before scene data that
 * names them is loaded.
 */
#include "game/tutorial/tutorial_components.h"

#include "engine/assets/type_info.h"
#include "game/tutorial/drag_tutorial.h"
#include "game/tutorial/fake_cursor.h"
#include "game/tutorial/hold_tutorial.h"
#include "game/tutorial/tap_tutorial.h"
#include "game/tutorial/tutorial_controller.h"

namespace game {

void RegisterTutorialComponents() {
  // These strings are what the m_keys list of the controller's table is written in.
  engine::RegisterEnum<TutorialType>({{"Tap", TutorialType::Tap},
                                      {"Drag", TutorialType::Drag},
                                      {"Hold", TutorialType::Hold},
                                      {"Swipe", TutorialType::Swipe}});
  engine::ComponentRegistry::Register<TutorialController>();
  // TutorialBase is not registered itself; the hint views bring in its fields through their own
  // Reflect.
  engine::ComponentRegistry::Register<TapTutorial>();
  engine::ComponentRegistry::Register<HoldTutorial>();
  engine::ComponentRegistry::Register<DragTutorial>();
  engine::ComponentRegistry::Register<FakeCursor>();
}

}  // namespace game
