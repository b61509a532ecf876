#pragma once
// The rich-text markup of UI texts: <b>…</b>, <color=#RRGGBB>…</color> (or
// #RRGGBBAA), <size=N>…</size>. A tag counts only when it is well formed and
// closed in the right order; everything else (unknown tags, a closing tag
// with no opening, an opening tag never closed, a malformed value) is shown as
// the text it is.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct RichChar {
  std::uint32_t codepoint = 0;
  bool bold = false;
  std::optional<Color> color;  // none: the text's own colour
  std::optional<float> size;   // none: the text's font size
};

// UTF-8 to code points; a malformed sequence gives U+FFFD per bad byte.
std::vector<std::uint32_t> DecodeUtf8(const std::string& text);

// With `rich` off, every character is plain.
std::vector<RichChar> ParseRichText(const std::string& text, bool rich = true);

}  // namespace engine
