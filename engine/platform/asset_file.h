#pragma once
// The one way the game reads its data files. On a phone they are inside the
// APK, where only SDL's reader reaches them; on the desktop and in the
// browser the same call reads a plain file. Paths are as AssetRoot::File
// makes them (or any file the desktop names, such as a model to view).
#include <string>

namespace engine {

class AssetFile {
 public:
  // The whole file into `bytes`; false, with `error` naming the path and why
  // (missing, a folder, unreadable), when it cannot be read. Never throws.
  static bool Read(const std::string& path, std::string& bytes, std::string& error);
  // Whether Read would find a file there (a folder is no file).
  static bool Exists(const std::string& path);
  // A folder where a file was expected (never inside an APK, which has none
  // to ask about): a damaged install rather than a missing file.
  static bool IsFolder(const std::string& path);
};

}  // namespace engine
