#pragma once
// Canvas: the root of a screen-space UI. Its rect transform covers the screen
// and its scale turns canvas units into pixels, chosen the way a canvas
// scaler does: a constant factor, or the factor that fits the reference
// resolution (1125 x 2436) by the screen's width, its height, or a blend of
// the two (0 = width, 1 = height, in between on a logarithmic scale).
//
// Canvases draw by sorting order (higher on top; equal orders in the order
// they were enabled). A canvas inside another is part of it unless it
// overrides the sorting, in which case it draws as a canvas of its own.
#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/platform/safe_area.h"

namespace engine {

template <class T>
class TypeInfo;

class RectTransform;

class Canvas : public Behaviour {
 public:
  static void Reflect(TypeInfo<Canvas>& t);

  enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

  Canvas();
  ~Canvas() override;

  int SortingOrder() const { return _sortingOrder; }
  void SetSortingOrder(int order) { _sortingOrder = order; }
  bool OverrideSorting() const { return _overrideSorting; }
  void SetOverrideSorting(bool on) { _overrideSorting = on; }

  ScaleMode GetScaleMode() const { return _scaleMode; }
  void SetScaleMode(ScaleMode mode);
  Vector2 ReferenceResolution() const { return _referenceResolution; }
  void SetReferenceResolution(Vector2 resolution);
  float MatchWidthOrHeight() const { return _matchWidthOrHeight; }
  void SetMatchWidthOrHeight(float match);
  // ConstantPixelSize only.
  void SetConstantScaleFactor(float factor);
  // Pixels per canvas unit of this canvas (of its root for a nested one).
  float ScaleFactor() const;
  // Text at the canvas's scale lays its glyph bitmaps on whole screen
  // pixels (moving each by up to half a pixel), which keeps small text
  // sharp. A nested canvas follows its root.
  bool PixelPerfect() const;
  void SetPixelPerfect(bool on) { _pixelPerfect = on; }

  // A canvas that draws on its own: a root, or a nested one that overrides
  // the sorting.
  bool IsDrawRoot() const;
  Canvas* RootCanvas();
  RectTransform* GetRectTransform() const;

  // Fits a root canvas to the screen again if the screen or the scaling
  // changed since the last time. The UI calls it before drawing and before
  // every raycast.
  void Refresh();
  std::uint64_t EnableSerial() const { return _enableSerial; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  float ComputeScale() const;

  int _sortingOrder = 0;
  bool _overrideSorting = false;
  ScaleMode _scaleMode = ScaleMode::ScaleWithScreenSize;
  Vector2 _referenceResolution{1125, 2436};
  float _matchWidthOrHeight = 0;
  float _constantScale = 1;
  bool _pixelPerfect = false;
  // What the root was last fitted to.
  int _fittedWidth = -1, _fittedHeight = -1;
  float _fittedScale = -1;
  SafeArea::Insets _fittedInsets;
  std::uint64_t _enableSerial = 0;
};

}  // namespace engine
