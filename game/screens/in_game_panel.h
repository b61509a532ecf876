#pragma once
// InGamePanel: the panel shown while a level runs: the level number and,
// until the run starts, the upgrade area.
#include <functional>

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
  static inline engine::StaticEvent<InGamePanel, bool> LevelRestarted;

  // The event that tells the panel the run began; the flow that owns the run
  // hands it over (the screens sit below the flow and the player). The panel
  // listens to it only while open.
  // Any event with Subscribe (the flow's is one only the player raises).
  template <class E>
  static void SetGameStartedEvent(E* gameStarted) {
    GameStartedSource() = nullptr;
    if (gameStarted)
      GameStartedSource() = [gameStarted](std::function<void()> handler) {
        return gameStarted->Subscribe(std::move(handler));
      };
  }
  static void SetGameStartedEvent(std::nullptr_t) { GameStartedSource() = nullptr; }

  // The run began: the upgrade area goes away.
  void OnGameStart();

  void Close() override;
  void OnDestroy() override;

 protected:
  void Open(std::shared_ptr<VertexNavigation::Models::PanelParams> params) override;

 private:
  using EventSource = std::function<engine::Subscription(std::function<void()>)>;
  static EventSource& GameStartedSource() {
    static EventSource source;
    return source;
  }

  engine::Ptr<engine::Text> _levelText;
  engine::Ptr<engine::GameObject> _upgradeContainer;
  engine::Subscription _gameStarted;
};

}  // namespace game
