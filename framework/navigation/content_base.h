#pragma once
// ContentBase: a view, the scene component behind one content type. Views are
// placed in the scene, never made at run time: opening a view activates its
// scene object, closing deactivates it, and the same view serves every
// opening of its content type.
//
// A view goes: inactive -> activated (object active, Opening) -> opened
// (OnOpened, after its opening animation if any) -> closing -> inactive
// (OnClosed). A closed view keeps its last Params.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "framework/navigation/content_params.h"
#include "framework/runtime/vtx_log.h"

namespace engine {
template <class T>
class TypeInfo;
}

namespace VertexNavigation {

class ContentBase : public engine::Behaviour {
 public:
  static void Reflect(engine::TypeInfo<ContentBase>& t);

  // Set from the parameters each time the view is initialised.
  std::string ContentType;
  // Resource paths of the view's sounds, configured; the library plays none.
  std::string OpeningAudioClip;
  std::string ClosingAudioClip;
  std::function<void(bool)> CloseCallback;
  std::function<void()> OpenCallback;

  // The parameters of the current or last opening.
  const std::shared_ptr<Models::ContentParams>& Params() const { return _params; }

  // The owning manager hears Opened and Closed.
  engine::OwnedEvent<ContentBase> Opened;
  engine::OwnedEvent<ContentBase, bool> Closed;
  engine::OwnedEvent<ContentBase> Opening;

  virtual void Open(std::shared_ptr<Models::ContentParams> params);
  virtual void Close();
  virtual void OnOpened();
  virtual void OnClosed();
  void OnOpening();

 protected:
  ContentBase() = default;

  void Initialize(std::shared_ptr<Models::ContentParams> params);
  void InternalActivateContent();

  bool IsSuccess() const { return _isSuccess; }
  void SetIsSuccess(bool success) { _isSuccess = success; }

 private:
  std::shared_ptr<Models::ContentParams> _params;
  bool _isSuccess = false;
  vtx::VtxLog _log{"ContentBase", vtx::DebugLevels::Info};
};

}  // namespace VertexNavigation
