#pragma once
// The TrueType rasteriser (the UI's and the debug console's) trusts every
// offset and count it finds in a font file and has no bounds checks: a
// truncated or damaged file makes it read past the buffer. This walks what it
// will read (the table directory, the character map it picks, the metrics,
// every glyph outline and the kerning data) against the file's size first.
#include <cstddef>
#include <string>

namespace engine {

// True if the rasteriser stays inside the `size` bytes at `data`; otherwise
// false, and `why` says what is wrong.
bool CheckTrueType(const unsigned char* data, std::size_t size, std::string& why);

}  // namespace engine
