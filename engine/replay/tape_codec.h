/*
 * Appends values to a string and reads them back through a cursor. The bytes carry no type marks,
 * so reads must come in the order of the writes. The first failed read moves the cursor to the end
 * and sticks, and later reads give zero or an empty string; a caller can read a whole record and
 * ask Failed once. The reader only views its data, which must outlive it.
 */
#pragma once
// The byte shapes of a recording: unsigned LEB128 varints, zig-zag signed
// ones, raw little-endian floats and length-prefixed strings. A reader that
// runs past the end says so instead of reading beyond it.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace engine::tape {

// Seven bits a byte, lowest first, the top bit saying that more follow: 300 becomes 0xAC 0x02.
inline void PutVarint(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}
// Keeps small negative numbers short by interleaving the signs: 0, -1, 1, -2 become 0, 1, 2, 3.
inline std::uint64_t ZigZag(std::int64_t v) {
  return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
inline std::int64_t UnZigZag(std::uint64_t v) { return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1); }
inline void PutSigned(std::string& out, std::int64_t v) { PutVarint(out, ZigZag(v)); }
inline void PutFloat(std::string& out, float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(bits >> (8 * i)));
}
inline void PutString(std::string& out, std::string_view s) {
  PutVarint(out, s.size());
  out.append(s);
}

class Reader {
 public:
  explicit Reader(std::string_view data) : _data(data) {}
  bool AtEnd() const { return _pos >= _data.size(); }
  bool Failed() const { return _failed; }
  std::size_t Position() const { return _pos; }

  std::uint8_t Byte() {
    if (_pos >= _data.size()) return Fail();
    return static_cast<std::uint8_t>(_data[_pos++]);
  }
  std::uint64_t Varint() {
    std::uint64_t v = 0;
    // Ten bytes at most, enough for 64 bits; a tenth that still asks for more is a failure.
    for (int shift = 0; shift < 64; shift += 7) {
      if (_pos >= _data.size()) return Fail();
      auto b = static_cast<std::uint8_t>(_data[_pos++]);
      v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
    return Fail();
  }
  std::int64_t Signed() { return UnZigZag(Varint()); }
  float Float() {
    if (_data.size() - _pos < 4 || _pos > _data.size()) return static_cast<float>(Fail());
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(_data[_pos++])) << (8 * i);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  std::string String() {
    std::uint64_t n = Varint();
    // Compared with what is left, not added to the position, so that a huge length cannot wrap
    // round and pass.
    if (_failed || n > _data.size() - _pos) return Fail(), std::string();
    std::string s(_data.substr(_pos, n));
    _pos += n;
    return s;
  }

 private:
  std::uint8_t Fail() {
    _failed = true;
    _pos = _data.size();
    return 0;
  }
  std::string_view _data;
  std::size_t _pos = 0;
  bool _failed = false;
};

}  // namespace engine::tape
