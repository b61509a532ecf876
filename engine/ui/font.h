#pragma once
// Font: a TrueType face rasterised on demand into a glyph atlas (an Alpha8
// texture that grows as glyphs are added). Glyphs are kept per pixel size, so
// text drawn at 3x stays sharp.
//
// A font that cannot be read (missing file, not a font) logs one error naming
// it and stays usable: it lays text out with fixed metrics and draws a solid
// box per character, so a screen shows where its text should be.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/texture.h"

namespace engine {

class Font {
 public:
  struct Metrics {
    float ascent = 0;   // above the baseline, pixels
    float descent = 0;  // below the baseline, negative
    float lineGap = 0;
    float LineHeight() const { return ascent - descent + lineGap; }
  };
  struct Glyph {
    float advance = 0;
    // The bitmap's box relative to the pen on the baseline, pixels, y up.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int atlasX = 0, atlasY = 0, width = 0, height = 0;  // in the atlas, rows from the bottom
    // The UI atlas's page the bitmap went to; null: the font's own atlas.
    std::shared_ptr<Texture> sheet;
    bool HasBitmap() const { return width > 0 && height > 0; }
    // The texture holding the bitmap.
    const std::shared_ptr<Texture>& TextureIn(const Font& font) const { return sheet ? sheet : font._atlas; }
  };

  // A font file, cached by path. Never null.
  static std::shared_ptr<Font> Load(const std::string& path);
  // A font by asset name under the assets root ("fonts/DejaVuSans"; the
  // ".ttf" may be left out). Names that leave the root are refused.
  static std::shared_ptr<Font> LoadAsset(const std::string& name);
  // The UI's default face (fonts/DejaVuSans, with its bold face).
  static std::shared_ptr<Font> Default();
  static void ClearCache();

  bool IsValid() const { return _valid; }
  // Why it is not valid ("" when it is).
  const std::string& Fault() const { return _fault; }
  const std::string& Name() const { return _name; }
  // The face for <b>; when there is none, bold is drawn by doubling the
  // strokes. A file "X.ttf" gets "X-Bold.ttf" beside it if there is one.
  const std::shared_ptr<Font>& BoldFace() const { return _bold; }
  void SetBoldFace(std::shared_ptr<Font> bold) { _bold = std::move(bold); }

  Metrics GetMetrics(int pixelSize) const;
  const Glyph& GetGlyph(std::uint32_t codepoint, int pixelSize);
  float Kerning(std::uint32_t left, std::uint32_t right, int pixelSize) const;
  // The atlas new glyphs go to, as it is now. It is replaced by a larger one
  // when it fills up; quads made earlier keep the texture they were made
  // with. For the face the UI atlas keeps glyphs of (the one the screens are
  // set in), that is the atlas's page, so that text batches with the
  // sprites around it, until its glyph area is full.
  const std::shared_ptr<Texture>& Atlas() const;

  Font(std::string name, std::vector<unsigned char> data);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

 private:
  struct Face;
  bool Pack(int w, int h, int& x, int& y);
  void Grow();

  std::string _name;
  bool _valid = false;
  std::string _fault;
  std::unique_ptr<Face> _face;
  std::shared_ptr<Font> _bold;
  std::unordered_map<std::uint64_t, Glyph> _glyphs;
  std::shared_ptr<Texture> _atlas;
  int _shelfX = 1, _shelfY = 1, _shelfHeight = 0;
  bool _sheetFull = false;
};

}  // namespace engine
