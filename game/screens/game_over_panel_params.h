/*
 * Carries a level's result into the game-over panel, with the callback that hands control back.
 */
#pragma once
#include <functional>
#include <memory>

#include "framework/navigation/panel_params.h"
#include "game/screens/game_content_types.h"

namespace game {

class GameOverPanelParams : public VertexNavigation::Models::PanelParams {
 public:
  GameOverPanelParams(bool isSuccess, int earnedCoin, std::function<void()> onCompleted)
      : VertexNavigation::Models::PanelParams(GameContentTypes::GameOverPanel),
        IsSuccess(isSuccess),
        EarnedCoin(earnedCoin),
        OnCompleted(std::move(onCompleted)) {}

  std::shared_ptr<VertexNavigation::Models::PanelParams> CreateShallowCopy() const override {
    return std::make_shared<GameOverPanelParams>(*this);
  }

  bool IsSuccess;
  // -1 asks the panel to draw a random amount; on a win the panel overwrites this with the final
  // reward.
  int EarnedCoin;
  // Called once, when the player leaves the panel.
  std::function<void()> OnCompleted;
};

}  // namespace game
