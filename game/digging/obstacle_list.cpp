/*
 * Wraps raw obstacle pointers in handles on entry; Live unwraps them and skips destroyed ones, so
 * its result can be shorter than size().
 */
#include "game/digging/obstacle_list.h"

#include "game/digging/obstacle_behaviour.h"

namespace game {

void ObstacleList::push_back(ObstacleBehaviour* obstacle) { _items.emplace_back(obstacle); }

std::vector<ObstacleBehaviour*> ObstacleList::Live() const {
  std::vector<ObstacleBehaviour*> out;
  out.reserve(_items.size());
  for (const auto& item : _items)
    if (ObstacleBehaviour* o = item.Get()) out.push_back(o);
  return out;
}

}  // namespace game
