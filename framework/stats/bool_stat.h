/*
 * Accepts reads and writes as bool alone, and becomes dirty when a write flips the value.
 */
#pragma once
// BoolStat: an on/off stat.
#include "framework/stats/base_stat.h"
#include "framework/stats/obscured.h"

namespace vtx {

class BoolStat final : public BaseStat {
 public:
  explicit BoolStat(bool current) : _current(current) {}

  bool Current() const { return _current; }
  const StatType& GetStatType() const override { return StatTypeOf<bool>(); }

 protected:
  void GetValue(const StatType& requested, void* out) override;
  bool SetValue(const StatType& given, const void* value) override;

 private:
  // Wrapped for storage; Current() and GetValue() convert it back to a plain bool.
  Obscured<bool> _current;
};

}  // namespace vtx
