#include "engine/platform/asset_file.h"

#include <SDL_rwops.h>
#include <sys/stat.h>

#include <cstdint>

namespace engine {

// A folder opens as a file on the desktop, and SDL would report its size as
// nonsense: the file system is asked first wherever there is one. Inside an
// APK there are only files, and stat sees nothing there.
bool AssetFile::IsFolder(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool AssetFile::Read(const std::string& path, std::string& bytes, std::string& error) {
  bytes.clear();
  if (path.empty()) {
    error = "no file named";
    return false;
  }
  if (IsFolder(path)) {
    error = "\"" + path + "\" is a folder, not a file";
    return false;
  }
  SDL_ClearError();
  SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
  if (!file) {
    error = "cannot open \"" + path + "\": " + SDL_GetError();
    return false;
  }
  // The size is only a hint (a pipe or a compressed asset may not know it):
  // reading goes on to the end.
  const Sint64 size = SDL_RWsize(file);
  if (size > 0) bytes.reserve(static_cast<std::size_t>(size));
  char chunk[64 * 1024];
  bool failed = false;
  for (;;) {
    const std::size_t got = SDL_RWread(file, chunk, 1, sizeof(chunk));
    if (got == 0) {
      // SDL reports an error and the end alike with nothing read; a short
      // file's end is the usual case.
      const char* why = SDL_GetError();
      failed = size > 0 && static_cast<Sint64>(bytes.size()) < size;
      if (failed) error = "cannot read \"" + path + "\": " + (why && *why ? why : "unexpected end");
      break;
    }
    bytes.append(chunk, got);
  }
  SDL_RWclose(file);
  if (failed) bytes.clear();
  return !failed;
}

bool AssetFile::Exists(const std::string& path) {
  if (path.empty() || IsFolder(path)) return false;
  SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
  if (!file) return false;
  SDL_RWclose(file);
  return true;
}

}  // namespace engine
