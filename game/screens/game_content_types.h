/*
 * Holds the content type names as shared constants, so panel params can use one without spelling
 * it.
 */
#pragma once
#include <string>

namespace game {

struct GameContentTypes {
  static inline const std::string GameOverPanel = "GameOverPanel";
  static inline const std::string InGamePanel = "InGamePanel";
  static inline const std::string LoadingPanel = "LoadingPanel";
  static inline const std::string NoAdsPopup = "NoAdsPopup";
};

}  // namespace game
