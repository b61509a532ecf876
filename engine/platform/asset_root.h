#pragma once
// Where the game's data files are (settings.json, scenes/, Resources/,
// fonts/), whatever the folder the program was started from.
#include <string>

namespace engine {

class AssetRoot {
 public:
  // $DH_ASSETS when set; else the first "assets" folder with the game's data
  // beside the executable or in a folder above it (an installed game keeps
  // it beside the program, a build tree sits below the source tree); else the
  // source tree's assets folder the build was made from.
  static std::string Path();
};

}  // namespace engine
