/*
 * Decodes picture files into CPU pixel buffers that can be dropped and made again. Load and
 * Deferred leave a fill function in _source; after ReleasePixels frees the buffer, the next read
 * goes through Realise to RealiseNow, which clears a new buffer, runs the fill and lays the
 * patches over it. Outside a fill, SetPixel drops _source, as Resize does, and the pixels then
 * stay resident. A patch moves _version but not _wholeVersion.
 */
#include "engine/render/texture.h"

#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "engine/assets/image_limits.h"
#include "engine/core/debug.h"
#include "engine/platform/asset_file.h"

namespace engine {

namespace {
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f); }
}  // namespace

Texture::Texture(int width, int height, Format format)
    : _width(std::max(width, 0)), _height(std::max(height, 0)), _format(format) {
  // Widening before the multiplication keeps the byte count from overflowing int.
  _pixels.assign(static_cast<std::size_t>(_width) * _height * BytesPerPixel(), 0);
}

namespace {
// Decodes the picture at `path` (rows bottom to top); null with `why` set when
// it cannot be read, is too large, or is no picture.
stbi_uc* DecodeFile(const std::string& path, int& w, int& h, std::string& why) {
  std::string bytes, error;
  if (!AssetFile::Read(path, bytes, error)) {
    why = "Texture not found or unreadable: \"" + path + "\" (" + error + ")";
    return nullptr;
  }
  // stb_image takes the length as an int, so a longer file must be turned away before the cast
  // below.
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    why = "Texture \"" + path + "\" refused: larger than an image may be";
    return nullptr;
  }
  const auto* encoded = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int channels = 0;
  // Only the header is read here, so an oversized picture is refused before its pixels are
  // allocated. If the header can't be parsed, the full decode below fails and supplies the reason.
  if (stbi_info_from_memory(encoded, length, &w, &h, &channels) && !ImageSizeAllowed(w, h)) {
    why = "Texture \"" + path + "\" refused: " + ImageTooLarge(w, h);
    return nullptr;
  }
  // Our rows run bottom to top, as the GL expects them.
  stbi_set_flip_vertically_on_load_thread(1);
  // The final 4 forces RGBA output whatever the file holds; `channels` still reports the file's
  // own count.
  stbi_uc* data = stbi_load_from_memory(encoded, length, &w, &h, &channels, 4);
  // The flag stays set for the thread, so it is put back for other stb_image users.
  stbi_set_flip_vertically_on_load_thread(0);
  if (!data) {
    const char* reason = stbi_failure_reason();
    why = "Texture not found or unreadable: \"" + path + "\"" + (reason ? std::string(" (") + reason + ")" : "");
  }
  return data;
}
}  // namespace

std::shared_ptr<Texture> Texture::Load(const std::string& path) {
  int w = 0, h = 0;
  std::string why;
  stbi_uc* data = DecodeFile(path, w, h, why);
  if (!data) {
    Debug::LogError(why);
    return Placeholder();
  }
  auto tex = std::make_shared<Texture>(w, h, Format::RGBA8);
  std::memcpy(tex->_pixels.data(), data, tex->_pixels.size());
  stbi_image_free(data);
  tex->SetName(path);
  // Decoded once more only if the pixels are read after the upload let them
  // go; a file that changed size or went away since leaves the texture clear.
  tex->_source = [path](Texture& t) {
    int fw = 0, fh = 0;
    std::string error;
    stbi_uc* again = DecodeFile(path, fw, fh, error);
    // _pixels is sized for the dimensions first loaded, so a picture of another size must not be
    // copied into it.
    if (again && fw == t.Width() && fh == t.Height())
      std::memcpy(t._pixels.data(), again, t._pixels.size());
    else
      Debug::LogError(again ? "Texture \"" + path + "\" changed size since it was loaded" : error);
    stbi_image_free(again);
  };
  return tex;
}

std::shared_ptr<Texture> Texture::Placeholder() {
  // Built on the first call and shared by every caller, so a write to it would show wherever it is
  // used.
  static std::shared_ptr<Texture> tex = [] {
    auto t = std::make_shared<Texture>(8, 8, Format::RGBA8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        t->SetPixel(x, y, ((x / 2 + y / 2) % 2) ? Color(1, 0, 1, 1) : Color::White());
    t->SetFiltered(false);
    t->SetName("Placeholder");
    return t;
  }();
  return tex;
}

std::shared_ptr<Texture> Texture::White() {
  static std::shared_ptr<Texture> tex = [] {
    auto t = std::make_shared<Texture>(1, 1, Format::RGBA8);
    t->SetPixel(0, 0, Color::White());
    t->SetName("White");
    return t;
  }();
  return tex;
}

std::shared_ptr<Texture> Texture::Deferred(int width, int height, Format format, std::function<void(Texture&)> fill) {
  // Built at 0 x 0 so that no pixel buffer is allocated; the real size is set afterwards for
  // callers to read before the fill runs.
  auto t = std::make_shared<Texture>(0, 0, format);
  t->_width = std::max(width, 0);
  t->_height = std::max(height, 0);
  t->_source = std::move(fill);
  t->_pixels = {};
  t->_resident = false;
  return t;
}

void Texture::RealiseNow() const {
  // Set before the fill runs: its SetPixel or Pixels() calls go through Realise, which would
  // otherwise recurse into here.
  _resident = true;
  _pixels.assign(static_cast<std::size_t>(_width) * _height * BytesPerPixel(), 0);
  if (_source) {
    // The fill's own writes leave the texture reloadable.
    auto source = _source;
    // While this is set, SetPixel and the mutable Pixels() leave _source in place.
    _filling = true;
    source(const_cast<Texture&>(*this));
    _filling = false;
  }
  // Applied in the order they were added, so where patches overlap the later one wins.
  for (const PatchRect& p : _patches) Blit(p);
}

bool Texture::ReleasePixels() {
  if (!_source || !_resident) return false;
  // Swapping with an empty vector frees the memory, which clear() would keep as capacity.
  std::vector<std::uint8_t>().swap(_pixels);
  _resident = false;
  return true;
}

void Texture::Blit(const PatchRect& p) const {
  const auto stride = static_cast<std::size_t>(_width) * 4;
  for (int row = 0; row < p.height; ++row)
    std::memcpy(&_pixels[static_cast<std::size_t>(p.y + row) * stride + static_cast<std::size_t>(p.x) * 4],
                &p.rgba[static_cast<std::size_t>(row) * p.width * 4], static_cast<std::size_t>(p.width) * 4);
}

void Texture::Patch(int x, int y, int width, int height, std::vector<std::uint8_t> rgba) {
  if (_format != Format::RGBA8 || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > _width ||
      y + height > _height || rgba.size() != static_cast<std::size_t>(width) * height * 4)
    return;
  // Stored even when the pixels are absent; RealiseNow then writes it once they are made.
  _patches.push_back({x, y, width, height, std::move(rgba)});
  if (_resident) Blit(_patches.back());
  ++_version;
}

void Texture::SetPixel(int x, int y, Color c) {
  Realise();
  if (!_filling) _source = nullptr;
  if (_format != Format::RGBA8 || x < 0 || y < 0 || x >= _width || y >= _height) return;
  std::uint8_t* p = &_pixels[(static_cast<std::size_t>(y) * _width + x) * 4];
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
}

Color Texture::GetPixel(int x, int y) const {
  Realise();
  if (x < 0 || y < 0 || x >= _width || y >= _height) return Color::Clear();
  if (_format == Format::Alpha8) return {1, 1, 1, _pixels[static_cast<std::size_t>(y) * _width + x] / 255.0f};
  const std::uint8_t* p = &_pixels[(static_cast<std::size_t>(y) * _width + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::Resize(int width, int height) {
  // The old source and patches belong to the former size, so both go before the new cleared buffer
  // is made.
  _source = nullptr;
  _resident = true;
  _patches.clear();
  _width = std::max(width, 0);
  _height = std::max(height, 0);
  _pixels.assign(static_cast<std::size_t>(_width) * _height * BytesPerPixel(), 0);
  MarkChanged();
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture> texture, std::string name) {
  auto s = std::make_shared<Sprite>();
  if (!texture) texture = Texture::Placeholder();
  s->width = static_cast<float>(texture->Width());
  s->height = static_cast<float>(texture->Height());
  // The texture's name must be read before the pointer is moved away on the next line.
  s->name = name.empty() ? texture->Name() : std::move(name);
  s->texture = std::move(texture);
  return s;
}

}  // namespace engine
