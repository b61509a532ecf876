#pragma once
// The short money text of the currency display and the game-over panel:
// 12399 -> "12.3K", one decimal cut off (never rounded up, so a label never
// shows more money than there is), "." as the only separator.
#include <cstdint>
#include <string>

namespace game {

class KiloFormatter {
 public:
  KiloFormatter() = delete;

  // The smallest value of either type has no positive counterpart; it is
  // shortened like its true magnitude ("-2.1B", "-9223372T").
  static std::string KiloFormat(int num);
  static std::string KiloFormat(std::int64_t num);
};

}  // namespace game
