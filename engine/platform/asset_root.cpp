/*
 * Locates the data folder by trying the environment, then the executable's folder and its parents,
 * then a relative default. The search runs again on each Path() or File() call.
 */
#include "engine/platform/asset_root.h"

#include <SDL_filesystem.h>
#include <SDL_stdinc.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/platform/asset_path.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

[[maybe_unused]] bool HoldsGameData(const fs::path& dir) {
  std::error_code ec;
  // With an error code, a missing or unreadable path answers false instead of throwing.
  return fs::is_regular_file(dir / "settings.json", ec) || fs::is_directory(dir / "scenes", ec);
}

}  // namespace

std::string AssetRoot::Path() {
  if (const char* env = std::getenv("DH_ASSETS"); env && *env) return env;
#ifdef __ANDROID__
  return "";
#else
  if (char* base = SDL_GetBasePath()) {
    // "/games/deephaul/" names the folder itself.
    const fs::path exeDir = fs::path(base).lexically_normal().parent_path();
    SDL_free(base);
    for (fs::path dir = exeDir; !dir.empty(); dir = dir.parent_path()) {
      if (HoldsGameData(dir / "assets")) return (dir / "assets").string();
      // The root is its own parent, so without this the loop would never end.
      if (dir == dir.root_path()) break;
    }
  }
  return "assets";
#endif
}

std::string AssetRoot::File(std::string_view relative) { return AssetPath::Join(Path(), relative); }

}  // namespace engine
