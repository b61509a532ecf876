#include "services/hq/vtx_remote_settings_provider.h"

#include <utility>

#include "framework/runtime/coroutine_controller.h"
#include "services/hq/vtx_hq_do_after_event.h"

namespace vtx {

void VtxRemoteSettingsProvider::DoAfterInitialized(std::function<void()> action) {
  if (!action) return;
  if (_isInitialized) {
    action();
    return;
  }
  // Whatever the flag: the settings arrived or were given up.
  DoAfterEvent(Initialized, [action = std::move(action)](bool) { action(); });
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
