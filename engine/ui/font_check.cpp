/*
 * Walks a TrueType font held in memory and stops at the first offset, count or glyph number it
 * rejects. CheckTrueType builds a Checker, whose Run finds the tables and then calls one check per
 * group of tables. The order matters: Header sets _glyphs and _longLoca, which the metrics,
 * outline and character map checks rely on, and Outlines fills _start before Depth reads it. A
 * failure's reason goes into the caller's string, and false travels up to end the chain in Run.
 */
#include "engine/ui/font_check.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace engine {
namespace {

// Composite glyphs are drawn by recursion; real fonts nest two or three deep.
constexpr int kMaxCompositeDepth = 8;

// A view of big-endian bytes it does not own. The reads and Sub check nothing, so a Has that
// covers the bytes must come first.
struct Span {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  // Compares without adding offset and length, whose sum could overflow; the first test keeps size
  // - offset from wrapping. With a size of 100, Has(96, 4) holds and Has(97, 4) does not.
  bool Has(std::size_t offset, std::size_t length) const { return offset <= size && length <= size - offset; }
  std::uint16_t U16(std::size_t o) const { return static_cast<std::uint16_t>((data[o] << 8) | data[o + 1]); }
  std::int16_t S16(std::size_t o) const { return static_cast<std::int16_t>(U16(o)); }
  std::uint32_t U32(std::size_t o) const {
    return (static_cast<std::uint32_t>(data[o]) << 24) | (static_cast<std::uint32_t>(data[o + 1]) << 16) |
           (static_cast<std::uint32_t>(data[o + 2]) << 8) | data[o + 3];
  }
  Span Sub(std::size_t offset, std::size_t length) const { return Span{data + offset, length}; }
};

// Puts the first character in the highest byte, as U32 does, so a tag from the file compares as
// one integer. The array of 5 is four letters and the terminating zero.
constexpr std::uint32_t Tag(const char (&t)[5]) {
  return (static_cast<std::uint32_t>(t[0]) << 24) | (static_cast<std::uint32_t>(t[1]) << 16) |
         (static_cast<std::uint32_t>(t[2]) << 8) | static_cast<std::uint32_t>(t[3]);
}

// Keeps a reference to the caller's string and a bare pointer to the font, so both must outlive
// it.
class Checker {
 public:
  Checker(const unsigned char* data, std::size_t size, std::string& why) : _file{data, size}, _why(why) {}

  bool Run() {
    if (_file.size < 12) return Fail("shorter than a font header");
    const std::uint32_t version = _file.U32(0);
    if (version == Tag("OTTO")) return Fail("PostScript outlines are not supported");
    if (version != 0x00010000u && version != Tag("true") && version != 0x31000000u)
      return Fail("not a TrueType font");
    const std::size_t tables = _file.U16(4);
    // Makes the record reads in the loop valid. Three tables need 12 + 3 * 16 = 60 bytes.
    if (!_file.Has(12, tables * 16)) return Fail("table directory runs past the end");
    for (std::size_t i = 0; i < tables; ++i) {
      const std::size_t rec = 12 + 16 * i;
      const std::uint32_t tag = _file.U32(rec);
      const std::size_t offset = _file.U32(rec + 8), length = _file.U32(rec + 12);
      // Applies to tables nobody asked for as well: one bad record rejects the font.
      if (!_file.Has(offset, length)) return Fail("table " + TagName(tag) + " runs past the end");
      // The rasteriser takes the first table of a name.
      for (auto& [want, span, found] : _tables)
        if (tag == want && !found) {
          // From here on offsets count from the table's start, and Has bounds them by the table
          // instead of the file.
          span = _file.Sub(offset, length);
          found = true;
        }
    }
    // Only kern and GPOS may be absent, so the checks use T on the other seven without asking
    // Present.
    for (const auto& t : _tables)
      if (!t.found && t.tag != Tag("kern") && t.tag != Tag("GPOS")) return Fail("no " + TagName(t.tag) + " table");
    return Header() && Metrics() && Outlines() && CharacterMap() && Kerning() && Positioning();
  }

 private:
  struct Table {
    std::uint32_t tag;
    Span span;
    bool found;
  };
  // Indexes into _tables, so the order must match its initialiser.
  enum { kCmap, kHead, kHhea, kHmtx, kMaxp, kLoca, kGlyf, kKern, kGpos };

  const Span& T(int which) const { return _tables[which].span; }
  bool Present(int which) const { return _tables[which].found; }

  bool Fail(std::string why) {
    _why = std::move(why);
    return false;
  }
  // Puts '?' for bytes outside printable ASCII, since the tag may come from a damaged directory.
  static std::string TagName(std::uint32_t tag) {
    std::string s = "'";
    for (int shift = 24; shift >= 0; shift -= 8) {
      char c = static_cast<char>((tag >> shift) & 0xff);
      s += (c >= 32 && c < 127) ? c : '?';
    }
    return s + "'";
  }

  bool Header() {
    const Span& head = T(kHead);
    if (head.size < 54) return Fail("head table too short");
    if (head.U16(18) == 0) return Fail("units per em of 0");
    _longLoca = head.U16(50);
    // 0 means 16-bit loca entries, 1 means 32-bit ones. Outlines takes any non-zero value as
    // 32-bit, so others must stop here.
    if (_longLoca > 1) return Fail("unknown glyph location format");
    const Span& maxp = T(kMaxp);
    if (maxp.size < 6) return Fail("maxp table too short");
    _glyphs = maxp.U16(4);
    if (_glyphs == 0) return Fail("no glyphs");
    return true;
  }

  bool Metrics() {
    const Span& hhea = T(kHhea);
    if (hhea.size < 36) return Fail("hhea table too short");
    const std::size_t longMetrics = hhea.U16(34);
    if (longMetrics == 0) return Fail("no horizontal metrics");
    // Glyphs past the long metrics have a 2-byte entry only: 100 glyphs with 40 long metrics need
    // 4 * 40 + 2 * 60 = 280 bytes. The comparison keeps the unsigned subtraction from wrapping.
    const std::size_t shortOnes = _glyphs > longMetrics ? _glyphs - longMetrics : 0;
    if (T(kHmtx).size < 4 * longMetrics + 2 * shortOnes) return Fail("hmtx table too short");
    return true;
  }

  // Reads all of loca before walking any glyph, because a composite may name a glyph that comes
  // later.
  bool Outlines() {
    const Span& loca = T(kLoca);
    const std::size_t entry = _longLoca ? 4 : 2;
    // One entry more than there are glyphs: glyph g runs from _start[g] to _start[g + 1], so the
    // last needs an end too.
    if (loca.size < entry * (_glyphs + 1)) return Fail("loca table too short");
    _start.resize(_glyphs + 1);
    for (std::size_t g = 0; g <= _glyphs; ++g) {
      // Short entries hold half the byte offset: 150 stands for byte 300.
      _start[g] = _longLoca ? loca.U32(g * 4) : static_cast<std::size_t>(loca.U16(g * 2)) * 2;
      if (g > 0 && _start[g] < _start[g - 1]) return Fail("glyph locations out of order");
    }
    // The offsets never fall, so bounding the last one bounds them all.
    if (_start[_glyphs] > T(kGlyf).size) return Fail("glyphs run past the glyf table");
    // -1 marks a glyph not walked yet, -2 one being walked, 0 or more a finished depth.
    _depth.assign(_glyphs, -1);
    for (std::size_t g = 0; g < _glyphs; ++g)
      if (Depth(g) < 0) return false;
    return true;
  }

  // How deep a glyph's composite nesting goes (0 for an outline); -1 when it
  // is damaged (then _why says why).
  int FailDepth(std::string why) {
    Fail(std::move(why));
    return -1;
  }
  // Recurses through a composite's parts and stores each result, so a shared part is walked once.
  // level counts the calls above this one and bounds the stack; the result counts the nesting
  // below g.
  int Depth(std::size_t g, int level = 0) {
    if (_depth[g] >= 0) return _depth[g];
    if (level > kMaxCompositeDepth) return FailDepth("glyph " + std::to_string(g) + " nested too deep");
    // The mark was left by a call further up the stack, so g was reached through its own parts.
    if (_depth[g] == -2) return FailDepth("glyph " + std::to_string(g) + " contains itself");
    const std::size_t length = _start[g + 1] - _start[g];
    // Equal neighbouring offsets mean a glyph with no outline, such as a space, and no header to
    // read.
    if (length == 0) return _depth[g] = 0;
    const Span glyph = T(kGlyf).Sub(_start[g], length);
    if (length < 10) return FailDepth("glyph " + std::to_string(g) + " too short");
    const int contours = glyph.S16(0);
    if (contours >= 0) return SimpleGlyph(glyph, static_cast<std::size_t>(contours), g) ? (_depth[g] = 0) : -1;
    _depth[g] = -2;
    int deepest = 0;
    std::size_t at = 10;
    for (bool more = true; more;) {
      if (!glyph.Has(at, 4)) return FailDepth("glyph " + std::to_string(g) + ": component past its end");
      const std::uint16_t flags = glyph.U16(at);
      const std::size_t part = glyph.U16(at + 2);
      // Four bytes of flags and glyph index, two offsets as bytes or words, then a scale of none,
      // one, two or four 2-byte values. Flags of 0x41 give 4 + 4 + 4 = 12.
      at += 4 + ((flags & 1) ? 4 : 2) + ((flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
      if (at > length) return FailDepth("glyph " + std::to_string(g) + ": component past its end");
      // Must come before Depth, which indexes its arrays by the part without a test.
      if (part >= _glyphs) return FailDepth("glyph " + std::to_string(g) + ": component of a glyph that is not there");
      const int d = Depth(part, level + 1);
      if (d < 0) return -1;
      deepest = std::max(deepest, d + 1);
      more = (flags & 0x20) != 0;
    }
    // The level test alone is not enough: a part walked earlier returns its stored depth without
    // recursing. A part stored as 8 makes this glyph 9, over the limit.
    if (deepest > kMaxCompositeDepth) return FailDepth("glyph " + std::to_string(g) + " nested too deep");
    return _depth[g] = deepest;
  }

  // Adds up the coordinate bytes the flags call for, without decoding them, and compares the total
  // with what the glyph has left.
  bool SimpleGlyph(const Span& glyph, std::size_t contours, std::size_t g) {
    const std::string name = "glyph " + std::to_string(g);
    if (contours == 0) return true;
    // The end points plus the 2-byte instruction length after them, which is read below.
    if (!glyph.Has(10, 2 * contours + 2)) return Fail(name + ": contours past its end");
    for (std::size_t i = 1; i < contours; ++i)
      if (glyph.U16(10 + 2 * i) <= glyph.U16(8 + 2 * i)) return Fail(name + ": contours out of order");
    // End points rise, so the last is the highest: ends of 3 and 7 give 8 points.
    const std::size_t points = 1 + static_cast<std::size_t>(glyph.U16(10 + 2 * contours - 2));
    std::size_t at = 10 + 2 * contours;
    // A jump past the end is caught by the first flag test below, as there is at least one point.
    at += 2 + glyph.U16(at);  // instructions
    // Flags, a repeat count after a flag with bit 3, then the coordinates.
    std::size_t coordinateBytes = 0;
    std::size_t read = 0;
    while (read < points) {
      if (!glyph.Has(at, 1)) return Fail(name + ": flags past its end");
      const unsigned flags = glyph.data[at++];
      std::size_t repeat = 1;
      if (flags & 8) {
        if (!glyph.Has(at, 1)) return Fail(name + ": flags past its end");
        repeat += glyph.data[at++];
      }
      // Each axis takes 1 byte if short, none if the value repeats, else 2. Flags of 0x12 give 1 +
      // 2 = 3.
      const std::size_t perPoint = ((flags & 2) ? 1 : (flags & 16) ? 0 : 2) + ((flags & 4) ? 1 : (flags & 32) ? 0 : 2);
      // A repeat may run over the last point: with 3 points left and a repeat of 10, only 3 count.
      const std::size_t taken = std::min(repeat, points - read);
      coordinateBytes += perPoint * taken;
      read += taken;
    }
    if (!glyph.Has(at, coordinateBytes)) return Fail(name + ": coordinates past its end");
    return true;
  }

  bool GlyphId(std::size_t id, const char* format) {
    if (id < _glyphs) return true;
    return Fail(std::string("character map (format ") + format + ") names a glyph that is not there");
  }

  // The subtable the rasteriser picks: the last Unicode one.
  bool CharacterMap() {
    const Span& cmap = T(kCmap);
    if (cmap.size < 4) return Fail("cmap table too short");
    const std::size_t records = cmap.U16(2);
    if (!cmap.Has(4, 8 * records)) return Fail("cmap records past the table");
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < records; ++i) {
      const std::size_t rec = 4 + 8 * i;
      const std::uint16_t platform = cmap.U16(rec), encoding = cmap.U16(rec + 2);
      if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) chosen = cmap.U32(rec + 4);
    }
    // Offset 0 would be the cmap header itself, so 0 can stand for no match.
    if (chosen == 0) return Fail("no Unicode character map");
    if (!cmap.Has(chosen, 4)) return Fail("character map past the cmap table");
    // Runs to the end of the cmap table, so the format checks bound their reads by the table.
    const Span rest = cmap.Sub(chosen, cmap.size - chosen);
    switch (rest.U16(0)) {
      case 0: return Format0(rest);
      case 2: return true;  // never read: every character maps to nothing
      case 4: return Format4(rest);
      case 6: return Format6(rest);
      case 12:
      case 13: return Format12(rest, rest.U16(0) == 13);
      default: return Fail("unsupported character map format " + std::to_string(rest.U16(0)));
    }
  }
  bool Format0(const Span& t) {
    const std::size_t length = t.U16(2);
    if (length < 6 || !t.Has(0, length)) return Fail("character map (format 0) past its table");
    for (std::size_t i = 6; i < length; ++i)
      if (!GlyphId(t.data[i], "0")) return false;
    return true;
  }
  bool Format6(const Span& t) {
    if (!t.Has(0, 10)) return Fail("character map (format 6) past its table");
    const std::size_t count = t.U16(8);
    if (!t.Has(10, 2 * count)) return Fail("character map (format 6) past its table");
    for (std::size_t i = 0; i < count; ++i)
      if (!GlyphId(t.U16(10 + 2 * i), "6")) return false;
    return true;
  }
  // Both formats use 12-byte groups. In 13 (constant) a whole group shares one glyph; in 12 the
  // glyph rises with the character.
  bool Format12(const Span& t, bool constant) {
    if (!t.Has(0, 16)) return Fail("character map (format 12) past its table");
    const std::size_t groups = t.U32(12);
    // Divides so that a huge count cannot overflow a product. A span of 40 bytes has room for (40
    // - 16) / 12 = 2 groups.
    if (groups > (t.size - 16) / 12) return Fail("character map (format 12) past its table");
    for (std::size_t i = 0; i < groups; ++i) {
      const std::size_t g = 16 + 12 * i;
      const std::uint32_t first = t.U32(g), last = t.U32(g + 4), glyph = t.U32(g + 8);
      if (last < first) return Fail("character map (format 12) group out of order");
      // Testing the highest id covers the group: characters 65 to 90 from glyph 10 reach 35. The
      // 64-bit sum cannot wrap round to a small id.
      const std::uint64_t highest = constant ? glyph : std::uint64_t{glyph} + (last - first);
      // _glyphs is itself out of range, so this call fails and writes the reason.
      if (highest >= _glyphs) return GlyphId(_glyphs, "12");
    }
    return true;
  }
  bool Format4(const Span& t) {
    if (!t.Has(0, 14)) return Fail("character map (format 4) past its table");
    const std::size_t segments = t.U16(6) / 2;
    if (segments == 0) return Fail("character map (format 4) without segments");
    // The rasteriser's binary search walks by these; only the standard
    // values keep it inside the segment arrays.
    std::size_t power = 1, log = 0;
    while (power * 2 <= segments) power *= 2, ++log;
    // power is the largest power of two not above segments, log its exponent. Five segments give 4
    // and 2, so the fields must be 8, 2 and 10 - 8 = 2.
    if (t.U16(8) != 2 * power || t.U16(10) != log || t.U16(12) != 2 * segments - 2 * power)
      return Fail("character map (format 4) search values do not fit its segments");
    const std::size_t ends = 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                      ranges = deltas + 2 * segments;
    if (!t.Has(0, ranges + 2 * segments)) return Fail("character map (format 4) past its table");
    for (std::size_t s = 0; s < segments; ++s) {
      const std::size_t first = t.U16(starts + 2 * s), last = t.U16(ends + 2 * s);
      if (first > last) return Fail("character map (format 4) segment out of order");
      // Disjoint, rising segments also limit the inner loop to 65536 characters over the whole
      // subtable.
      if (s > 0 && first <= t.U16(ends + 2 * s - 2)) return Fail("character map (format 4) segments overlap");
      const std::size_t delta = t.U16(deltas + 2 * s), offset = t.U16(ranges + 2 * s);
      for (std::size_t c = first; c <= last; ++c) {
        std::size_t glyph;
        if (offset == 0) {
          // Wrapping at 16 bits lets delta lower a value: character 65 with delta 65481 gives
          // 65546 & 0xffff = 10.
          glyph = (c + delta) & 0xffff;
        } else {
          // offset counts from its own entry in the array. With ranges 40, s 1, offset 6 and the
          // third character, the id is at 40 + 2 + 6 + 4 = 52.
          const std::size_t at = ranges + 2 * s + offset + 2 * (c - first);
          if (!t.Has(at, 2)) return Fail("character map (format 4) glyph array past its table");
          glyph = t.U16(at);
        }
        if (!GlyphId(glyph, "4")) return false;
      }
    }
    return true;
  }

  bool Kerning() {
    if (!Present(kKern)) return true;
    const Span& kern = T(kKern);
    if (kern.size < 4 || kern.U16(2) < 1) return true;  // read as no kerning
    if (kern.size < 12) return Fail("kern table too short");
    if (kern.U16(8) != 1) return true;
    // Pairs take 6 bytes each from byte 18, so 100 of them need a table of 618 bytes.
    if (!kern.Has(18, 6 * static_cast<std::size_t>(kern.U16(10)))) return Fail("kern pairs past the table");
    return true;
  }

  // Pair adjustments (lookup type 2), as far as the rasteriser reads them.
  bool Positioning() {
    if (!Present(kGpos)) return true;
    const Span& gpos = T(kGpos);
    if (gpos.size < 4 || gpos.U16(0) != 1 || gpos.U16(2) != 0) return true;  // ignored
    const std::string bad = "GPOS table damaged";
    if (gpos.size < 10) return Fail(bad);
    const std::size_t list = gpos.U16(8);
    if (!gpos.Has(list, 2)) return Fail(bad);
    const std::size_t lookups = gpos.U16(list);
    if (!gpos.Has(list + 2, 2 * lookups)) return Fail(bad);
    for (std::size_t i = 0; i < lookups; ++i) {
      // GPOS offsets count from the structure that holds them: a lookup's from the list, a
      // subtable's from its lookup.
      const std::size_t lookup = list + gpos.U16(list + 2 + 2 * i);
      if (!gpos.Has(lookup, 6)) return Fail(bad);
      if (gpos.U16(lookup) != 2) continue;
      const std::size_t subtables = gpos.U16(lookup + 4);
      if (!gpos.Has(lookup + 6, 2 * subtables)) return Fail(bad);
      for (std::size_t s = 0; s < subtables; ++s)
        if (!PairAdjustment(gpos, lookup + gpos.U16(lookup + 6 + 2 * s))) return Fail(bad);
    }
    return true;
  }
  // The highest coverage index a coverage table gives, or -1 if damaged.
  static long Coverage(const Span& gpos, std::size_t at) {
    if (!gpos.Has(at, 4)) return -1;
    const std::size_t count = gpos.U16(at + 2);
    if (gpos.U16(at) == 1) return gpos.Has(at + 4, 2 * count) ? static_cast<long>(count) - 1 : -1;
    // An unknown format gives 0 and is not damage; a format 2 whose ranges do not fit gives -1.
    if (gpos.U16(at) != 2 || !gpos.Has(at + 4, 6 * count)) return gpos.U16(at) == 2 ? -1 : 0;
    long highest = -1;
    for (std::size_t r = 0; r < count; ++r) {
      const std::size_t range = at + 4 + 6 * r;
      const long first = gpos.U16(range), last = gpos.U16(range + 2), index = gpos.U16(range + 4);
      // Glyphs 20 to 29 with a start index of 5 reach 5 + 29 - 20 = 14. Ranges that run backwards
      // are left out.
      if (last >= first) highest = std::max(highest, index + last - first);
    }
    return std::max(highest, 0L);
  }
  static bool ClassDef(const Span& gpos, std::size_t at) {
    if (!gpos.Has(at, 4)) return false;
    if (gpos.U16(at) == 1) return gpos.Has(at, 6) && gpos.Has(at + 6, 2 * static_cast<std::size_t>(gpos.U16(at + 4)));
    if (gpos.U16(at) == 2) return gpos.Has(at + 4, 6 * static_cast<std::size_t>(gpos.U16(at + 2)));
    return true;  // read as class 0... by nobody: an unknown format gives -1
  }
  static bool PairAdjustment(const Span& gpos, std::size_t table) {
    if (!gpos.Has(table, 8)) return false;
    const long highest = Coverage(gpos, table + gpos.U16(table + 2));
    if (highest < 0) return false;
    const std::uint16_t format = gpos.U16(table);
    // Past this point a pair carries a single 2-byte value, for its first glyph; the record sizes
    // below depend on that.
    if (gpos.U16(table + 4) != 4 || gpos.U16(table + 6) != 0) return true;  // not read further
    if (format == 1) {
      // Wants an offset slot for every coverage index, even when the set count is smaller.
      if (!gpos.Has(table + 10, 2 * (static_cast<std::size_t>(highest) + 1))) return false;
      const std::size_t sets = gpos.U16(table + 8);
      for (std::size_t i = 0; i < sets && i <= static_cast<std::size_t>(highest); ++i) {
        const std::size_t set = table + gpos.U16(table + 10 + 2 * i);
        if (!gpos.Has(set, 2) || !gpos.Has(set + 2, 4 * static_cast<std::size_t>(gpos.U16(set)))) return false;
      }
      return true;
    }
    if (format == 2) {
      if (!gpos.Has(table, 16)) return false;
      if (!ClassDef(gpos, table + gpos.U16(table + 8)) || !ClassDef(gpos, table + gpos.U16(table + 10))) return false;
      // A grid of first by second classes, 2 bytes a cell: 3 by 5 needs 30 bytes. The cast keeps
      // the product out of int, which two large counts would overflow.
      const std::size_t records = static_cast<std::size_t>(gpos.U16(table + 12)) * gpos.U16(table + 14);
      return gpos.Has(table + 16, 2 * records);
    }
    return true;
  }

  Span _file;
  std::string& _why;
  Table _tables[9] = {{Tag("cmap"), {}, false}, {Tag("head"), {}, false}, {Tag("hhea"), {}, false},
                      {Tag("hmtx"), {}, false}, {Tag("maxp"), {}, false}, {Tag("loca"), {}, false},
                      {Tag("glyf"), {}, false}, {Tag("kern"), {}, false}, {Tag("GPOS"), {}, false}};
  std::size_t _glyphs = 0;
  unsigned _longLoca = 0;
  std::vector<std::size_t> _start;
  std::vector<int> _depth;
};

}  // namespace

// Null and empty input stop here, before Checker reads anything. On success why is left as it was.
bool CheckTrueType(const unsigned char* data, std::size_t size, std::string& why) {
  if (!data || size == 0) {
    why = "empty";
    return false;
  }
  return Checker(data, size, why).Run();
}

}  // namespace engine
