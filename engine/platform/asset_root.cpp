#include "engine/platform/asset_root.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace engine {
namespace {

namespace fs = std::filesystem;

bool HoldsGameData(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / "settings.json", ec) || fs::is_directory(dir / "scenes", ec);
}

}  // namespace

std::string AssetRoot::Path() {
  if (const char* env = std::getenv("DH_ASSETS"); env && *env) return env;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
      if (HoldsGameData(dir / "assets")) return (dir / "assets").string();
      if (dir == dir.root_path()) break;
    }
  }
#ifdef DH_SOURCE_ASSETS_DIR
  return DH_SOURCE_ASSETS_DIR;
#else
  return "assets";
#endif
}

}  // namespace engine
