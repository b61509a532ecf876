#pragma once
// StringStat: a text stat, and the base of the collection stats, which keep
// their collection's JSON text as their string value.
#include <string>

#include "framework/stats/base_stat.h"
#include "framework/stats/obscured.h"

namespace vtx {

class StringStat : public BaseStat {
 public:
  explicit StringStat(const std::string& current) : _current(current) {}

  std::string Current() const { return _current; }
  const StatType& GetStatType() const override { return StatTypeOf<std::string>(); }

  // Rebuilds the stat from stored text; collection stats parse it, a plain
  // text stat has nothing to rebuild.
  virtual void Reconstruct(const std::string& value);

 protected:
  void SetCurrent(const std::string& text) { _current = text; }
  bool CurrentEquals(const std::string& text) const { return _current.Equals(text); }

  void GetValue(const StatType& requested, void* out) override;
  bool SetValue(const StatType& given, const void* value) override;

 private:
  Obscured<std::string> _current;
};

}  // namespace vtx
