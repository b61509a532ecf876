#pragma once
#include <functional>
#include <memory>

#include "framework/navigation/content_params.h"
#include "game/screens/game_content_types.h"

namespace game {

class GameOverPanelParams : public vtx::PanelParams {
 public:
  GameOverPanelParams(bool isSuccess, int earnedCoin, std::function<void()> onCompleted)
      : vtx::PanelParams(GameContentTypes::GameOverPanel),
        IsSuccess(isSuccess),
        EarnedCoin(earnedCoin),
        OnCompleted(std::move(onCompleted)) {}

  std::shared_ptr<vtx::PanelParams> CreateShallowCopy() const override {
    return std::make_shared<GameOverPanelParams>(*this);
  }

  bool IsSuccess;
  int EarnedCoin;
  // Called once, when the player leaves the panel.
  std::function<void()> OnCompleted;
};

}  // namespace game
