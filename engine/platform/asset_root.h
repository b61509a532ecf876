#pragma once
// Where the game's data files are (settings.json, scenes/, Resources/,
// fonts/), whatever the folder the program was started from.
#include <string>
#include <string_view>

namespace engine {

class AssetRoot {
 public:
  // $DH_ASSETS when set; on Android "" (the APK's assets, which SDL's reader
  // opens by relative path); else the first "assets" folder with the game's
  // data beside the executable or in a folder above it (an installed game
  // keeps it beside the program, a build tree sits below the source tree);
  // else "assets" in the current folder. No path of the machine the game was
  // built on is kept in the program.
  static std::string Path();
  // `relative` (e.g. "scenes/Boot.json") under Path(), as AssetFile reads it.
  static std::string File(std::string_view relative);
};

}  // namespace engine
