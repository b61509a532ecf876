#pragma once
// Texture: an image in memory that the backend uploads on first use and again
// whenever Version() changes (a font atlas that grows, a picture painted at run
// time). Sprite: a rectangle of a texture with a pivot, for the UI.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Texture {
 public:
  enum class Format { RGBA8, Alpha8 };

  Texture(int width, int height, Format format = Format::RGBA8);

  // Loads a PNG (or any format stb_image reads). A missing or unreadable
  // file logs one error naming it and gives the placeholder texture.
  static std::shared_ptr<Texture> Load(const std::string& path);
  // A small magenta/white checker drawn where a texture or sprite is missing.
  static std::shared_ptr<Texture> Placeholder();
  // A 1x1 white texture: untextured UI quads sample it.
  static std::shared_ptr<Texture> White();

  int Width() const { return _width; }
  int Height() const { return _height; }
  Format GetFormat() const { return _format; }
  int BytesPerPixel() const { return _format == Format::RGBA8 ? 4 : 1; }
  std::vector<std::uint8_t>& Pixels() { return _pixels; }
  const std::vector<std::uint8_t>& Pixels() const { return _pixels; }
  void SetPixel(int x, int y, Color c);  // RGBA8 only; y from the bottom row
  Color GetPixel(int x, int y) const;
  void Resize(int width, int height);    // contents cleared
  // Call after changing Pixels() so the backend uploads again.
  void MarkChanged() { ++_version; }
  std::uint64_t Version() const { return _version; }
  const std::string& Name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  bool Filtered() const { return _filtered; }
  void SetFiltered(bool on) { _filtered = on; }

 private:
  int _width, _height;
  Format _format;
  std::vector<std::uint8_t> _pixels;  // rows bottom to top
  std::uint64_t _version = 1;
  std::string _name;
  bool _filtered = true;
};

struct Sprite {
  std::shared_ptr<Texture> texture;
  // In texture pixels, origin at the bottom left.
  float x = 0, y = 0, width = 0, height = 0;
  Vector2 pivot{0.5f, 0.5f};
  std::string name;

  static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> texture, std::string name = {});
};

}  // namespace engine
