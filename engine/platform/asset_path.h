#pragma once
// Paths of the game's data as strings, the same on every platform: an APK's
// assets have no folders to ask a file system about, so what may be read is
// decided by the path's text alone.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class AssetPath {
 public:
  // `relative` with "." steps and "name/.." pairs folded away and repeated
  // slashes made one ("a/./b" is "a/b"); nothing when it is empty, absolute
  // ("/x", "C:x", "\\x") or climbs above where it starts ("../x", "a/../../x").
  static std::optional<std::string> Normalize(std::string_view relative);
  // `relative` under `folder` ("" is the current place: `relative` itself).
  static std::string Join(std::string_view folder, std::string_view relative);
  // The part of `file` below `folder`, normalised; nothing when `file` is not
  // `folder` + "/" + a path that stays inside it.
  static std::optional<std::string> Below(std::string_view folder, std::string_view file);
};

}  // namespace engine
