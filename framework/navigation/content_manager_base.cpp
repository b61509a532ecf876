/*
 * Looks up views by content type and tracks the one that is active. Initialize checks a request,
 * makes its view active and listens to it; the view's own Opened and Closed events then drive
 * ContentOpened and ContentClosed, which pass the news on under the content type. Close merely
 * raises Closing, so the active view and its parameters stay set until the view reports that it
 * closed. CloseAndDo builds on that, holding one action until Closed has been raised.
 */
#include "framework/navigation/content_manager_base.h"

#include "engine/assets/type_info.h"
#include "framework/navigation/safe_call.h"
#include "framework/runtime/coroutine_controller.h"

namespace VertexNavigation {
namespace {
constexpr const char* kDefaultVariation = "Default";
}

void ContentManagerBase::Reflect(engine::TypeInfo<ContentManagerBase>& t) {
  t.Field("Variations", &ContentManagerBase::Variations);
  t.Method("Close", &ContentManagerBase::Close);
}

// Gives a manager built in code a default table, so lookups and AddDefinition work without scene
// data.
ContentManagerBase::ContentManagerBase() { Variations.Set(kDefaultVariation, ContentDefinitionDictionary()); }

const ContentDefinitionDictionary& ContentManagerBase::Definitions() {
  // One variation exists today; the name stays a variable so that a chosen
  // one can be looked up the same way.
  const std::string selected = kDefaultVariation;
  if (selected.empty())
    Log.Error("Selected variation string is null or empty. Fallback to Default.");
  else if (!Variations.ContainsKey(selected))
    Log.Error("Variation " + selected + " definitions does not exist. Fallback to Default.");
  if (!Variations.ContainsKey(kDefaultVariation)) {
    // Scene data without a default table: the manager shows nothing, rather
    // than failing every lookup.
    static const ContentDefinitionDictionary empty;
    return empty;
  }
  return Variations[kDefaultVariation];
}

void ContentManagerBase::Start() {
  for (const auto& [contentType, view] : Definitions()) {
    ContentBase* content = view.Get();
    if (content == nullptr) continue;
    if (!AcceptsView(*content)) {
      Log.Error(contentType + "'s view is no " + ViewKind() + "; this manager cannot open it.");
      continue;
    }
    // typeid yields the view's actual class, as ContentBase is polymorphic. emplace keeps the
    // first entry, so if two content types share a view class, the class stays mapped to the first
    // one met.
    auto [it, added] = _typeDictionary.emplace(std::type_index(typeid(*content)), contentType);
    if (!added)
      Log.Error("Content types " + it->second + " and " + contentType +
                " have views of the same class; only one view of a class is allowed in a manager.");
  }
}

void ContentManagerBase::AddDefinition(const std::string& contentType, ContentBase* content,
                                       const std::string& variation) {
  // Views added under a variation other than Default are stored but not found by Initialize, which
  // searches the table Definitions returns.
  if (!Variations.ContainsKey(variation)) {
    Log.Warning("Variation " + variation + " does not exist. Adding new.");
    Variations.Set(variation, ContentDefinitionDictionary());
  }
  ContentDefinitionDictionary& table = Variations[variation];
  if (table.ContainsKey(contentType)) {
    Log.Error(contentType + " alreadys EXISTS in definitions!");
    return;
  }
  table.Set(contentType, engine::Ptr<ContentBase>(content));
}

ContentBase* ContentManagerBase::Initialize(std::shared_ptr<Models::ContentParams> contentParams) {
  // The checks come before the first event, so a refused request leaves the active view untouched.
  if (!contentParams) {
    Log.Error("Content Params could NOT be found!");
    return nullptr;
  }
  const ContentDefinitionDictionary& table = Definitions();
  if (!table.ContainsKey(contentParams->ContentType)) {
    Log.Error("Content Definition could NOT be found!");
    return nullptr;
  }
  ContentBase* view = table[contentParams->ContentType].Get();
  if (view == nullptr) {
    Log.Error("Content Definition could NOT be found!");
    return nullptr;
  }
  if (!AcceptsView(*view)) {
    Log.Error(contentParams->ContentType + "'s view is no " + ViewKind() + "; this manager cannot open it.");
    return nullptr;
  }
  // Copied because contentParams is moved from below, while ActiveViewChanged still needs the
  // name.
  const std::string contentType = contentParams->ContentType;
  Opening.Raise(contentType);
  _activeParams = std::move(contentParams);
  _activeView = view;
  ActiveViewChanged.Raise(contentType);
  // Never twice: a view that closed before it opened is still heard for
  // Opened otherwise.
  view->Opened.Remove(this, &ContentManagerBase::ContentOpened);
  view->Closed.Remove(this, &ContentManagerBase::ContentClosed);
  view->Opened.Add(this, &ContentManagerBase::ContentOpened);
  view->Closed.Add(this, &ContentManagerBase::ContentClosed);
  return view;
}

void ContentManagerBase::ContentOpened() {
  ContentBase* view = _activeView.Get();
  if (view == nullptr) {
    Log.Error("ActiveView is NULL!");
    return;
  }
  view->Opened.Remove(this, &ContentManagerBase::ContentOpened);
  // Copied because an Opened listener may close the view, which resets _activeParams before the
  // log line needs the name.
  const std::string contentType = _activeParams->ContentType;
  Opened.Raise(contentType);
  Log.Info("Content Opened: " + contentType);
}

void ContentManagerBase::ContentClosed(bool /*isSuccess*/) {
  ContentBase* view = _activeView.Get();
  if (view == nullptr) {
    Log.Error("ActiveView is NULL!");
    return;
  }
  const std::string contentType = _activeParams->ContentType;
  view->Closed.Remove(this, &ContentManagerBase::ContentClosed);
  // A view closed before it reported Opened is not heard for it later.
  view->Opened.Remove(this, &ContentManagerBase::ContentOpened);
  // State is cleared before Closed is raised, so a listener sees no active view and may start the
  // next one at once.
  _activeView.Reset();
  _activeParams.reset();
  Closed.Raise(contentType);
}

void ContentManagerBase::Close() {
  if (Closing.HasListeners() && _activeView) Closing.Raise(_activeView->ContentType);
}

void ContentManagerBase::CloseAndDo(std::function<void()> onClosed) {
  if (!_activeView) {
    detail::SafeCall(Log, "The action after closing", onClosed);
    return;
  }
  // There is one slot: with action A waiting, a call with B replaces it and only B runs, while a
  // call with an empty function leaves A in place.
  if (onClosed) _doAfterCloseAction = std::move(onClosed);
  if (!_closeAndDoPending) {
    _closeAndDoPending = true;
    Closed.Add(this, &ContentManagerBase::OnClosedForCloseAndDo);
  }
  Close();
}

void ContentManagerBase::OnClosedForCloseAndDo(const std::string&) {
  Closed.Remove(this, &ContentManagerBase::OnClosedForCloseAndDo);
  _closeAndDoPending = false;
  engine::Ptr<ContentManagerBase> self(this);
  // The action waits until after a fixed update rather than running among the Closed listeners;
  // the manager may be gone by then, hence the engine::Ptr.
  vtx::CoroutineController::DoAfterFixedUpdate(
      [self] {
        ContentManagerBase* manager = self.Get();
        if (manager == nullptr || !manager->_doAfterCloseAction) return;
        // Cleared first: the action may ask for the next one.
        auto action = std::move(manager->_doAfterCloseAction);
        manager->_doAfterCloseAction = nullptr;
        detail::SafeCall(manager->Log, "The action after closing", action);
      },
      std::nullopt, true);
}

bool ContentManagerBase::CompareActiveContentType(const std::string& contentType) const {
  return _activeView && _activeView->ContentType == contentType;
}

// Accepts any view by default; an override narrows what Start registers and what Initialize agrees
// to open.
bool ContentManagerBase::AcceptsView(const ContentBase&) const { return true; }

}  // namespace VertexNavigation
