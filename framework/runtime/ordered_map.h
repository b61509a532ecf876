/*
 * Keeps the pairs in a vector, in the order they were added, beside a sorted index from each key
 * to its position there. Lookups go through the index and iteration through the vector. Insert,
 * Erase and Clear change both, and every index entry must equal the position of its pair.
 */
#pragma once
// OrderedMap<K, V>: a dictionary that enumerates in insertion order, the
// order the stat table is declared in and the order collections and
// serializable dictionaries serialize in.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/runtime/dictionary_errors.h"

namespace vtx {

namespace detail {
// Text of a key for error messages; a type that is neither string-like nor a number shows as a
// question mark.
template <class K>
std::string KeyText(const K& key) {
  if constexpr (std::is_convertible_v<const K&, std::string>) {
    return std::string(key);
  } else if constexpr (std::is_arithmetic_v<K>) {
    return std::to_string(key);
  } else {
    return "?";
  }
}
}  // namespace detail

template <class K, class V>
class OrderedMap {
 public:
  using value_type = std::pair<K, V>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  std::size_t size() const { return _entries.size(); }
  bool empty() const { return _entries.empty(); }
  // The key of a pair reached from here must not be changed, as the index would still hold the old
  // one.
  iterator begin() { return _entries.begin(); }
  iterator end() { return _entries.end(); }
  const_iterator begin() const { return _entries.begin(); }
  const_iterator end() const { return _entries.end(); }

  // Null when the key is absent. The pointer leads into the vector, so a later Insert or Erase may
  // invalidate it.
  template <class Key>
  V* Find(const Key& key) {
    auto it = _index.find(key);
    return it == _index.end() ? nullptr : &_entries[it->second].second;
  }
  template <class Key>
  const V* Find(const Key& key) const {
    auto it = _index.find(key);
    return it == _index.end() ? nullptr : &_entries[it->second].second;
  }
  template <class Key>
  bool Contains(const Key& key) const {
    return _index.find(key) != _index.end();
  }
  template <class Key>
  V& At(const Key& key) {
    if (V* v = Find(key)) return *v;
    throw KeyNotFoundException(detail::KeyText(key));
  }
  template <class Key>
  const V& At(const Key& key) const {
    if (const V* v = Find(key)) return *v;
    throw KeyNotFoundException(detail::KeyText(key));
  }

  // False (and nothing changed) when the key is already there.
  bool Insert(K key, V value) {
    if (Contains(key)) return false;
    // The size before the append is the new pair's position, 0 for the first. The key is copied
    // here because the next line moves it away.
    _index.emplace(key, _entries.size());
    _entries.emplace_back(std::move(key), std::move(value));
    return true;
  }
  // Replaces the value in place (keeping the key's position) or appends.
  void InsertOrAssign(K key, V value) {
    if (V* v = Find(key)) {
      *v = std::move(value);
      return;
    }
    Insert(std::move(key), std::move(value));
  }
  template <class Key>
  bool Erase(const Key& key) {
    auto it = _index.find(key);
    if (it == _index.end()) return false;
    std::size_t at = it->second;
    _index.erase(it);
    _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(at));
    // Pairs behind the gap have moved down by one: erasing a from a, b, c leaves b at 0 and c at
    // 1. This makes Erase linear in the size.
    for (auto& [k, i] : _index)
      if (i > at) --i;
    return true;
  }
  void Clear() {
    _entries.clear();
    _index.clear();
  }
  void Reserve(std::size_t n) { _entries.reserve(n); }

 private:
  std::vector<value_type> _entries;
  std::map<K, std::size_t, std::less<>> _index;
};

}  // namespace vtx
