#pragma once
// PackedJson: a JSON tree in a compact binary form (".jsonbin"), which the
// asset reader takes in place of the ".json" beside it. The big generated
// templates (the levels, the backdrops, the fragment meshes) are packed by
// tools/pack_json.py: reading one is a few times quicker than parsing its
// text, which a level build could not afford within a frame.
//
//   "DHJB"  u32 version (little-endian)
//   varint  string count, then each string: varint byte length, bytes
//   value   the root
//
// A value is a tag byte and what it takes:
//   0 null  1 false  2 true  3 unsigned (varint)  4 negative integer (zigzag varint)
//   5 double (8 bytes)  6 float (4 bytes: a number a float holds exactly)
//   7 string (varint index into the table)  8 array (varint count, values)
//   9 object (varint count, then varint key index and value each; keys in order)
// Varints are unsigned LEB128. The file ends with the root value.
//
// Decoding gives the very tree the source's parse gives (numbers keep their
// kind: unsigned, integer or float). A file that is cut short, has another
// magic or version, counts or indices past what it holds, an unknown tag,
// nests deeper than any template does, or bytes after the root is refused
// with a message saying where.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/type_info.h"

namespace engine {

class PackedJson {
 public:
  static constexpr std::string_view kMagic = "DHJB";
  static constexpr std::uint32_t kVersion = 1;
  static constexpr int kMaxDepth = 256;

  // The tree packed as tools/pack_json.py packs it.
  static std::string Encode(const Json& value);
  // The tree, or nothing with `error` set ("truncated at byte 12", ...).
  static std::optional<Json> Decode(std::string_view bytes, std::string& error);
};

}  // namespace engine
