#pragma once
// StatDictionary: the table of stats by key, in declaration order, that owns
// its stat objects.
//
// Loading a stored value replaces the stat object under its key. The object
// it replaces is kept alive (retired, no longer in the table) for the rest of
// the table's life, so code that took a pointer to a default before the
// store started reads a stale value instead of freed memory.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/stats/base_stat.h"
#include "framework/runtime/ordered_map.h"

namespace vtx {

class StatDictionary {
 public:
  using Map = OrderedMap<std::string, std::unique_ptr<BaseStat>>;

  StatDictionary() = default;
  StatDictionary(const StatDictionary&) = delete;
  StatDictionary& operator=(const StatDictionary&) = delete;

  // Adds a stat under a new key; raises DuplicateKeyException for a key that
  // is already there.
  void Add(std::string key, std::unique_ptr<BaseStat> stat) {
    std::string copy = key;
    if (!_stats.Insert(std::move(key), std::move(stat))) throw DuplicateKeyException(copy);
  }
  template <class S, class... Args>
  S& Emplace(std::string key, Args&&... args) {
    auto stat = std::make_unique<S>(std::forward<Args>(args)...);
    S& ref = *stat;
    Add(std::move(key), std::move(stat));
    return ref;
  }

  bool Contains(std::string_view key) const { return _stats.Contains(key); }
  BaseStat* Find(std::string_view key) const {
    auto* slot = _stats.Find(key);
    return slot ? slot->get() : nullptr;
  }
  // Raises KeyNotFoundException for a key that is not there.
  BaseStat& At(std::string_view key) const { return *_stats.At(key); }

  // Puts `stat` in place of the stat under `key`, keeping the key's position.
  void Replace(std::string_view key, std::unique_ptr<BaseStat> stat) {
    auto& slot = _stats.At(key);
    _retired.push_back(std::move(slot));
    slot = std::move(stat);
  }

  void Clear() {
    _stats.Clear();
    _retired.clear();
  }
  std::size_t Count() const { return _stats.size(); }
  auto begin() const { return _stats.begin(); }
  auto end() const { return _stats.end(); }

 private:
  Map _stats;
  std::vector<std::unique_ptr<BaseStat>> _retired;
};

}  // namespace vtx
