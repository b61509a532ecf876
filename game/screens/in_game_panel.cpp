#include "game/screens/in_game_panel.h"

#include <string>

#include "engine/assets/type_info.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/text.h"
#include "framework/stats/player_data.h"

namespace game {

void InGamePanel::Reflect(engine::TypeInfo<InGamePanel>& t) {
  t.Base<VertexNavigation::PanelView>();
  t.Field("_levelText", &InGamePanel::_levelText);
  t.Field("_upgradeContainer", &InGamePanel::_upgradeContainer);
}

void InGamePanel::Open(std::shared_ptr<VertexNavigation::Models::PanelParams> params) {
  if (_levelText) _levelText->SetText("LEVEL " + std::to_string(vtx::PlayerData::Instance().PlayerLevel()));
  if (const auto& started = GameStartedSource()) _gameStarted = started([this] { OnGameStart(); });
  PanelView::Open(std::move(params));
  // Shown, not hidden: the upgrades are bought between runs, in this panel,
  // before the run starts; the run's start puts the area away. What hid
  // itself inside it at an earlier opening, with nothing affordable then, is
  // offered again and decides anew as it wakes.
  if (_upgradeContainer) {
    for (engine::Transform* child : _upgradeContainer->GetTransform()->Children())
      child->GetGameObject()->SetActive(true);
    _upgradeContainer->SetActive(true);
  }
}

void InGamePanel::OnGameStart() {
  if (_upgradeContainer) _upgradeContainer->SetActive(false);
}

// The panel manager reports the close (OnClosed) right after this; reporting
// it here as well would run the close callbacks twice.
void InGamePanel::Close() {
  PanelView::Close();
  _gameStarted = {};
}

void InGamePanel::OnDestroy() { _gameStarted = {}; }

}  // namespace game
