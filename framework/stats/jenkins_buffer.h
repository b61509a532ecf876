#pragma once
// The build stamp, fixed when the build is made; the debug options show it.
#include <string_view>

namespace vtx {

struct JenkinsBuffer {
  static constexpr std::string_view ItemName = "DeepHaulAndroid";
  static constexpr std::string_view BuildNumber = "55";
  static constexpr std::string_view BuildParameters =
      "Is Debug Mode: false,Is Log Mode: false,Is Local Mode: false,Is App Bundle: True";
};

}  // namespace vtx
