/*
 * Turns UTF-8 text with simple markup into a flat list of characters, each carrying its own style.
 * ParseRichText decodes the bytes first, so tag positions are indices into code points rather than
 * bytes. ReadTag then recognises single tags, a second pass marks the ones that pair up, and a
 * third emits characters while a stack holds the open styles. Tags left unmatched go through the
 * third pass as ordinary characters.
 */
#include "engine/ui/rich_text.h"

#include <cstdlib>

namespace engine {

std::vector<std::uint32_t> DecodeUtf8(const std::string& text) {
  std::vector<std::uint32_t> out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size(), i = 0;
  while (i < n) {
    unsigned char c = s[i];
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    // The number of continuation bytes announced by the lead byte; -1 for a stray continuation
    // byte or a lead that no valid sequence has.
    int extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra < 0) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask keeps the lead's payload: 5, 4 or 3 bits for 1, 2 or 3 extra bytes. E2 82 AC starts
    // with 2, becomes 0x82 and ends as 0x20AC.
    std::uint32_t cp = c & (0x3F >> extra);
    // Checked before the loop reads ahead, so a sequence cut off by the end of the text is not
    // read past it.
    bool ok = i + static_cast<std::size_t>(extra) < n;
    for (int k = 1; ok && k <= extra; ++k) {
      unsigned char cc = s[i + static_cast<std::size_t>(k)];
      if ((cc & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (cc & 0x3F);
    }
    // The smallest value that needs each length. C0 80 decodes to 0, below 0x80, and is refused as
    // overlong.
    static const std::uint32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
    if (!ok || cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      // Steps over one byte, not the announced length, so a valid character right after a broken
      // lead is still decoded.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

namespace {

enum class TagKind { B, Color, Size };

struct Tag {
  std::size_t begin = 0, end = 0;  // code point range [begin, end) of the tag text
  TagKind kind = TagKind::B;
  bool closing = false;
  Color color;
  float size = 0;
  bool matched = false;
};

std::string Ascii(const std::vector<std::uint32_t>& cps, std::size_t from, std::size_t to) {
  std::string s;
  for (std::size_t i = from; i < to; ++i) {
    // Empty stands for "not ASCII"; ReadTag refuses an empty body, so such text is never a tag.
    if (cps[i] >= 0x80) return {};
    s += static_cast<char>(cps[i]);
  }
  return s;
}

// The tag starting at `at` (a '<'), if it is one this markup knows.
std::optional<Tag> ReadTag(const std::vector<std::uint32_t>& cps, std::size_t at) {
  // The scan also stops at another '<', so a lone less-than sign does not swallow a real tag
  // further on.
  std::size_t close = at + 1;
  while (close < cps.size() && cps[close] != '>' && cps[close] != '<') ++close;
  if (close >= cps.size() || cps[close] != '>') return std::nullopt;
  std::string body = Ascii(cps, at + 1, close);
  if (body.empty()) return std::nullopt;
  Tag tag;
  tag.begin = at;
  tag.end = close + 1;
  if (body[0] == '/') {
    tag.closing = true;
    body = body.substr(1);
    if (body == "b") tag.kind = TagKind::B;
    else if (body == "color") tag.kind = TagKind::Color;
    else if (body == "size") tag.kind = TagKind::Size;
    else return std::nullopt;
    return tag;
  }
  if (body == "b") {
    tag.kind = TagKind::B;
    return tag;
  }
  auto eq = body.find('=');
  if (eq == std::string::npos) return std::nullopt;
  std::string name = body.substr(0, eq), value = body.substr(eq + 1);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  if (name == "color") {
    tag.kind = TagKind::Color;
    if (!Color::FromHtml(value, tag.color)) return std::nullopt;
    return tag;
  }
  if (name == "size") {
    tag.kind = TagKind::Size;
    if (value.empty()) return std::nullopt;
    char* endp = nullptr;
    double v = std::strtod(value.c_str(), &endp);
    // The number must use up the whole value, so "12px" is refused. The negated comparison also
    // turns away NaN.
    if (endp != value.c_str() + value.size() || !(v > 0) || v > 1000) return std::nullopt;
    tag.size = static_cast<float>(v);
    return tag;
  }
  return std::nullopt;
}

}  // namespace

std::vector<RichChar> ParseRichText(const std::string& text, bool rich) {
  std::vector<std::uint32_t> cps = DecodeUtf8(text);
  std::vector<RichChar> out;
  out.reserve(cps.size());
  if (!rich) {
    for (std::uint32_t cp : cps) out.push_back({cp, false, std::nullopt, std::nullopt});
    return out;
  }
  // Pass 1: the tags that are well formed.
  std::vector<Tag> tags;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    if (cps[i] != '<') continue;
    if (auto tag = ReadTag(cps, i)) {
      tags.push_back(*tag);
      // One short of the tag's end, because the loop's increment adds the last step.
      i = tag->end - 1;
    }
  }
  // Pass 2: pair them; a closing tag must close the innermost open one.
  std::vector<std::size_t> open;
  // With b opened, then size, then a closing b, the innermost open tag is size: nothing pairs, and
  // all three are shown as text.
  for (std::size_t t = 0; t < tags.size(); ++t) {
    if (!tags[t].closing) {
      open.push_back(t);
    } else if (!open.empty() && tags[open.back()].kind == tags[t].kind) {
      tags[open.back()].matched = true;
      tags[t].matched = true;
      open.pop_back();
    }
  }
  // Pass 3: the characters with the style of the tags around them.
  struct Style {
    TagKind kind;
    Color color;
    float size;
  };
  std::vector<Style> stack;
  std::size_t next = 0;
  for (std::size_t i = 0; i < cps.size();) {
    while (next < tags.size() && tags[next].end <= i) ++next;
    if (next < tags.size() && tags[next].begin == i && tags[next].matched) {
      const Tag& tag = tags[next];
      if (tag.closing) {
        if (!stack.empty()) stack.pop_back();
      } else {
        stack.push_back({tag.kind, tag.color, tag.size});
      }
      i = tag.end;
      ++next;
      continue;
    }
    RichChar rc{cps[i], false, std::nullopt, std::nullopt};
    // Runs from the outermost style to the innermost, so an inner colour or size overrides the one
    // around it.
    for (const Style& s : stack) {
      if (s.kind == TagKind::B) rc.bold = true;
      if (s.kind == TagKind::Color) rc.color = s.color;
      if (s.kind == TagKind::Size) rc.size = s.size;
    }
    out.push_back(rc);
    ++i;
  }
  return out;
}

}  // namespace engine
