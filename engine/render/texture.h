#pragma once
// Texture: an image in memory that the backend uploads on first use and again
// whenever Version() changes (a font atlas that grows, a picture painted at run
// time). Sprite: a rectangle of a texture with a pivot, for the UI.
#include <cstdint>
#include <functional>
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
  // A texture of a known size whose pixels `fill` writes (into a cleared
  // buffer) the first time anything asks for them: a picture that is decoded
  // only if it is ever drawn.
  static std::shared_ptr<Texture> Deferred(int width, int height, Format format, std::function<void(Texture&)> fill);

  int Width() const { return _width; }
  int Height() const { return _height; }
  Format GetFormat() const { return _format; }
  int BytesPerPixel() const { return _format == Format::RGBA8 ? 4 : 1; }
  std::vector<std::uint8_t>& Pixels() {
    Realise();
    return _pixels;
  }
  const std::vector<std::uint8_t>& Pixels() const {
    Realise();
    return _pixels;
  }
  // False while a deferred texture's pixels have not been asked for.
  bool Realised() const { return !_fill; }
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
  void Realise() const {
    if (_fill) RealiseNow();
  }
  void RealiseNow() const;

  int _width, _height;
  Format _format;
  mutable std::vector<std::uint8_t> _pixels;  // rows bottom to top
  mutable std::function<void(Texture&)> _fill;  // a deferred texture's, until it has run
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
