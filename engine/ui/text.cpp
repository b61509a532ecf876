/*
 * Lays a label's string out into glyph quads and emits them in world space. Layout parses the
 * markup, places characters along lines, wraps, measures, truncates and aligns them, and returns
 * quads in local units. Populate keeps that result under a key of the inputs and lays out again
 * when the key differs, so moving or recolouring a label reuses the cached quads. The preferred
 * sizes and SmallestFontSize run Layout directly and leave the cache alone. Glyphs are rasterised
 * at whole pixel sizes, and Item::k converts their metrics back to local units.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/canvas.h"
#include "engine/ui/rich_text.h"

namespace engine {
namespace {
constexpr int kMaxRasterSize = 256;

struct Item {
  std::uint32_t cp = 0;
  Font* face = nullptr;
  int pixelSize = 1;
  float k = 1;  // local units per raster pixel
  float x = 0;  // pen position on the line, local units
  float advance = 0;
  float size = 0;  // font size, local units
  bool fakeBold = false;
  std::optional<Color> color;
};

struct Line {
  std::vector<Item> items;
  float width = 0;  // without trailing spaces
  float ascent = 0, descent = 0, height = 0;
};

bool IsSpace(std::uint32_t cp) { return cp == ' ' || cp == '\t'; }

// Trailing spaces do not widen the line, while inner ones count through the position of the next
// visible character. An empty line takes the base font's metrics, so a blank line keeps its
// height. Descent is negative, hence the minimum.
void Measure(Line& line, Font& base, int basePixel, float baseK, float spacing) {
  line.width = 0;
  for (const Item& it : line.items)
    if (!IsSpace(it.cp)) line.width = std::max(line.width, it.x + it.advance);
  float ascent = 0, descent = 0, height = 0;
  if (line.items.empty()) {
    Font::Metrics m = base.GetMetrics(basePixel);
    ascent = m.ascent * baseK;
    descent = m.descent * baseK;
    height = m.LineHeight() * baseK;
  }
  for (const Item& it : line.items) {
    Font::Metrics m = it.face->GetMetrics(it.pixelSize);
    ascent = std::max(ascent, m.ascent * it.k);
    descent = std::min(descent, m.descent * it.k);
    height = std::max(height, m.LineHeight() * it.k);
  }
  line.ascent = ascent;
  line.descent = descent;
  line.height = height * spacing;
}
}  // namespace

Text::Text() = default;

std::shared_ptr<Font> Text::GetFont() const { return _font ? _font : Font::Default(); }

float Text::PixelsPerUnit() const {
  // The canvas's scale, not the element's own: a label that pops in with a
  // scale tween would otherwise lay out again and rasterise a new glyph size
  // every frame of the animation.
  if (Canvas* canvas = GetCanvas()) return canvas->ScaleFactor();
  const Matrix4x4& m = GetTransform()->LocalToWorldMatrix();
  return std::sqrt(m.m[4] * m.m[4] + m.m[5] * m.m[5] + m.m[6] * m.m[6]);
}

Text::Laid Text::Layout(const Rect& rect, float ppu, bool wrap, bool truncate) {
  Laid laid;
  std::shared_ptr<Font> font = GetFont();
  // Leaves before the scale is used as a divisor or rounded to an integer; the result has no quads
  // and zero sizes.
  if (ppu <= 0 || !std::isfinite(ppu)) return laid;
  // Size 15 at 1.5 pixels per unit is 22.5, rounded to 23, and k becomes 15 / 23. The lower bound
  // of 1 keeps that division defined for tiny text.
  auto pixelFor = [&](float size) {
    return std::clamp(static_cast<int>(std::lround(size * ppu)), 1, kMaxRasterSize);
  };
  const int basePixel = pixelFor(static_cast<float>(_fontSize));
  const float baseK = static_cast<float>(_fontSize) / static_cast<float>(basePixel);

  std::vector<RichChar> chars = ParseRichText(_text, _richText);
  // Starts with one line, so a trailing newline leaves an empty last line that still counts
  // towards the height.
  std::vector<Line> lines(1);
  int lastBreak = -1;  // index of the last space on the current line
  // The small allowance keeps text exactly as wide as the box from wrapping through float
  // rounding.
  const float limit = rect.width + 1e-3f;
  for (const RichChar& rc : chars) {
    if (rc.codepoint == '\n') {
      lines.emplace_back();
      lastBreak = -1;
      continue;
    }
    if (rc.codepoint == '\r') continue;
    Item it;
    it.cp = rc.codepoint;
    bool bold = rc.bold || _fontStyle == FontStyle::Bold;
    Font* face = font.get();
    if (bold && font->BoldFace()) face = font->BoldFace().get();
    it.face = face;
    it.fakeBold = bold && !font->BoldFace() && font->IsValid();
    float size = rc.size.value_or(static_cast<float>(_fontSize));
    it.pixelSize = pixelFor(size);
    it.k = size / static_cast<float>(it.pixelSize);
    it.size = size;
    it.color = rc.color;
    std::uint32_t glyphCp = it.cp == '\t' ? ' ' : it.cp;
    it.advance = face->GetGlyph(glyphCp, it.pixelSize).advance * it.k;
    Line* line = &lines.back();
    if (!line->items.empty()) {
      const Item& prev = line->items.back();
      // Kerning applies between neighbours of the same face and raster size; across a style change
      // the pen just advances.
      if (prev.face == face && prev.pixelSize == it.pixelSize)
        it.x = prev.x + prev.advance + face->Kerning(prev.cp, glyphCp, it.pixelSize) * it.k;
      else
        it.x = prev.x + prev.advance;
    }
    // Spaces may hang past the limit without wrapping, and the first character of a line stays
    // however wide it is, so each wrap leaves something behind.
    if (wrap && !line->items.empty() && !IsSpace(it.cp) && it.x + it.advance > limit) {
      Line next;
      if (lastBreak >= 0) {
        // Between words: what follows the last space moves down.
        auto from = line->items.begin() + lastBreak + 1;
        next.items.assign(from, line->items.end());
        line->items.erase(from, line->items.end());
      }
      // Moves the carried characters back to the line's start. With advances of 10 and a limit of
      // 45, the d of "ab cd" would end at 50: c moves down from 30 to 0 and d from 40 to 10. With
      // nothing carried, the current character itself starts the line, which splits a word too
      // long for the box.
      float shift = next.items.empty() ? it.x : next.items.front().x;
      for (Item& moved : next.items) moved.x -= shift;
      it.x -= shift;
      lines.push_back(std::move(next));
      line = &lines.back();
      lastBreak = -1;
    }
    line->items.push_back(it);
    if (IsSpace(it.cp)) lastBreak = static_cast<int>(line->items.size()) - 1;
  }

  for (Line& line : lines) Measure(line, *font, basePixel, baseK, _lineSpacing);
  // Drops whole lines from the first that does not fit: a box 50 high keeps two lines of 20. None
  // are kept if the first is too tall.
  if (truncate) {
    float used = 0;
    std::size_t keep = 0;
    for (; keep < lines.size(); ++keep) {
      if (used + lines[keep].height > rect.height + 1e-3f) break;
      used += lines[keep].height;
    }
    lines.resize(keep);
  }
  float total = 0;
  for (const Line& line : lines) {
    total += line.height;
    laid.width = std::max(laid.width, line.width);
  }
  laid.height = total;
  laid.lines = static_cast<int>(lines.size());

  // Read as a grid of three columns: value 5 gives column 2 and row 1, right-aligned and
  // vertically centred.
  const int a = static_cast<int>(_alignment);
  const int column = a % 3, row = a / 3;
  float top = row == 0 ? rect.y + rect.height : row == 1 ? rect.y + rect.height * 0.5f + total * 0.5f : rect.y + total;
  for (const Line& line : lines) {
    // Splits the line's spare height evenly above and below. Ascent 16, descent -4 and height 24
    // leave 4 spare, so the baseline is 18 below the top.
    float baseline = top - line.ascent - (line.height - (line.ascent - line.descent)) * 0.5f;
    float left = column == 0 ? rect.x : column == 1 ? rect.x + (rect.width - line.width) * 0.5f
                                                      : rect.x + rect.width - line.width;
    for (const Item& it : line.items) {
      if (IsSpace(it.cp)) continue;
      // Zero means no visible character has been seen yet.
      laid.smallest = laid.smallest > 0 ? std::min(laid.smallest, it.size) : it.size;
      const Font::Glyph& g = it.face->GetGlyph(it.cp, it.pixelSize);
      float px = left + it.x;
      LocalQuad q{px + g.x0 * it.k, baseline + g.y0 * it.k, px + g.x1 * it.k, baseline + g.y1 * it.k,
                  {0, 0}, {1, 1}, 0, 0, it.color, nullptr};
      if (!it.face->IsValid()) {
        laid.quads.push_back(q);  // placeholder box, untextured
        continue;
      }
      if (!g.HasBitmap()) continue;
      const auto& atlas = g.TextureIn(*it.face);
      float aw = static_cast<float>(atlas->Width()), ah = static_cast<float>(atlas->Height());
      q.uv0 = {g.atlasX / aw, g.atlasY / ah};
      q.uv1 = {(g.atlasX + g.width) / aw, (g.atlasY + g.height) / ah};
      q.texture = atlas;
      // The raster size is the drawn size rounded to a whole pixel; the
      // bitmap keeps its texels one to a pixel rather than being stretched
      // by that rounding (the pen still advances by the exact size).
      q.pixelWidth = static_cast<float>(g.width);
      q.pixelHeight = static_cast<float>(g.height);
      q.x1 = q.x0 + q.pixelWidth / ppu;
      q.y1 = q.y0 + q.pixelHeight / ppu;
      laid.quads.push_back(q);
      if (it.fakeBold) {
        // Without a bold face, bold is the glyph again one pixel over.
        float dx = it.k;
        q.x0 += dx;
        q.x1 += dx;
        laid.quads.push_back(q);
      }
    }
    top -= line.height;
  }
  return laid;
}

float Text::PreferredWidth() {
  RectTransform* rt = GetRectTransform();
  Rect r = rt ? rt->GetRect() : Rect{};
  // Without wrapping, the width does not depend on the element's present rectangle.
  return Layout(r, PixelsPerUnit(), false, false).width;
}

// Measured after wrapping and truncation, so characters on dropped lines do not count.
float Text::SmallestFontSize() {
  RectTransform* rt = GetRectTransform();
  Rect r = rt ? rt->GetRect() : Rect{};
  return Layout(r, PixelsPerUnit(), _horizontalOverflow == HorizontalWrapMode::Wrap,
                _verticalOverflow == VerticalWrapMode::Truncate)
      .smallest;
}

float Text::PreferredHeight() {
  RectTransform* rt = GetRectTransform();
  Rect r = rt ? rt->GetRect() : Rect{};
  // Wraps at the element's current width, so set the width before asking. Truncation is off, and
  // the height covers all the lines.
  return Layout(r, PixelsPerUnit(), _horizontalOverflow == HorizontalWrapMode::Wrap, false).height;
}

void Text::Populate(std::vector<UiQuad>& out) {
  RectTransform* rt = GetRectTransform();
  if (!rt || _text.empty()) {
    _lineCount = 0;
    return;
  }
  // Holds what Layout reads, so a new property that affects layout must be added here or stale
  // quads will be drawn. Colour is left out because it is applied below.
  Key key{_text, GetFont().get(), _fontSize, _fontStyle, _alignment, _richText, _horizontalOverflow,
          _verticalOverflow, _lineSpacing, rt->GetRect(), PixelsPerUnit()};
  if (!_cachedKey || !(*_cachedKey == key)) {
    _cached = Layout(key.rect, key.ppu, _horizontalOverflow == HorizontalWrapMode::Wrap,
                     _verticalOverflow == VerticalWrapMode::Truncate);
    _cachedKey = std::move(key);
  }
  _lineCount = _cached.lines;
  const Matrix4x4& m = GetTransform()->LocalToWorldMatrix();
  // World space under a canvas is screen pixels. On a pixel-perfect canvas,
  // upright and at the scale the glyphs were rasterised for (not in a scale
  // tween, not turned), each bitmap goes on whole pixels.
  const float ppu = _cachedKey->ppu;
  // Scaled with the pixel density, so the test for an unscaled, unturned matrix is equally strict
  // on each canvas.
  const float tolerance = 1e-3f * ppu;
  Canvas* canvas = GetCanvas();
  const bool snap = canvas && canvas->PixelPerfect() && std::fabs(m.m[1]) < tolerance && std::fabs(m.m[4]) < tolerance &&
                    std::fabs(m.m[0] - ppu) < tolerance && std::fabs(m.m[5] - ppu) < tolerance;
  const Color base = GetColor();
  const Color tint = Tint();
  for (const LocalQuad& lq : _cached.quads) {
    UiQuad q;
    // Bottom-left, top-left, top-right, bottom-right; the uv corners below must keep the same
    // order.
    const Vector3 local[4] = {{lq.x0, lq.y0, 0}, {lq.x0, lq.y1, 0}, {lq.x1, lq.y1, 0}, {lq.x1, lq.y0, 0}};
    for (int i = 0; i < 4; ++i) {
      Vector3 w = m.MultiplyPoint3x4(local[i]);
      q.position[i] = {w.x, w.y};
    }
    // Rounds one corner and adds the bitmap's size, rather than rounding both, so the width cannot
    // change by a pixel: 10.4 with width 12 becomes 10 to 22. Placeholder boxes have no pixel
    // width and are left as they are.
    if (snap && lq.pixelWidth > 0) {
      const float x0 = std::round(q.position[0].x), y0 = std::round(q.position[0].y);
      const float x1 = x0 + lq.pixelWidth, y1 = y0 + lq.pixelHeight;
      q.position[0] = {x0, y0};
      q.position[1] = {x0, y1};
      q.position[2] = {x1, y1};
      q.position[3] = {x1, y0};
    }
    q.uv[0] = {lq.uv0.x, lq.uv0.y};
    q.uv[1] = {lq.uv0.x, lq.uv1.y};
    q.uv[2] = {lq.uv1.x, lq.uv1.y};
    q.uv[3] = {lq.uv1.x, lq.uv0.y};
    // A rich colour replaces the label's; the label's alpha still applies,
    // so fading a label fades its coloured words too.
    Color c = lq.rich ? Color(lq.rich->r, lq.rich->g, lq.rich->b, lq.rich->a * base.a) : base;
    q.color = c * tint;
    q.texture = lq.texture;
    out.push_back(std::move(q));
  }
}

}  // namespace engine
