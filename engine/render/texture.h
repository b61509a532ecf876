#pragma once
// Texture: an image in memory that the backend uploads on first use and again
// whenever Version() changes (a font atlas that grows, a picture painted at run
// time). Sprite: a rectangle of a texture with a pivot, for the UI.
//
// A texture whose pixels can be made again from where they came from (a
// picture file: Load, or a Deferred fill) lets the backend drop its CPU copy
// once the GPU holds it, and decodes the file again should anyone read its
// pixels later (a lost GL context re-uploading). Writing to its pixels
// (SetPixel, the mutable Pixels()) makes them its own and keeps them. Patch
// writes a rectangle that survives a re-decode and uploads on its own.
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
  // only if it is ever drawn. `fill` may run again after the backend let the
  // pixels go, and must give the same picture each time.
  static std::shared_ptr<Texture> Deferred(int width, int height, Format format, std::function<void(Texture&)> fill);

  int Width() const { return _width; }
  int Height() const { return _height; }
  Format GetFormat() const { return _format; }
  int BytesPerPixel() const { return _format == Format::RGBA8 ? 4 : 1; }
  std::vector<std::uint8_t>& Pixels() {
    Realise();
    if (!_filling) _source = nullptr;
    return _pixels;
  }
  const std::vector<std::uint8_t>& Pixels() const {
    Realise();
    return _pixels;
  }
  // False while a deferred texture's pixels have not been asked for, or
  // after ReleasePixels let them go.
  bool Realised() const { return _resident; }
  // Whether the pixels can be made again from their source.
  bool Reloadable() const { return static_cast<bool>(_source); }
  // Drops the CPU copy of a reloadable texture (the next read decodes it
  // again); false, and nothing done, for one that owns its pixels.
  bool ReleasePixels();
  // Writes `width` x `height` RGBA8 texels (rows bottom to top) at (x, y):
  // kept apart from the source, so a re-decode puts them back, and uploaded
  // by themselves rather than with the whole texture. RGBA8 only.
  void Patch(int x, int y, int width, int height, std::vector<std::uint8_t> rgba);
  struct PatchRect {
    int x, y, width, height;
    std::vector<std::uint8_t> rgba;
  };
  const std::vector<PatchRect>& Patches() const { return _patches; }
  // The Version() of the last change to the whole texture: the backend
  // uploads it whole when this moved, and only the new patches otherwise.
  std::uint64_t WholeVersion() const { return _wholeVersion; }
  void SetPixel(int x, int y, Color c);  // RGBA8 only; y from the bottom row
  Color GetPixel(int x, int y) const;
  void Resize(int width, int height);    // contents cleared
  // Call after changing Pixels() so the backend uploads again.
  void MarkChanged() { _wholeVersion = ++_version; }
  std::uint64_t Version() const { return _version; }
  const std::string& Name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  bool Filtered() const { return _filtered; }
  void SetFiltered(bool on) { _filtered = on; }

 private:
  void Realise() const {
    if (!_resident) RealiseNow();
  }
  void RealiseNow() const;
  void Blit(const PatchRect& p) const;

  int _width, _height;
  Format _format;
  mutable std::vector<std::uint8_t> _pixels;  // rows bottom to top
  // Makes the pixels (decodes the file); empty once they are the texture's own.
  mutable std::function<void(Texture&)> _source;
  mutable bool _resident = true;
  mutable bool _filling = false;
  std::vector<PatchRect> _patches;
  std::uint64_t _version = 1, _wholeVersion = 1;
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
