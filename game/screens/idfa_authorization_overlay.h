#pragma once
// IDFAAuthorizationOverlay: the game's own word before the platform's
// tracking prompt. "Allow" goes on to the platform's prompt and the overlay
// closes when that is answered; "Later" closes it and lets the waiting
// attempt go on. Each decision is reported to analytics and attribution
// once HQ is up. Every opening counts in a stored counter that only grows.
#include <memory>
#include <string>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "framework/navigation/overlay_view.h"
#include "framework/runtime/vtx_log.h"
#include "game/screens/idfa_authorization_overlay_params.h"
#include "services/analytics/idfa_authorization_status.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace vtx {
class RemoteString;
}

namespace game {

class IDFAAuthorizationOverlay : public VertexNavigation::OverlayView {
 public:
  static constexpr const char* ContentTypeName = "IDFAAuthorizationOverlay";
  static constexpr const char* TotalShowCountKey = "attOverlayTotalShowCountKey";

  static void Reflect(engine::TypeInfo<IDFAAuthorizationOverlay>& t);

  IDFAAuthorizationOverlay();
  ~IDFAAuthorizationOverlay() override;

  void Awake() override;
  void AllowClicked();
  void LaterClicked();

  // How often the overlay was ever shown on this install.
  static int TotalShowCount();
  const std::shared_ptr<IDFAAuthorizationOverlayParams>& CurrentParams() const { return _params; }
  engine::Button* AllowButton() const { return _allowButton.Get(); }
  engine::Button* LaterButton() const { return _laterButton.Get(); }
  engine::Image* GlowImage() const { return _glowImage.Get(); }
  bool IsGlowing() const { return _glowTween.IsActive(); }

 protected:
  void Open(std::shared_ptr<VertexNavigation::Models::OverlayParams> params) override;
  void Close() override;

 private:
  static void SetTotalShowCount(int value);
  void OnAuthorizationStatusChanged(vtx::IDFAAuthorizationStatus status);
  void SetButtonsInteractable(bool on);
  void CloseThroughManager();
  void StopGlow();
  void ReportDecision(const std::string& decision);

  engine::Ptr<engine::Text> _headerText;
  engine::Ptr<engine::Text> _descriptionText;
  engine::Ptr<engine::Button> _laterButton;
  engine::Ptr<engine::Button> _allowButton;
  engine::Ptr<engine::Image> _glowImage;

  std::unique_ptr<vtx::RemoteString> _headerString;
  std::unique_ptr<vtx::RemoteString> _descriptionString;
  std::shared_ptr<IDFAAuthorizationOverlayParams> _params;
  engine::TweenHandle _glowTween;
  engine::Color _initialGlowColor = engine::Color::White();
  engine::Subscription _statusSubscription;
  engine::EventToken _laterToken = 0;
  engine::EventToken _allowToken = 0;
  bool _decided = false;
  vtx::VtxLog Log{"IDFAAuthorizationOverlay", vtx::DebugLevels::Debug};
};

}  // namespace game
