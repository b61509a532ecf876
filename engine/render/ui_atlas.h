#pragma once
// UiAtlas: the UI's sprites packed into a few pages by tools/make_ui_atlas.py
// (Resources/UiAtlas/UiAtlas.json and its page pictures), so that a screen
// draws from one texture in a few draw calls. Sprites of the atlas come from
// the sprite loader as rectangles of their page; everything else loads as
// before.
//
// A page is decoded the first time something reads its pixels (the backend
// uploading it for a draw, mostly: Texture::Deferred), not
// when a scene naming its sprites is built: the boot scene names every
// screen's pictures, and the first frame shows only the loading panel. The
// game's page also holds a white block, which untextured quads sample so
// that they batch with the sprites around them, and an area where the fonts
// rasterise their glyphs, so that text batches with them too.
//
// Process-wide, as the other asset caches are; one atlas per resource root.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace engine {

class UiAtlas {
 public:
  // The atlas under the current resource root, null when it has none.
  static UiAtlas* Current();
  // Forgets every loaded atlas (tests that switch roots or rewrite files).
  static void ClearCache();
  // Starts decoding the current atlas's glyph page on a worker, for a
  // renderer that is about to draw: every text and the loading screen's
  // coin are on it, so the first frame waits for it, and the decode runs
  // beside the boot scene's build instead of in that frame. Its pixels are
  // still the texture's only once something reads them.
  static void DecodeGlyphPageAhead();

  // A sprite of the atlas by its resource path ("Screens/Coin"), null when
  // the atlas does not hold it.
  std::shared_ptr<Sprite> FindSprite(const std::string& path) const;
  // A page by its resource path ("UiAtlas/Game"), null when there is none.
  std::shared_ptr<Texture> FindPage(const std::string& path) const;

  // The uv of an opaque white texel of `texture`'s page; false when it is no
  // page of an atlas.
  static bool WhiteUv(const Texture* texture, Vector2& uv);

  // Copies a glyph's coverage (`width` x `height`, rows top down) into the
  // glyph area as white with that alpha and says where it went (bottom-left
  // texel, rows from the bottom); false when the area is full or there is
  // none, and the font keeps the glyph in an atlas of its own.
  // Whether the glyph area is for the font in `fontFile` (the face the
  // screens are set in: one face, so that the two faces of a text still tell
  // apart by their textures).
  bool HoldsGlyphsOf(const std::string& fontFile) const;
  // The page with the glyph area, null when there is none.
  const std::shared_ptr<Texture>& GlyphPage() const;
  bool AddGlyph(int width, int height, const std::uint8_t* coverage, std::shared_ptr<Texture>& page, int& x, int& y);

  UiAtlas();
  ~UiAtlas();
  UiAtlas(const UiAtlas&) = delete;
  UiAtlas& operator=(const UiAtlas&) = delete;

 private:
  struct Data;
  std::unique_ptr<Data> _data;
};

}  // namespace engine
