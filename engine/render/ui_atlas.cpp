#include "engine/render/ui_atlas.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <future>
#include <string>
#include <map>
#include <system_error>
#include <unordered_map>

#include "engine/assets/image_limits.h"
#include "engine/assets/resources.h"
#include "engine/assets/type_info.h"
#include "engine/core/debug.h"
#include "engine/platform/asset_file.h"

namespace engine {

namespace {

struct Rect4 {
  int x = 0, y = 0, width = 0, height = 0;
};

bool ReadRect(const Json& j, Rect4& out) {
  if (!j.is_array() || j.size() != 4) return false;
  for (const auto& v : j)
    if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 1 << 15) return false;
  out = {j[0].get<int>(), j[1].get<int>(), j[2].get<int>(), j[3].get<int>()};
  return true;
}

bool Inside(const Rect4& r, int w, int h) { return r.x + r.width <= w && r.y + r.height <= h; }

// A page's picture decoded on a worker before anything asked for it; null
// when it could not be (the page then decodes as usual, and says why).
using DecodedPicture = std::unique_ptr<stbi_uc, void (*)(void*)>;
struct Ahead {
  std::future<DecodedPicture> picture;
};

struct Page {
  std::string path;  // resource path, "UiAtlas/Game"
  std::shared_ptr<Texture> texture;
  std::shared_ptr<Ahead> ahead = std::make_shared<Ahead>();
  int width = 0, height = 0;
  Rect4 white;
  Rect4 glyphs;  // empty: none
};

// Every page of every atlas loaded, by texture: what the backend and the
// images ask about by the texture they hold.
std::unordered_map<const Texture*, Page*>& Pages() {
  static std::unordered_map<const Texture*, Page*> pages;
  return pages;
}

// The picture in `bytes` at `width` x `height`, rows bottom to top; null when
// it is no picture or of another size. Touches nothing shared (stb alone),
// so a worker may run it.
DecodedPicture DecodeBytes(const std::string& bytes, int width, int height) {
  DecodedPicture none(nullptr, stbi_image_free);
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return none;
  const auto* encoded = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(encoded, length, &w, &h, &channels) || w != width || h != height) return none;
  // Our rows run bottom to top, as the GL expects them (a per-thread switch).
  stbi_set_flip_vertically_on_load_thread(1);
  DecodedPicture data(stbi_load_from_memory(encoded, length, &w, &h, &channels, 4), stbi_image_free);
  stbi_set_flip_vertically_on_load_thread(0);
  return data;
}

// The page's file, read here: the platform's reader keeps per-thread state
// that a worker would leave behind.
bool ReadPage(const std::string& path, std::string& bytes) {
  auto file = Resources::FilePath(path, ".png");
  std::string error;
  return file && AssetFile::Read(*file, bytes, error);
}

// Fills a page's texture from its picture (the one decoded ahead, if it
// was); a missing or wrong one leaves it clear, with one error naming it.
void Decode(const std::string& path, Ahead& ahead, Texture& texture) {
  DecodedPicture data(nullptr, stbi_image_free);
  if (ahead.picture.valid()) data = ahead.picture.get();
  if (std::string bytes; !data && ReadPage(path, bytes)) data = DecodeBytes(bytes, texture.Width(), texture.Height());
  if (!data) {
    Debug::LogError("UI atlas page \"" + path + "\" missing, unreadable or not " + std::to_string(texture.Width()) +
                    " x " + std::to_string(texture.Height()) + "; its sprites are not drawn");
    return;
  }
  std::memcpy(texture.Pixels().data(), data.get(), texture.Pixels().size());
}

}  // namespace

struct UiAtlas::Data {
  std::map<std::string, std::unique_ptr<Page>> pages;
  struct Entry {
    Page* page;
    Rect4 rect;
  };
  std::unordered_map<std::string, Entry> sprites;
  Page* glyphPage = nullptr;
  std::string glyphFontFile;
  std::shared_ptr<Texture> noPage;
  int shelfX = 0, shelfY = 0, shelfHeight = 0;  // in the glyph area, from its bottom left
};

UiAtlas::UiAtlas() : _data(std::make_unique<Data>()) {}

UiAtlas::~UiAtlas() {
  for (auto& [path, page] : _data->pages) Pages().erase(page->texture.get());
}

namespace {

std::map<std::string, std::unique_ptr<UiAtlas>>& Atlases() {
  // The page index is made first, so that it is destroyed after the atlases
  // that take their pages out of it as they go.
  Pages();
  static std::map<std::string, std::unique_ptr<UiAtlas>> atlases;
  return atlases;
}

}  // namespace

UiAtlas* UiAtlas::Current() {
  const std::string root = Resources::Root();
  auto& atlases = Atlases();
  if (auto it = atlases.find(root); it != atlases.end()) return it->second.get();
  std::unique_ptr<UiAtlas> atlas;
  auto file = Resources::FilePath("UiAtlas/UiAtlas");
  if (file && AssetFile::Exists(*file)) {
    // A root without an atlas is no fault: its sprites load one by one.
    std::optional<Json> json = Resources::ReadJson("UiAtlas/UiAtlas");
    if (json && json->is_object() && (*json)["pages"].is_object() && (*json)["sprites"].is_object()) {
      atlas = std::make_unique<UiAtlas>();
      Data& d = *atlas->_data;
      bool ok = true;
      for (auto& [path, info] : (*json)["pages"].items()) {
        auto page = std::make_unique<Page>();
        page->path = path;
        const Json& size = info["size"];
        if (!size.is_array() || size.size() != 2 || !size[0].is_number_integer() || !size[1].is_number_integer() ||
            !ImageSizeAllowed(size[0].get<int>(), size[1].get<int>()) || !ReadRect(info["white"], page->white)) {
          ok = false;
          break;
        }
        page->width = size[0].get<int>();
        page->height = size[1].get<int>();
        if (info.contains("glyphs") && !ReadRect(info["glyphs"], page->glyphs)) ok = false;
        if (!Inside(page->white, page->width, page->height) || !Inside(page->glyphs, page->width, page->height))
          ok = false;
        // Decoded the first time something draws from it.
        page->texture = Texture::Deferred(page->width, page->height, Texture::Format::RGBA8,
                                          [path = path, ahead = page->ahead](Texture& t) { Decode(path, *ahead, t); });
        page->texture->SetName(path);
        d.pages[path] = std::move(page);
      }
      for (auto& [path, info] : (*json)["sprites"].items()) {
        Data::Entry e{};
        auto page = info["page"].is_string() ? d.pages.find(info["page"].get<std::string>()) : d.pages.end();
        if (page == d.pages.end() || !ReadRect(info["rect"], e.rect) ||
            !Inside(e.rect, page->second->width, page->second->height)) {
          ok = false;
          break;
        }
        e.page = page->second.get();
        d.sprites[path] = e;
      }
      if (json->contains("glyphPage") && (*json)["glyphPage"].is_string())
        if (auto it = d.pages.find((*json)["glyphPage"].get<std::string>()); it != d.pages.end())
          d.glyphPage = it->second.get();
      if (json->contains("glyphFont") && (*json)["glyphFont"].is_string())
        d.glyphFontFile = root + "/" + (*json)["glyphFont"].get<std::string>() + ".ttf";
      if (ok) {
        for (auto& [path, page] : d.pages) Pages()[page->texture.get()] = page.get();
      } else {
        Debug::LogError("UI atlas \"" + *file + "\" is malformed; the sprites load one by one");
        atlas.reset();
      }
    }
  }
  UiAtlas* result = atlas.get();
  atlases[root] = std::move(atlas);
  return result;
}

void UiAtlas::ClearCache() { Atlases().clear(); }

void UiAtlas::DecodeGlyphPageAhead() {
#ifndef __EMSCRIPTEN__  // the browser build has no threads: the page decodes when first drawn
  UiAtlas* atlas = Current();
  if (!atlas || !atlas->_data->glyphPage) return;
  Page& page = *atlas->_data->glyphPage;
  if (page.texture->Realised() || page.ahead->picture.valid()) return;
  std::string bytes;
  if (!ReadPage(page.path, bytes)) return;
  try {
    page.ahead->picture = std::async(std::launch::async, DecodeBytes, std::move(bytes), page.width, page.height);
  } catch (const std::system_error&) {
    // No thread to be had: the page decodes when first drawn, as it would.
  }
#endif
}

std::shared_ptr<Sprite> UiAtlas::FindSprite(const std::string& path) const {
  auto it = _data->sprites.find(path);
  if (it == _data->sprites.end()) return nullptr;
  auto s = std::make_shared<Sprite>();
  s->texture = it->second.page->texture;
  s->x = static_cast<float>(it->second.rect.x);
  s->y = static_cast<float>(it->second.rect.y);
  s->width = static_cast<float>(it->second.rect.width);
  s->height = static_cast<float>(it->second.rect.height);
  s->name = path;
  return s;
}

std::shared_ptr<Texture> UiAtlas::FindPage(const std::string& path) const {
  auto it = _data->pages.find(path);
  return it == _data->pages.end() ? nullptr : it->second->texture;
}

bool UiAtlas::WhiteUv(const Texture* texture, Vector2& uv) {
  auto it = Pages().find(texture);
  if (it == Pages().end()) return false;
  const Page& p = *it->second;
  uv = {(static_cast<float>(p.white.x) + p.white.width * 0.5f) / static_cast<float>(p.width),
        (static_cast<float>(p.white.y) + p.white.height * 0.5f) / static_cast<float>(p.height)};
  return true;
}

bool UiAtlas::HoldsGlyphsOf(const std::string& fontFile) const {
  return _data->glyphPage && !_data->glyphFontFile.empty() && fontFile == _data->glyphFontFile;
}

const std::shared_ptr<Texture>& UiAtlas::GlyphPage() const {
  return _data->glyphPage ? _data->glyphPage->texture : _data->noPage;
}

bool UiAtlas::AddGlyph(int width, int height, const std::uint8_t* coverage, std::shared_ptr<Texture>& page, int& x,
                       int& y) {
  Data& d = *_data;
  if (!d.glyphPage || width <= 0 || height <= 0) return false;
  Page& p = *d.glyphPage;
  const Rect4& area = p.glyphs;
  if (area.width == 0) return false;
  // Shelves with a texel of clear space around each glyph, as the fonts' own
  // atlases keep, so filtering never reads a neighbour.
  const int pad = 1;
  if (d.shelfX + width + 2 * pad > area.width) {
    d.shelfY += d.shelfHeight + pad;
    d.shelfX = 0;
    d.shelfHeight = 0;
  }
  if (width + 2 * pad > area.width || d.shelfY + height + 2 * pad > area.height) return false;
  x = area.x + d.shelfX + pad;
  y = area.y + d.shelfY + pad;
  d.shelfX += width + pad;
  d.shelfHeight = std::max(d.shelfHeight, height + pad);
  // A patch of the page rather than its pixels: the page stays one the
  // backend can let go of and decode again, with the glyphs put back.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  for (int row = 0; row < height; ++row) {
    std::uint8_t* to = &rgba[static_cast<std::size_t>(height - 1 - row) * width * 4];
    const std::uint8_t* from = coverage + static_cast<std::size_t>(row) * width;
    for (int col = 0; col < width; ++col) {
      to[col * 4 + 0] = to[col * 4 + 1] = to[col * 4 + 2] = 255;
      to[col * 4 + 3] = from[col];
    }
  }
  p.texture->Patch(x, y, width, height, std::move(rgba));
  page = p.texture;
  return true;
}

}  // namespace engine
