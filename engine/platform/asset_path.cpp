/*
 * Decides by text alone whether a path stays inside its folder. Below cuts off the folder and
 * hands the rest to Normalize, which splits it into steps, folds them and joins them with "/".
 * Join only concatenates and refuses nothing.
 */
#include "engine/platform/asset_path.h"

#include <vector>

namespace engine {

std::optional<std::string> AssetPath::Normalize(std::string_view relative) {
  if (relative.empty() || relative.front() == '/' || relative.front() == '\\') return std::nullopt;
  // A drive letter or a scheme ("C:", "file:") names a place of its own.
  if (relative.find(':') != std::string_view::npos) return std::nullopt;
  // The parts are views into `relative`; the result is copied out before returning.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = relative.size();
    std::string_view part = relative.substr(start, end - start);
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    // Steps past the separator; after the last part this exceeds the size and ends the loop.
    start = end + 1;
  }
  if (parts.empty()) return std::nullopt;
  std::string out;
  for (std::string_view part : parts) {
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

std::string AssetPath::Join(std::string_view folder, std::string_view relative) {
  if (folder.empty()) return std::string(relative);
  std::string out(folder);
  if (out.back() != '/') out += '/';
  out += relative;
  return out;
}

std::optional<std::string> AssetPath::Below(std::string_view folder, std::string_view file) {
  std::string_view rest = file;
  if (!folder.empty()) {
    if (file.substr(0, folder.size()) != folder) return std::nullopt;
    rest = file.substr(folder.size());
    if (folder.back() != '/') {
      // The slash stops "ModelsX" from counting as inside "Models". Only one is removed, so a
      // doubled slash reaches Normalize as an absolute path and is refused.
      if (rest.empty() || rest.front() != '/') return std::nullopt;
      rest.remove_prefix(1);
    }
  }
  return Normalize(rest);
}

}  // namespace engine
