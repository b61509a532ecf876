#include "services/hq/vtx_remote_settings_provider.h"

#include <memory>

#include "framework/runtime/coroutine_controller.h"

namespace vtx {

void VtxRemoteSettingsProvider::DoAfterInitialized(std::function<void()> action) {
  if (!action) return;
  if (_isInitialized) {
    action();
    return;
  }
  auto token = std::make_shared<engine::EventToken>(0);
  *token = Initialized.Add([this, token, action = std::move(action)](bool) {
    Initialized.Remove(*token);
    action();
  });
}

void VtxRemoteSettingsProvider::SetRemoteSettingsReceived(bool received) {
  _isRemoteSettingsReceived = received;
  RemoteSettingsReceived.Raise(received);
  CoroutineController::DoAfterFixedUpdate(
      [this, received] {
        _isInitialized = true;
        Initialized.Raise(received);
      },
      std::string("hqRemoteSettingsInitialization"), false);
}

void VtxRemoteSettingsProvider::ResetState() {
  _isInitialized = false;
  _isRemoteSettingsReceived = false;
  Initialized.Clear();
  RemoteSettingsReceived.Clear();
}

}  // namespace vtx
