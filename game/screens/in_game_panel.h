#pragma once
// InGamePanel: the panel shown while a level runs.
#include "engine/core/behaviour.h"
#include "engine/core/event.h"

namespace game {

class InGamePanel : public engine::Behaviour {
 public:
  // No operation of the panel raises it; the game flow listens all the same.
  static inline engine::Event<bool> LevelRestarted;
};

}  // namespace game
