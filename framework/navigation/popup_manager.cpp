/*
 * Lets popups through one at a time. Register and Restore put an entry into the waiting list and
 * start the draining routine, which waits until ShouldOpen agrees, checks the active panel's
 * animations, then pops the front entry and opens or restores it. The routine ends once a popup is
 * shown, and ContentClosed starts it again a fixed update after the close. When a panel stands in
 * the way the routine ends too, and the manager subscribes to panel events whose handlers start it
 * anew. The public Open bypasses the list.
 */
#include "framework/navigation/popup_manager.h"

#include <algorithm>

#include "engine/assets/type_info.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/ui/canvas.h"
#include "framework/navigation/nav.h"
#include "framework/navigation/panel_animations_handler.h"
#include "framework/navigation/panel_manager.h"
#include "framework/runtime/coroutine_controller.h"

namespace VertexNavigation {

void PopupManager::ListContainer::Reflect(engine::TypeInfo<ListContainer>& t) {
  t.Field("List", &ListContainer::List);
}

bool PopupManager::ListContainer::Contains(const std::string& contentType) const {
  return std::find(List.begin(), List.end(), contentType) != List.end();
}

// RestoreArgs take no part, since std::any has no equality of its own; two entries without
// parameters match when their Restore flags do.
bool PopupManager::ViewInfo::operator==(const ViewInfo& other) const {
  bool sameParams = Params ? Params->Equals(other.Params.get()) : other.Params == nullptr;
  return sameParams && Restore == other.Restore;
}

void PopupManager::Reflect(engine::TypeInfo<PopupManager>& t) {
  t.Base<ContentManagerBase>();
  t.Field("_popupsWithTransparentBackground", &PopupManager::_popupsWithTransparentBackground);
  t.Field("_panelBlackListDictionary", &PopupManager::_panelBlackListDictionary);
  t.Field("_noDuplicateList", &PopupManager::_noDuplicateList);
  t.Field("MainCamera", &PopupManager::MainCamera);
  t.Field("UiCamera", &PopupManager::UiCamera);
  t.Field("BlurMaterial", &PopupManager::BlurMaterial);
  t.Field("ShouldOpenPopup", &PopupManager::ShouldOpenPopup);
  t.Method("Close", static_cast<void (PopupManager::*)()>(&PopupManager::Close));
  t.Method("CloseNow", static_cast<void (PopupManager::*)()>(&PopupManager::CloseNow));
  t.Method("CloseButtonClicked", &PopupManager::CloseButtonClicked);
}

PopupManager::PopupManager() { Log = vtx::VtxLog("PopupManager", vtx::DebugLevels::Info); }

PopupManager::ViewInfo PopupManager::CreateOpenInfo(std::shared_ptr<Models::PopupParams> params) {
  return ViewInfo{std::move(params), false, {}};
}

// Params stays null when the view is undefined, never opened or holds parameters that are not
// PopupParams; Restore takes that null as its sign to refuse.
PopupManager::ViewInfo PopupManager::CreateRestoreInfo(const std::string& contentType, std::any restoreArgs) {
  std::shared_ptr<Models::PopupParams> last;
  const ContentDefinitionDictionary& table = Definitions();
  if (table.ContainsKey(contentType))
    if (ContentBase* view = table[contentType].Get())
      last = std::dynamic_pointer_cast<Models::PopupParams>(view->Params());
  return ViewInfo{std::move(last), true, std::move(restoreArgs)};
}

void PopupManager::Awake() {
  // The instance id keeps the keys of two managers apart, so that stopping one routine does not
  // stop the other's.
  _openFromQueueCoroutine = std::string(OpenFromQueue(false).DefaultKey()) + "#" + std::to_string(InstanceId());
}

void PopupManager::Start() {
  ContentManagerBase::Start();
  // Without a canvas the order stays 0 and popups get 5; a canvas of order 10 gives 15.
  if (auto* canvas = GetGameObject()->GetComponent<engine::Canvas>()) _parentOrder = canvas->SortingOrder();
}

void PopupManager::OnDestroy() {
  ListenForPanelOpening(false);
  if (auto* source = dynamic_cast<IPanelAnimationsHandler*>(_animationsSource.Get()))
    source->AllAnimationsFinished.Remove(this, &PopupManager::OnAllPanelAnimationsFinished);
  _animationsSource.Reset();
  StopDraining();
}

PopupView* PopupManager::ActivePopupView() const { return dynamic_cast<PopupView*>(ActiveView()); }

bool PopupManager::AcceptsView(const ContentBase& view) const { return dynamic_cast<const PopupView*>(&view) != nullptr; }

// No parameters, no active panel or a panel without an entry in the dictionary all mean that
// nothing is held back.
bool PopupManager::IsBlacklisted(const Models::PopupParams* params) const {
  if (params == nullptr) return false;
  PanelManager* panels = Nav::Panel();
  ContentBase* panel = panels ? panels->ActiveView() : nullptr;
  if (panel == nullptr || !_panelBlackListDictionary.ContainsKey(panel->ContentType)) return false;
  return _panelBlackListDictionary[panel->ContentType].Contains(params->ContentType);
}

// With false this only answers. With true, a popup held back by the panel also ends the draining
// routine and subscribes to the next panel opening, so nothing polls meanwhile. A switched-off
// ShouldOpenPopup alone does not subscribe: the routine then asks again each frame until it is
// turned on.
bool PopupManager::ShouldOpen(bool shouldRegisterForPanelOpen) {
  ViewInfo front = _waitStackQueue.PeekStack();
  const bool empty = _waitStackQueue.Count() == 0;
  // A forced entry at the front opens whatever the rules and the switch say.
  if (!empty && front.Params && front.Params->ForceShow) return true;
  bool clear = true;
  if (ActivePopupView() != nullptr)
    clear = !IsBlacklisted(std::dynamic_pointer_cast<Models::PopupParams>(ActiveParams()).get());
  if (clear) {
    if (empty) return ShouldOpenPopup;
    bool held = IsBlacklisted(front.Params.get());
    if (!shouldRegisterForPanelOpen || !held) return ShouldOpenPopup && !held;
  } else if (!shouldRegisterForPanelOpen) {
    return false;
  }
  // Wait for the next panel.
  ListenForPanelOpening(true);
  // When the routine itself is calling, it still runs on to its next yield, which lets it raise
  // AllPopupsClosed.
  StopDraining();
  return false;
}

// Unsubscribes first in either case, so at most one panel manager is heard, and only once.
void PopupManager::ListenForPanelOpening(bool on) {
  if (ContentManagerBase* source = _panelOpeningSource.Get())
    source->Opening.Remove(this, &PopupManager::PanelOnOpened);
  _panelOpeningSource.Reset();
  if (!on) return;
  if (PanelManager* panels = Nav::Panel()) {
    panels->Opening.Add(this, &PopupManager::PanelOnOpened);
    _panelOpeningSource = panels;
  }
}

// Hears a single opening, then lets go. The animations of the former panel no longer matter, so
// that listener goes as well, and the draining looks at the new panel afresh.
void PopupManager::PanelOnOpened(const std::string&) {
  ListenForPanelOpening(false);
  if (auto* source = dynamic_cast<IPanelAnimationsHandler*>(_animationsSource.Get()))
    source->AllAnimationsFinished.Remove(this, &PopupManager::OnAllPanelAnimationsFinished);
  _animationsSource.Reset();
  StartDraining(false);
}

void PopupManager::Register(const std::string& contentType, NavigationType navigationType) {
  Register(std::make_shared<Models::PopupParams>(contentType, navigationType, false));
}

void PopupManager::Register(std::shared_ptr<Models::PopupParams> params) {
  if (!params) {
    Log.Error("Content Params could NOT be found!");
    return;
  }
  Log.Debug("REGISTER POPUP: " + params->ToString());
  ViewInfo entry = CreateOpenInfo(params);
  // Refusal comes before the event and the change of NavigationType, so a discarded request leaves
  // no trace but the log.
  if (_noDuplicateList.Contains(params->ContentType) &&
      (CompareActiveContentType(params->ContentType) || ExistsInQueue(params->ContentType))) {
    Log.Error("Same content with type " + params->ContentType + " exists in queue. Discarding...");
    return;
  }
  IncomingPopupScreen.Raise();
  // A request also goes to the front when the present front entry cannot open: queued behind it,
  // the request would have to wait for a panel although it may open itself. The entry shares this
  // object, so the changed type is seen there and by the caller.
  if (IsBlacklisted(params.get()) || !ShouldOpen(false)) params->NavigationType = NavigationType::Stack;
  if (params->NavigationType == NavigationType::Stack)
    _waitStackQueue.Push(std::move(entry));
  else
    _waitStackQueue.Enqueue(std::move(entry));
  StartDraining(false);
}

// The no-duplicate list is not consulted, and the blacklist only later, when the routine asks
// ShouldOpen.
bool PopupManager::Restore(const std::string& contentType, std::any restoreArgs) {
  ViewInfo entry = CreateRestoreInfo(contentType, std::move(restoreArgs));
  if (!entry.Params) {
    Log.Error("ATTEMPTED TO RESTORE A POPUP NEVER OPENED BEFORE! THIS IS NOT ALLOWED!");
    return false;
  }
  Log.Debug("REGISTER POPUP FOR RESTORE: " + entry.Params->ToString());
  IncomingPopupScreen.Raise();
  _waitStackQueue.Push(std::move(entry));
  StartDraining(false);
  return true;
}

void PopupManager::StartDraining(bool skipAnimations) {
  vtx::CoroutineController::StartCoroutine(OpenFromQueue(skipAnimations), _openFromQueueCoroutine, true);
}

void PopupManager::StopDraining() {
  // Nothing to stop before Awake has set the key or while no routine runs under it.
  if (!_openFromQueueCoroutine.empty() && vtx::CoroutineController::Coroutines().count(_openFromQueueCoroutine))
    vtx::CoroutineController::StopCoroutine(_openFromQueueCoroutine);
}

engine::Routine PopupManager::OpenFromQueue(bool skipAnimations) {
  bool reported = false;
  while (true) {
    bool ok = ShouldOpen(true);
    // Nothing is shown and nothing may open now (held back, or switched
    // off): said once, so that the dimming does not stay over an empty
    // screen and keep the player's touches from the panel.
    if (!ok && !reported && ActiveView() == nullptr) {
      reported = true;
      AllPopupsClosed.Raise();
    }
    // Waits even after a yes, so a popup opens at the end of a frame and not inside the call that
    // asked for it.
    co_yield engine::WaitForEndOfFrame{};
    if (ok) break;
  }
  // The answer was given before the yield, and ShouldOpen does not refuse merely because a popup
  // is shown. ContentClosed restarts the routine when that popup goes.
  if (ActiveView() != nullptr) co_return;
  if (!skipAnimations) {
    PanelManager* panels = Nav::Panel();
    PanelView* panel = panels ? panels->ActivePanelView() : nullptr;
    auto* handler = dynamic_cast<IPanelAnimationsHandler*>(panel);
    if (handler != nullptr && !handler->IsAnimationsFinished()) {
      if (auto* old = dynamic_cast<IPanelAnimationsHandler*>(_animationsSource.Get()))
        old->AllAnimationsFinished.Remove(this, &PopupManager::OnAllPanelAnimationsFinished);
      handler->AllAnimationsFinished.Add(this, &PopupManager::OnAllPanelAnimationsFinished);
      _animationsSource = panel;
      // A panel that gives way before its animations end never reports
      // them: the next panel to open is heard instead.
      ListenForPanelOpening(true);
      // As above: nothing is shown while the panel animates.
      if (!reported) AllPopupsClosed.Raise();
      co_return;
    }
  }
  if (_waitStackQueue.Count() == 0) {
    AllPopupsClosed.Raise();
    co_return;
  }
  // Removed before it is tried, so a failing entry is not tried again and the restarts below end
  // when the list is empty.
  ViewInfo entry = _waitStackQueue.Pop();
  ContentBase* opened = entry.Restore ? RestoreEntry(entry) : Open(entry.Params);
  // An entry that cannot open is lost, but the ones behind it still open.
  if (opened == nullptr && ActiveView() == nullptr) StartDraining(false);
}

// Drops the fallback on the next panel opening too, and drains with true so that the same panel's
// animations are not asked about again.
void PopupManager::OnAllPanelAnimationsFinished(bool) {
  if (auto* source = dynamic_cast<IPanelAnimationsHandler*>(_animationsSource.Get()))
    source->AllAnimationsFinished.Remove(this, &PopupManager::OnAllPanelAnimationsFinished);
  _animationsSource.Reset();
  ListenForPanelOpening(false);
  StartDraining(true);
}

ContentBase* PopupManager::Open(const std::string& contentType, NavigationType navigationType) {
  return Open(std::make_shared<Models::PopupParams>(contentType, navigationType, false));
}

ContentBase* PopupManager::Open(std::shared_ptr<Models::PopupParams> params) {
  ContentBase* view = Initialize(params);
  if (view == nullptr) return nullptr;
  params->SortingOrder = _parentOrder + 5;
  return static_cast<PopupView*>(view)->OpenPopup(std::move(params)) ? view : nullptr;
}

// Works on the parameters of the earlier opening, which are shared and not copied, so their
// SortingOrder is updated in place.
ContentBase* PopupManager::RestoreEntry(const ViewInfo& entry) {
  ContentBase* view = Initialize(entry.Params);
  if (view == nullptr) return nullptr;
  entry.Params->SortingOrder = _parentOrder + 5;
  return static_cast<PopupView*>(view)->RestorePopup(entry.RestoreArgs) ? view : nullptr;
}

void PopupManager::Close(const std::string& contentType) {
  if (ActiveView() == nullptr || CompareActiveContentType(contentType))
    Close();
  else
    Log.Warning("Popup is NOT active: " + contentType);
}

void PopupManager::CloseNow(const std::string& contentType) {
  if (ActiveView() == nullptr || CompareActiveContentType(contentType))
    CloseNow();
  else
    Log.Warning("Popup is NOT active: " + contentType);
}

void PopupManager::Close() {
  Log.Debug("Closing...");
  ContentManagerBase::Close();
  if (PopupView* popup = ActivePopupView()) {
    Log.Warning("Closing active view...", "Close");
    popup->ClosePopup();
  }
}

void PopupManager::CloseNow() {
  Log.Debug("Closing Now!");
  ContentManagerBase::Close();
  if (PopupView* popup = ActivePopupView()) {
    Log.Warning("Closing active view Now!", "Close");
    popup->ClosePopupNow();
  }
}

void PopupManager::CloseButtonClicked() {
  PopupView* popup = ActivePopupView();
  if (popup == nullptr) {
    Log.Error("ActivePopupView is NULL!");
    return;
  }
  popup->CloseButtonClicked();
}

void PopupManager::ContentClosed(bool isSuccess) {
  ContentManagerBase::ContentClosed(isSuccess);
  // The delayed call may outlive this manager, so it holds an engine::Ptr and checks it instead of
  // capturing this.
  engine::Ptr<PopupManager> self(this);
  vtx::CoroutineController::DoAfterFixedUpdate(
      [self] {
        if (PopupManager* manager = self.Get()) manager->StartDraining(false);
      },
      std::nullopt, true);
}

PopupView* PopupManager::GetPopupView(const std::string& contentType) {
  const ContentDefinitionDictionary& table = Definitions();
  if (!table.ContainsKey(contentType)) throw vtx::KeyNotFoundException(contentType);
  return dynamic_cast<PopupView*>(table[contentType].Get());
}

// Covers restores as well as opens, but not a popup opened from the list, which has already left
// it.
bool PopupManager::ExistsInQueue(const std::string& contentType) const {
  for (const ViewInfo& entry : _waitStackQueue)
    if (entry.Params && entry.Params->ContentType == contentType) return true;
  return false;
}

}  // namespace VertexNavigation
