/*
 * Rasterises glyphs with stb_truetype when text first asks for them and keeps them in textures.
 * Loading reads a file, checks its tables, opens the face and caches the result by path, failures
 * included. A glyph is measured, drawn into a bitmap and copied to the shared UI atlas page or,
 * where that does not take it, to the font's own atlas, which grows and finally starts afresh. A
 * font whose face did not open follows the same calls with made-up metrics. The caches have no
 * locks, so calls must not overlap between threads.
 */
#include "engine/ui/font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>

#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/platform/asset_file.h"
#include "engine/platform/asset_path.h"
#include "engine/render/ui_atlas.h"
#include "engine/ui/font_check.h"

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wcast-qual"
#endif
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {
namespace {
constexpr int kInitialAtlas = 256;
constexpr int kMaxAtlas = 4096;

// Built on first use, so it is ready even for a call made during static initialisation. Sharing
// ownership lets a font in use outlive ClearCache.
std::map<std::string, std::shared_ptr<Font>>& Cache() {
  static std::map<std::string, std::shared_ptr<Font>> cache;
  return cache;
}

// Accepts relative names whose parts are neither empty nor dots, so joining one to the root cannot
// climb out of it: "fonts/DejaVuSans" passes, "/x", "../x" and "a//b" do not.
bool SafeAssetName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return false;
  std::size_t start = 0;
  // Running up to and including the size catches a trailing slash: "fonts/" leaves start at 6, the
  // part there is empty, and the name is refused.
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return true;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
  // The length test has to come first, since the unsigned subtraction would wrap for a string
  // shorter than the suffix.
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

// The stb info points into data and does not copy it, so the two live together and the bytes must
// not change once the face is open. The vertical metrics are in unscaled font units.
struct Font::Face {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, lineGap = 0;
};

Font::Font(std::string name, std::vector<unsigned char> data) : _name(std::move(name)) {
  // Made before any check, so that a font that fails to open still has an atlas to hand out.
  _atlas = std::make_shared<Texture>(kInitialAtlas, kInitialAtlas, Texture::Format::Alpha8);
  _atlas->SetName("Font atlas " + _name);
  if (data.empty()) {
    _fault = "empty or missing";
    return;
  }
  // The rasteriser reads whatever the file's tables point at.
  if (!CheckTrueType(data.data(), data.size(), _fault)) return;
  auto face = std::make_unique<Face>();
  // The bytes move to their final home before stb takes pointers into them.
  face->data = std::move(data);
  int offset = stbtt_GetFontOffsetForIndex(face->data.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&face->info, face->data.data(), offset)) {
    _fault = "not a font";
    return;
  }
  stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &face->lineGap);
  // The pixel scale is the height divided by this difference, so zero would divide by zero and a
  // negative value would turn glyphs over.
  if (face->ascent - face->descent <= 0) {
    _fault = "no line height";
    return;
  }
  _face = std::move(face);
  _valid = true;
}

// Defined here because destroying the unique_ptr needs the complete Face, which the header only
// declares.
Font::~Font() = default;

// Returns a reference to a pointer that may be replaced as glyphs are added; copy it to keep the
// texture across GetGlyph calls.
const std::shared_ptr<Texture>& Font::Atlas() const {
  if (_valid && !_sheetFull)
    if (UiAtlas* ui = UiAtlas::Current(); ui && ui->HoldsGlyphsOf(_name))
      if (const auto& page = ui->GlyphPage()) return page;
  return _atlas;
}

std::shared_ptr<Font> Font::Load(const std::string& path) {
  auto& cache = Cache();
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  std::vector<unsigned char> data;
  // A failed read leaves data empty, which the constructor turns into the fault "empty or
  // missing".
  if (std::string bytes, error; AssetFile::Read(path, bytes, error)) data.assign(bytes.begin(), bytes.end());
  auto font = std::make_shared<Font>(path, std::move(data));
  if (!font->IsValid()) {
    // Once per path: the failed font stays cached, so the next text that
    // asks for it gets the placeholder without another error.
    Debug::LogError("Font: cannot load '" + path + "' (" + font->Fault() + "); drawing placeholder boxes");
  } else if (EndsWith(path, ".ttf") && !EndsWith(path, "-Bold.ttf")) {
    // "X.ttf" leads to "X-Bold.ttf". Names that already end so are excluded above, which ends the
    // recursion after one step.
    std::string boldPath = path.substr(0, path.size() - 4) + "-Bold.ttf";
    if (AssetFile::Exists(boldPath)) {
      auto bold = Load(boldPath);
      if (bold->IsValid()) font->_bold = bold;
    }
  }
  cache[path] = font;
  return font;
}

std::shared_ptr<Font> Font::LoadAsset(const std::string& name) {
  if (!SafeAssetName(name)) {
    auto& cache = Cache();
    // The prefix files refused names separately from paths, and caching them keeps the error to
    // one per name.
    std::string key = "invalid:" + name;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    Debug::LogError("Font: invalid font name '" + name + "'; drawing placeholder boxes");
    auto font = std::make_shared<Font>(name, std::vector<unsigned char>{});
    cache[key] = font;
    return font;
  }
  std::string file = AssetPath::Join(Resources::Root(), name);
  // With or without the ending, a name gives the same path and so shares one cached font.
  if (!EndsWith(file, ".ttf")) file += ".ttf";
  return Load(file);
}

std::shared_ptr<Font> Font::Default() { return LoadAsset("fonts/DejaVuSans"); }

void Font::ClearCache() { Cache().clear(); }

Font::Metrics Font::GetMetrics(int pixelSize) const {
  float px = static_cast<float>(std::max(1, pixelSize));
  // Ascent and descent add up to the pixel size: at 20 pixels, 16 above and 4 below the baseline.
  if (!_valid) return {px * 0.8f, -px * 0.2f, 0};
  float scale = stbtt_ScaleForPixelHeight(&_face->info, px);
  return {_face->ascent * scale, _face->descent * scale, _face->lineGap * scale};
}

float Font::Kerning(std::uint32_t left, std::uint32_t right, int pixelSize) const {
  if (!_valid) return 0;
  float scale = stbtt_ScaleForPixelHeight(&_face->info, static_cast<float>(std::max(1, pixelSize)));
  return stbtt_GetCodepointKernAdvance(&_face->info, static_cast<int>(left), static_cast<int>(right)) * scale;
}

// The reference stays good while the map grows, but a later call that restarts the atlas erases
// entries, so do not hold it across calls.
const Font::Glyph& Font::GetGlyph(std::uint32_t codepoint, int pixelSize) {
  pixelSize = std::max(1, pixelSize);
  // Size in the high half, codepoint in the low: size 2 with 'A' (65) gives 8589934657. The cast
  // comes first because shifting a 32-bit int by 32 is undefined.
  std::uint64_t key = (static_cast<std::uint64_t>(pixelSize) << 32) | codepoint;
  if (auto it = _glyphs.find(key); it != _glyphs.end()) return it->second;
  Glyph g;
  float px = static_cast<float>(pixelSize);
  if (!_valid) {
    // Placeholder: a box in the cap height, no bitmap.
    g.advance = px * 0.6f;
    // At 20 pixels the box spans 1..11 across and 0..14 up, with an advance of 12. A space keeps
    // just its advance.
    if (codepoint != ' ') g = Glyph{px * 0.6f, px * 0.05f, 0, px * 0.55f, px * 0.7f, 0, 0, 0, 0, nullptr};
    return _glyphs.emplace(key, g).first->second;
  }
  float scale = stbtt_ScaleForPixelHeight(&_face->info, px);
  int advance = 0, lsb = 0;
  stbtt_GetCodepointHMetrics(&_face->info, static_cast<int>(codepoint), &advance, &lsb);
  g.advance = advance * scale;
  int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
  stbtt_GetCodepointBitmapBox(&_face->info, static_cast<int>(codepoint), scale, scale, &ix0, &iy0, &ix1, &iy1);
  int w = ix1 - ix0, h = iy1 - iy0;
  // stb's box is y down from the baseline.
  auto place = [&](int ax, int ay) {
    g.atlasX = ax;
    g.atlasY = ay;
    g.width = w;
    g.height = h;
    g.x0 = static_cast<float>(ix0);
    g.x1 = static_cast<float>(ix1);
    // Negating swaps top and bottom: a box from iy0 = -14 to iy1 = 3 becomes y1 = 14 and y0 = -3.
    g.y0 = static_cast<float>(-iy1);
    g.y1 = static_cast<float>(-iy0);
  };
  std::vector<unsigned char> bitmap;
  if (w > 0 && h > 0) {
    bitmap.resize(static_cast<std::size_t>(w) * h);
    stbtt_MakeCodepointBitmap(&_face->info, bitmap.data(), w, h, w, scale, scale, static_cast<int>(codepoint));
    int ax = 0, ay = 0;
    if (!_sheetFull) {
      if (UiAtlas* ui = UiAtlas::Current(); ui && ui->HoldsGlyphsOf(_name)) {
        if (ui->AddGlyph(w, h, bitmap.data(), g.sheet, ax, ay)) {
          place(ax, ay);
          return _glyphs.emplace(key, g).first->second;
        }
        // One refusal ends the use of the page for this font, even for smaller glyphs. Those
        // already there keep their sheet.
        _sheetFull = true;
      }
    }
  }
  if (w > 0 && h > 0) {
    int ax = 0, ay = 0;
    while (!Pack(w, h, ax, ay)) {
      if (_atlas->Height() < kMaxAtlas || _atlas->Width() < kMaxAtlas) {
        Grow();
        continue;
      }
      if (_shelfX == 1 && _shelfY == 1) {
        w = h = 0;  // larger than an empty atlas: drawn without a bitmap
        break;
      }
      // Full: start again on a fresh atlas. Quads made before keep the old
      // texture, in which their glyphs still are.
      Debug::LogWarning("Font: the glyph atlas of '" + _name + "' is full; starting a new one");
      // Only glyphs in the font's own atlas are forgotten, to be drawn again on demand; those with
      // a sheet are still valid.
      for (auto it = _glyphs.begin(); it != _glyphs.end();) it = it->second.sheet ? std::next(it) : _glyphs.erase(it);
      _atlas = std::make_shared<Texture>(kMaxAtlas, kMaxAtlas, Texture::Format::Alpha8);
      _atlas->SetName("Font atlas " + _name);
      _shelfX = _shelfY = 1;
      _shelfHeight = 0;
    }
    if (w > 0) {
      // Fetched after packing, since growing or restarting replaces the texture.
      auto& pixels = _atlas->Pixels();
      const int aw = _atlas->Width();
      // The bitmap's rows run top down; the atlas's run bottom up.
      for (int row = 0; row < h; ++row)
        std::memcpy(&pixels[static_cast<std::size_t>(ay + h - 1 - row) * aw + ax],
                    &bitmap[static_cast<std::size_t>(row) * w], static_cast<std::size_t>(w));
      _atlas->MarkChanged();
      place(ax, ay);
    }
  }
  return _glyphs.emplace(key, g).first->second;
}

// Fills shelves from left to right, one pixel apart so that filtering does not pick up a
// neighbour. In a new atlas a 10 by 12 glyph lands at (1,1) and the next one starts at x = 12.
bool Font::Pack(int w, int h, int& x, int& y) {
  const int pad = 1;
  if (_shelfX + w + pad > _atlas->Width()) {
    _shelfY += _shelfHeight + pad;
    _shelfX = pad;
    _shelfHeight = 0;
  }
  if (w + 2 * pad > _atlas->Width() || _shelfY + h + pad > _atlas->Height()) return false;
  x = _shelfX;
  y = _shelfY;
  _shelfX += w + pad;
  // The tallest glyph so far decides where the next shelf begins.
  _shelfHeight = std::max(_shelfHeight, h);
  return true;
}

void Font::Grow() {
  // A new, larger texture with the old glyphs where they were; quads already
  // made this frame keep drawing from the old one.
  int oldW = _atlas->Width(), oldH = _atlas->Height();
  int newW = oldW, newH = oldH;
  // Width doubles first, then height catches up: 256x256, 512x256, 512x512, up to the maximum on
  // both sides.
  if (newW < kMaxAtlas && newW <= newH) newW *= 2;
  else newH *= 2;
  auto bigger = std::make_shared<Texture>(newW, newH, Texture::Format::Alpha8);
  bigger->SetName(_atlas->Name());
  const auto& src = _atlas->Pixels();
  auto& dst = bigger->Pixels();
  // Copied row by row because the row length may change; each glyph keeps its pixel position, so
  // stored atlas coordinates still hold.
  for (int row = 0; row < oldH; ++row)
    std::memcpy(&dst[static_cast<std::size_t>(row) * newW], &src[static_cast<std::size_t>(row) * oldW],
                static_cast<std::size_t>(oldW));
  // Comes last, as src refers to the old texture's pixels until the copy is done.
  _atlas = std::move(bigger);
  // A wider atlas leaves room at the end of the current shelf.
}

}  // namespace engine
