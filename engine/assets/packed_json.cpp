/*
 * Turns a JSON tree into the packed bytes and back. Writing walks the tree once, filling the value
 * bytes and the string table side by side, then joins header, table and values. Reading moves one
 * cursor through the same parts, checking what is left before it takes bytes. A fault is thrown as
 * Refused and becomes the caller's error text in Decode, so the recursion needs no error returns.
 * Writer and Reader must agree on tags, order and number forms.
 */
#include "engine/assets/packed_json.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

// These numbers stand in the files, so renumbering one makes files already packed read as
// something else.
enum Tag : std::uint8_t {
  kNull = 0,
  kFalse = 1,
  kTrue = 2,
  kUnsigned = 3,
  kNegative = 4,
  kDouble = 5,
  kFloat = 6,
  kString = 7,
  kArray = 8,
  kObject = 9,
};

// ---- writing -------------------------------------------------------------------

class Writer {
 public:
  // The table comes before the values in the file but is complete just when the walk ends, so the
  // values are gathered in _body first. A Writer serves one tree: its body and table are not
  // reset.
  std::string Finish(const Json& root) {
    Value(root);
    std::string out(PackedJson::kMagic);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((PackedJson::kVersion >> (8 * i)) & 0xFF));
    Varint(out, _table.size());
    for (const std::string* s : _table) {
      Varint(out, s->size());
      out += *s;
    }
    out += _body;
    return out;
  }

 private:
  // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
  // 0x02, and 0 is one zero byte.
  static void Varint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
      out.push_back(static_cast<char>((v & 0x7F) | 0x80));
      v >>= 7;
    }
    out.push_back(static_cast<char>(v));
  }
  // Strings are numbered in the order the walk first meets them, as the
  // tool does, so that both write the same bytes.
  void StringRef(const std::string& s) {
    auto [it, added] = _index.try_emplace(s, _table.size());
    // The table points at the map's own keys; an unordered_map may rehash as it grows, but its
    // elements stay where they are, so the pointers hold.
    if (added) _table.push_back(&it->first);
    Varint(_body, it->second);
  }
  template <class T>
  void Raw(T v) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    _body.append(bytes, sizeof(T));
  }
  void Value(const Json& j) {
    switch (j.type()) {
      case Json::value_t::boolean:
        _body.push_back(static_cast<char>(j.get<bool>() ? kTrue : kFalse));
        return;
      case Json::value_t::number_unsigned:
        _body.push_back(static_cast<char>(kUnsigned));
        Varint(_body, j.get<std::uint64_t>());
        return;
      case Json::value_t::number_integer: {
        auto v = j.get<std::int64_t>();
        if (v >= 0) {
          _body.push_back(static_cast<char>(kUnsigned));
          Varint(_body, static_cast<std::uint64_t>(v));
        } else {
          _body.push_back(static_cast<char>(kNegative));
          // Zigzag keeps small negatives short: -1 becomes 1 and -3 becomes 5. The left shift is
          // done unsigned so that the lowest int64 does not overflow; it becomes 2^64 - 1.
          Varint(_body, (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
        }
        return;
      }
      case Json::value_t::number_float: {
        double d = j.get<double>();
        // A float is used just when widening it gives the same double: 0.5 takes four bytes, 0.1
        // takes eight. The range is tested first because casting a double beyond float's range is
        // undefined.
        if (std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max() &&
            static_cast<double>(static_cast<float>(d)) == d) {
          _body.push_back(static_cast<char>(kFloat));
          Raw(static_cast<float>(d));
        } else {
          _body.push_back(static_cast<char>(kDouble));
          Raw(d);
        }
        return;
      }
      case Json::value_t::string:
        _body.push_back(static_cast<char>(kString));
        StringRef(j.get_ref<const std::string&>());
        return;
      case Json::value_t::array:
        _body.push_back(static_cast<char>(kArray));
        Varint(_body, j.size());
        for (const Json& e : j) Value(e);
        return;
      case Json::value_t::object:
        _body.push_back(static_cast<char>(kObject));
        Varint(_body, j.size());
        for (const auto& [key, value] : j.get_ref<const Json::object_t&>()) {
          // The key is numbered before the strings inside its value; swapping the two calls would
          // change the table's order and so the bytes.
          StringRef(key);
          Value(value);
        }
        return;
      default:  // null, and what JSON text cannot hold (binary, discarded)
        _body.push_back(static_cast<char>(kNull));
        return;
    }
  }

  std::string _body;
  std::unordered_map<std::string, std::size_t> _index;
  std::vector<const std::string*> _table;
};

// ---- reading -------------------------------------------------------------------

struct Refused {
  std::string what;
};

// Holds a view, not a copy, so the bytes must outlive the Reader; the strings in the tree it
// returns are copies.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : _bytes(bytes) {}

  Json Run() {
    // Too short for a header: what is there is compared with as much of the magic, so "DH" counts
    // as cut short and "{}" as another kind of file.
    if (_bytes.size() < PackedJson::kMagic.size() + 4) {
      if (_bytes.substr(0, PackedJson::kMagic.size()) != PackedJson::kMagic.substr(0, _bytes.size()))
        Refuse("not a packed JSON file (it does not start with \"DHJB\")");
      Refuse("truncated at byte " + std::to_string(_bytes.size()) + " (in the header)");
    }
    if (_bytes.substr(0, PackedJson::kMagic.size()) != PackedJson::kMagic)
      Refuse("not a packed JSON file (it does not start with \"DHJB\")");
    _at = PackedJson::kMagic.size();
    std::uint32_t version = 0;
    for (int i = 0; i < 4; ++i) version |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    if (version != PackedJson::kVersion)
      Refuse("version " + std::to_string(version) + ", but this build reads version " +
             std::to_string(PackedJson::kVersion));
    std::size_t start = _at;
    std::uint64_t strings = Count(1, "string count", start);
    _table.reserve(static_cast<std::size_t>(strings));
    for (std::uint64_t i = 0; i < strings; ++i) {
      std::size_t at = _at;
      std::uint64_t length = Varint();
      if (length > Left()) Refuse("string " + std::to_string(i) + " at byte " + std::to_string(at) + " runs past the end");
      _table.emplace_back(_bytes.substr(_at, static_cast<std::size_t>(length)));
      _at += static_cast<std::size_t>(length);
    }
    Json root = Value(0);
    if (_at != _bytes.size())
      Refuse(std::to_string(_bytes.size() - _at) + " bytes after the end, at byte " + std::to_string(_at));
    return root;
  }

 private:
  [[noreturn]] static void Refuse(std::string what) { throw Refused{std::move(what)}; }

  std::uint64_t Left() const { return _bytes.size() - _at; }
  std::uint8_t Byte() {
    if (_at >= _bytes.size()) Refuse("truncated at byte " + std::to_string(_at));
    return static_cast<std::uint8_t>(_bytes[_at++]);
  }
  std::uint64_t Varint() {
    std::size_t start = _at;
    std::uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
      std::uint8_t b = Byte();
      // The tenth byte has room for bit 63 alone, so above 1 it is refused. That includes a set
      // continuation bit, so the shift cannot pass 63.
      if (shift == 63 && b > 1) Refuse("a number at byte " + std::to_string(start) + " overflows 64 bits");
      v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
  }
  // A count of things that take at least `each` bytes apiece: one that the
  // rest of the file cannot hold is refused before anything is reserved.
  std::uint64_t Count(std::uint64_t each, const char* what, std::size_t at) {
    std::uint64_t n = Varint();
    // Dividing avoids the overflow that n * each could have. With 5 bytes left and 2 apiece, a
    // count of 2 passes and 3 is refused.
    if (n > Left() / each)
      Refuse(std::string("the ") + what + " " + std::to_string(n) + " at byte " + std::to_string(at) +
             " runs past the end");
    return n;
  }
  const std::string& String(std::size_t at) {
    std::uint64_t index = Varint();
    if (index >= _table.size())
      Refuse("string " + std::to_string(index) + " at byte " + std::to_string(at) + ", but the table holds " +
             std::to_string(_table.size()));
    // The table is filled before the first value is read and does not grow after, so the reference
    // stays good while a member's value is decoded.
    return _table[static_cast<std::size_t>(index)];
  }
  template <class T>
  T Raw() {
    if (Left() < sizeof(T)) Refuse("truncated at byte " + std::to_string(_bytes.size()));
    T v;
    std::memcpy(&v, _bytes.data() + _at, sizeof(T));
    _at += sizeof(T);
    return v;
  }

  Json Value(int depth) {
    std::size_t at = _at;
    std::uint8_t tag = Byte();
    switch (tag) {
      case kNull:
        return nullptr;
      case kFalse:
        return false;
      case kTrue:
        return true;
      case kUnsigned:
        return Varint();
      case kNegative: {
        std::uint64_t z = Varint();
        // Undoes the zigzag: the right-hand term is all ones when the low bit is set and zero
        // otherwise, so 5 gives 2 with its bits flipped, -3. An even number such as 2 gives 1 and
        // is refused below.
        auto v = static_cast<std::int64_t>((z >> 1) ^ (~(z & 1) + 1));
        if (v >= 0) Refuse("a negative integer at byte " + std::to_string(at) + " is not negative");
        return v;
      }
      case kDouble:
        return Raw<double>();
      case kFloat:
        return static_cast<double>(Raw<float>());
      case kString:
        return String(at);
      case kArray: {
        // The root is at depth 0, so 256 containers may nest and the 257th is refused. This bounds
        // the recursion, which costs a file just two bytes a level.
        if (depth >= PackedJson::kMaxDepth) Refuse("nested deeper than " + std::to_string(PackedJson::kMaxDepth));
        std::uint64_t n = Count(1, "array count", at + 1);
        Json array = Json::array();
        auto& items = array.get_ref<Json::array_t&>();
        // An item takes more memory than the one byte it may take in the file, so even a count
        // that passed may ask for too much; Decode catches the bad_alloc.
        items.reserve(static_cast<std::size_t>(n));
        for (std::uint64_t i = 0; i < n; ++i) items.push_back(Value(depth + 1));
        return array;
      }
      case kObject: {
        if (depth >= PackedJson::kMaxDepth) Refuse("nested deeper than " + std::to_string(PackedJson::kMaxDepth));
        std::uint64_t n = Count(2, "object count", at + 1);
        Json object = Json::object();
        auto& members = object.get_ref<Json::object_t&>();
        for (std::uint64_t i = 0; i < n; ++i) {
          std::size_t keyAt = _at;
          const std::string& key = String(keyAt);
          // Keys come in the map's own order, so each goes in at the end.
          std::size_t before = members.size();
          members.emplace_hint(members.end(), key, Value(depth + 1));
          // An insert that finds the key already there leaves the map as it was, so an unchanged
          // size means a duplicate.
          if (members.size() == before)
            Refuse("the key \"" + key + "\" at byte " + std::to_string(keyAt) + " appears twice in one object");
        }
        return object;
      }
      default:
        Refuse("unknown tag " + std::to_string(tag) + " at byte " + std::to_string(at));
    }
  }

  std::string_view _bytes;
  std::size_t _at = 0;
  std::vector<std::string> _table;
};

}  // namespace

std::string PackedJson::Encode(const Json& value) { return Writer().Finish(value); }

// Leaves `error` alone on success. A packed null comes back as a Json null inside the optional, so
// test the optional, not the value.
std::optional<Json> PackedJson::Decode(std::string_view bytes, std::string& error) {
  try {
    return Reader(bytes).Run();
  } catch (const Refused& r) {
    error = r.what;
  } catch (const std::bad_alloc&) {
    error = "larger than memory allows";
  }
  return std::nullopt;
}

}  // namespace engine
