#pragma once
// The largest image the game takes from a file (a texture, a model's image):
// larger than any phone's GPU draws, and a small damaged or hostile file may
// declare a picture that decodes to gigabytes. Checked from the file's
// header, before anything is decoded.
#include <string>

namespace engine {

inline constexpr int kMaxImageSide = 8192;

inline bool ImageSizeAllowed(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide;
}

inline std::string ImageTooLarge(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels, more than the " +
         std::to_string(kMaxImageSide) + " x " + std::to_string(kMaxImageSide) + " an image may have";
}

}  // namespace engine
