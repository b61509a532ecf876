#pragma once
// Obscured<T>: a value kept in memory XOR-ed with a key of its own, so that a
// memory scanner looking for the player's money as a plain number finds
// nothing to change. It behaves like the plain value; it is not encryption.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace vtx {

namespace detail {
// A fresh key for each obscured value (a splitmix64 sequence seeded once from
// the address space layout and the clock).
std::uint64_t NextObscuringKey();
}  // namespace detail

template <class T>
class Obscured {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(std::uint64_t),
                "Obscured<T> holds numbers and bools; strings have their own form");

 public:
  Obscured() : Obscured(T{}) {}
  Obscured(T value) : _key(detail::NextObscuringKey()) { Store(value); }  // NOLINT: behaves like T
  Obscured(const Obscured& other) : Obscured(other.Value()) {}
  Obscured& operator=(const Obscured& other) {
    Store(other.Value());
    return *this;
  }
  Obscured& operator=(T value) {
    Store(value);
    return *this;
  }

  T Value() const {
    std::uint64_t bits = _hidden ^ _key;
    T value;
    std::memcpy(&value, &bits, sizeof(T));
    return value;
  }
  operator T() const { return Value(); }  // NOLINT: behaves like T

 private:
  void Store(T value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    _hidden = bits ^ _key;
  }

  std::uint64_t _key;
  std::uint64_t _hidden = 0;
};

template <>
class Obscured<std::string> {
 public:
  Obscured() : Obscured(std::string()) {}
  Obscured(const std::string& value) : _key(detail::NextObscuringKey()) { Store(value); }  // NOLINT
  Obscured(const Obscured& other) : Obscured(other.Value()) {}
  Obscured& operator=(const Obscured& other) {
    Store(other.Value());
    return *this;
  }
  Obscured& operator=(const std::string& value) {
    Store(value);
    return *this;
  }

  std::string Value() const {
    std::string out = _hidden;
    Mask(out);
    return out;
  }
  operator std::string() const { return Value(); }  // NOLINT

  bool Equals(const std::string& text) const {
    if (text.size() != _hidden.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (static_cast<char>(text[i] ^ KeyByte(i)) != _hidden[i]) return false;
    return true;
  }

 private:
  char KeyByte(std::size_t i) const { return static_cast<char>(_key >> ((i % 8) * 8)); }
  void Mask(std::string& s) const {
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(s[i] ^ KeyByte(i));
  }
  void Store(const std::string& value) {
    _hidden = value;
    Mask(_hidden);
  }

  std::uint64_t _key;
  std::string _hidden;
};

}  // namespace vtx
