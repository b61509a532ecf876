/*
 * Numbers the ad formats; a zero-initialised value reads as None.
 */
#pragma once

namespace vtx {

enum class AdFormat { None = 0, Banner = 1, Interstitial = 2, RewardedVideo = 3, Native = 4 };

}  // namespace vtx
