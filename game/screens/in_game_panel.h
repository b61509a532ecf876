#pragma once
// InGamePanel: the panel shown while a level runs: the level number and,
// until the run starts, the upgrade area.
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "framework/navigation/panel_view.h"

namespace engine {
template <class T>
class TypeInfo;
class GameObject;
class Text;
}  // namespace engine

namespace game {

class InGamePanel : public VertexNavigation::PanelView {
 public:
  static void Reflect(engine::TypeInfo<InGamePanel>& type);

  // No operation of the panel raises it; the game flow listens all the same.
  static inline engine::Event<bool> LevelRestarted;

  // The event that tells the panel the run began; the flow that owns the run
  // hands it over (the screens sit below the flow and the player). The panel
  // listens to it only while open.
  static void SetGameStartedEvent(engine::Event<>* gameStarted) { GameStartedEvent() = gameStarted; }

  // The run began: the upgrade area goes away.
  void OnGameStart();

  void Close() override;
  void OnDestroy() override;

 protected:
  void Open(std::shared_ptr<VertexNavigation::Models::PanelParams> params) override;

 private:
  static engine::Event<>*& GameStartedEvent() {
    static engine::Event<>* event = nullptr;
    return event;
  }

  engine::Ptr<engine::Text> _levelText;
  engine::Ptr<engine::GameObject> _upgradeContainer;
  engine::Subscription _gameStarted;
};

}  // namespace game
