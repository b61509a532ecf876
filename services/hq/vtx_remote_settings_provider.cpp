/*
 * Publishes the outcome of the settings request in two steps: the received flag and its event
 * change at once, while the initialized flag and the deferred actions follow after a fixed update.
 */
#include "services/hq/vtx_remote_settings_provider.h"

#include <memory>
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
  std::weak_ptr<bool> alive = _alive;
  CoroutineController::DoAfterFixedUpdate(
      [this, alive, received] {
        if (!alive.lock()) return;
        // Set before raising, so an action added by a handler runs at once.
        _isInitialized = true;
        Initialized.Raise(received);
      },
      std::string("hqRemoteSettingsInitialization"), false);
}

}  // namespace vtx
