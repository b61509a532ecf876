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
  _pixels.assign(static_cast<std::size_t>(_width) * _height * BytesPerPixel(), 0);
}

std::shared_ptr<Texture> Texture::Load(const std::string& path) {
  std::string bytes, error;
  if (!AssetFile::Read(path, bytes, error)) {
    Debug::LogError("Texture not found or unreadable: \"" + path + "\" (" + error + ")");
    return Placeholder();
  }
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    Debug::LogError("Texture \"" + path + "\" refused: larger than an image may be");
    return Placeholder();
  }
  const auto* encoded = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  if (stbi_info_from_memory(encoded, length, &w, &h, &channels) && !ImageSizeAllowed(w, h)) {
    Debug::LogError("Texture \"" + path + "\" refused: " + ImageTooLarge(w, h));
    return Placeholder();
  }
  // Our rows run bottom to top, as the GL expects them.
  stbi_set_flip_vertically_on_load_thread(1);
  stbi_uc* data = stbi_load_from_memory(encoded, length, &w, &h, &channels, 4);
  stbi_set_flip_vertically_on_load_thread(0);
  if (!data) {
    const char* why = stbi_failure_reason();
    Debug::LogError("Texture not found or unreadable: \"" + path + "\"" + (why ? std::string(" (") + why + ")" : ""));
    return Placeholder();
  }
  auto tex = std::make_shared<Texture>(w, h, Format::RGBA8);
  std::memcpy(tex->_pixels.data(), data, tex->_pixels.size());
  stbi_image_free(data);
  tex->SetName(path);
  return tex;
}

std::shared_ptr<Texture> Texture::Placeholder() {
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
  auto t = std::make_shared<Texture>(0, 0, format);
  t->_width = std::max(width, 0);
  t->_height = std::max(height, 0);
  t->_fill = std::move(fill);
  return t;
}

void Texture::RealiseNow() const {
  auto fill = std::move(_fill);
  _fill = nullptr;
  _pixels.assign(static_cast<std::size_t>(_width) * _height * BytesPerPixel(), 0);
  if (fill) fill(const_cast<Texture&>(*this));
}

void Texture::SetPixel(int x, int y, Color c) {
  Realise();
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
  _fill = nullptr;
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
  s->name = name.empty() ? texture->Name() : std::move(name);
  s->texture = std::move(texture);
  return s;
}

}  // namespace engine
