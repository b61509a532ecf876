#pragma once

namespace game {

// Where the currency display's coin group rests.
enum class CoinBarPos { None = 0, CoinBarLeft = 1, CoinBarRight = 2 };

}  // namespace game
