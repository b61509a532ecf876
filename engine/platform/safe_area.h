#pragma once
// The part of the screen nothing covers: a phone's notch, rounded corners
// and gesture bar take pixels from its edges. The UI's root canvas lays out
// inside it. Zero on the desktop; the page's safe-area insets in the browser.
namespace engine {

class SafeArea {
 public:
  // Drawable pixels taken from each edge.
  struct Insets {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Insets&) const = default;
  };

  // The insets last read (none before the first Refresh).
  static Insets Current();
  // Reads the platform's insets again (the window does it when its size
  // changes): the page's CSS safe-area insets in the browser, in the
  // canvas's pixels; nothing elsewhere, where they stay as set.
  static void Refresh();
  // For a platform that learns them another way, and for tests.
  static void Set(Insets insets);
};

}  // namespace engine
