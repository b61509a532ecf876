#pragma once
// The analytics services the dispatcher has connectors for.

namespace vtx {

enum class SupportedAnalyticsTools : int { GameAnalytics = 0, EngineAnalytics = 1 };

}  // namespace vtx
