/*
 * Keeps the table pointer and the logger in the current context, so Initialize has to run in that
 * context before a lookup can succeed.
 */
#include "framework/stats/temp_stats.h"

#include "framework/runtime/vtx_context.h"

namespace vtx {
namespace {
TempStatsState& State() { return Context::Current().Get<TempStatsState>(); }
}  // namespace

VtxLog& TempStats::Log() { return State().log; }

void TempStats::Initialize(StatDictionary& stats) { State().stats = &stats; }

BaseStat& TempStats::Lookup(std::string_view statKey) {
  StatDictionary* stats = State().stats;
  // Before Initialize every key counts as missing, so callers see the same exception type either
  // way.
  if (!stats) throw KeyNotFoundException(std::string(statKey));
  return stats->At(statKey);
}

}  // namespace vtx
