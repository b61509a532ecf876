#pragma once
#include <functional>
#include <string>

#include "game/economy/scientific_float.h"

namespace game {

// The text of a value, as a label shows it.
using ScientificFloatFormatter = std::function<std::string(const ScientificFloat&)>;

}  // namespace game
