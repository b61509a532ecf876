#pragma once
// TutorialType: the kinds of hint the tutorial controller can show.
namespace game {

// Swipe has no hint view; the values are stable (scenes store them).
enum class TutorialType { Tap = 0, Drag = 1, Hold = 2, Swipe = 3 };

}  // namespace game
