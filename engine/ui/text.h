#pragma once
// Text: a label laid out in its rectangle from a TrueType font: a font size
// in canvas units, alignment (upper / middle / lower x left / center /
// right), wrapping at the rectangle's width (between words; a word longer
// than the line is broken), explicit line breaks ("\n"), line spacing, and
// the rich-text markup of rich_text.h. Glyphs are rasterised at the pixel
// size they are drawn at, in the screen's real (drawable) pixels, texel for
// pixel; on a pixel-perfect canvas each bitmap also goes on whole pixels, so
// small text stays sharp instead of being resampled between pixels.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {

template <class T>
class TypeInfo;

enum class TextAnchor {
  UpperLeft = 0, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };
enum class FontStyle { Normal = 0, Bold = 1 };

class Text : public Graphic {
 public:
  static void Reflect(TypeInfo<Text>& t);

  Text();

  const std::string& GetText() const { return _text; }
  void SetText(std::string text) { _text = std::move(text); }
  // The default face when none was set.
  std::shared_ptr<Font> GetFont() const;
  void SetFont(std::shared_ptr<Font> font) { _font = std::move(font); }
  int FontSize() const { return _fontSize; }
  void SetFontSize(int size) { _fontSize = size < 1 ? 1 : size; }
  FontStyle GetFontStyle() const { return _fontStyle; }
  void SetFontStyle(FontStyle style) { _fontStyle = style; }
  TextAnchor Alignment() const { return _alignment; }
  void SetAlignment(TextAnchor a) { _alignment = a; }
  bool SupportRichText() const { return _richText; }
  void SetSupportRichText(bool on) { _richText = on; }
  HorizontalWrapMode HorizontalOverflow() const { return _horizontalOverflow; }
  void SetHorizontalOverflow(HorizontalWrapMode m) { _horizontalOverflow = m; }
  // Overflow by default: lines below the rectangle are still drawn.
  VerticalWrapMode VerticalOverflow() const { return _verticalOverflow; }
  void SetVerticalOverflow(VerticalWrapMode m) { _verticalOverflow = m; }
  float LineSpacing() const { return _lineSpacing; }
  void SetLineSpacing(float s) { _lineSpacing = s; }

  // In canvas units: the widest line without wrapping, and the height of the
  // text wrapped at the present width.
  float PreferredWidth();
  float PreferredHeight();
  // Lines of the last layout (after wrapping and truncation).
  int LineCount() const { return _lineCount; }
  // The smallest font size of the glyphs drawn (rich-text sizes included,
  // lines cut by truncation left out), in canvas units; 0 without glyphs.
  float SmallestFontSize();

  void Populate(std::vector<UiQuad>& out) override;

 private:
  struct LocalQuad {
    float x0, y0, x1, y1;  // local units
    Vector2 uv0, uv1;
    // Set on a glyph bitmap drawn texel for pixel (in screen pixels): the
    // quad's size then stays whole pixels when its corner is snapped.
    float pixelWidth = 0, pixelHeight = 0;
    std::optional<Color> rich;
    std::shared_ptr<Texture> texture;
  };
  struct Laid {
    std::vector<LocalQuad> quads;
    float width = 0, height = 0;
    int lines = 0;
    float smallest = 0;
  };
  struct Key {
    std::string text;
    const Font* font = nullptr;
    int fontSize = 0;
    FontStyle style = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool rich = true;
    HorizontalWrapMode h = HorizontalWrapMode::Wrap;
    VerticalWrapMode v = VerticalWrapMode::Overflow;
    float lineSpacing = 1;
    Rect rect;
    float ppu = 1;
    bool operator==(const Key&) const = default;
  };
  Laid Layout(const Rect& rect, float ppu, bool wrap, bool truncate);
  float PixelsPerUnit() const;

  std::string _text;
  std::shared_ptr<Font> _font;
  int _fontSize = 14;
  FontStyle _fontStyle = FontStyle::Normal;
  TextAnchor _alignment = TextAnchor::UpperLeft;
  bool _richText = true;
  HorizontalWrapMode _horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode _verticalOverflow = VerticalWrapMode::Overflow;
  float _lineSpacing = 1;

  std::optional<Key> _cachedKey;
  Laid _cached;
  int _lineCount = 0;
};

}  // namespace engine
