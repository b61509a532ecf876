/*
 * Activates and deactivates a view's scene object, and passes its lifecycle on through events and
 * the callbacks taken from the current parameters.
 */
#include "framework/navigation/content_base.h"

#include "engine/assets/type_info.h"
#include "engine/core/game_object.h"
#include "framework/navigation/safe_call.h"

namespace VertexNavigation {

void ContentBase::Reflect(engine::TypeInfo<ContentBase>& t) {
  t.Field("OpeningAudioClip", &ContentBase::OpeningAudioClip);
  t.Field("ClosingAudioClip", &ContentBase::ClosingAudioClip);
}

void ContentBase::Initialize(std::shared_ptr<Models::ContentParams> params) {
  _params = std::move(params);
  // Null parameters replace the stored ones, but the callbacks and content type of the previous
  // opening stay.
  if (!_params) return;
  OpenCallback = _params->OpenCallback;
  CloseCallback = _params->CloseCallback;
  ContentType = _params->ContentType;
}

void ContentBase::InternalActivateContent() {
  GetGameObject()->SetActive(true);
  Opening.Raise();
}

void ContentBase::Open(std::shared_ptr<Models::ContentParams> params) {
  Initialize(std::move(params));
  InternalActivateContent();
}

void ContentBase::Close() { GetGameObject()->SetActive(false); }

void ContentBase::OnOpening() { Opening.Raise(); }

void ContentBase::OnOpened() {
  Opened.Raise();
  // A copy: the callback may open this view again, which replaces it.
  auto callback = OpenCallback;
  detail::SafeCall(_log, "The open callback", callback);
}

void ContentBase::OnClosed() {
  // The event comes before the callback: a listening manager has then dropped this view as active,
  // so the callback can ask for another opening.
  Closed.Raise(_isSuccess);
  auto callback = CloseCallback;
  detail::SafeCall(_log, "The close callback", callback, _isSuccess);
}

}  // namespace VertexNavigation
