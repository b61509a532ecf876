/*
 * Turns a league's state into which of four images are active: the backdrop and frame go together,
 * and exactly one of the two cups is chosen.
 */
#include "game/leaderboard/leaderboard_league_indicator_element.h"

#include "engine/core/game_object.h"
#include "engine/ui/image.h"

namespace game {

void LeaderboardLeagueIndicatorElement::Reflect(engine::TypeInfo<LeaderboardLeagueIndicatorElement>& t) {
  t.Field("_background", &LeaderboardLeagueIndicatorElement::_background);
  t.Field("_outerFrame", &LeaderboardLeagueIndicatorElement::_outerFrame);
  t.Field("_disabledCupImage", &LeaderboardLeagueIndicatorElement::_disabledCupImage);
  t.Field("_enabledCupImage", &LeaderboardLeagueIndicatorElement::_enabledCupImage);
  t.Field("LeagueName", &LeaderboardLeagueIndicatorElement::LeagueName);
}

void LeaderboardLeagueIndicatorElement::SetState(LeagueIndicatorState state) {
  // Stored before the images are touched, so State() is right even for an element with no images
  // assigned.
  _state = state;
  auto show = [](const engine::Ptr<engine::Image>& image, bool on) {
    if (image) image->GetGameObject()->SetActive(on);
  };
  show(_background, state == LeagueIndicatorState::Current);
  show(_outerFrame, state == LeagueIndicatorState::Current);
  show(_disabledCupImage, state == LeagueIndicatorState::Locked);
  // Current and passed leagues share this cup; only the backdrop and frame tell them apart.
  show(_enabledCupImage, state != LeagueIndicatorState::Locked);
}

}  // namespace game
