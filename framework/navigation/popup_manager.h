#pragma once
// PopupManager: shows one popup at a time. Every request goes into one
// waiting list (front: stack entries and restores; back: queue entries); a
// single draining routine opens the front entry once no popup is shown, the
// active panel has finished its entry animations and the per-panel rules
// allow it.
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/routine/routine.h"
#include "framework/navigation/content_manager_base.h"
#include "framework/navigation/navigation_type.h"
#include "framework/navigation/popup_params.h"
#include "framework/navigation/popup_view.h"
#include "framework/navigation/stack_queue.h"
#include "framework/runtime/serializable_dictionary.h"

namespace engine {
class Camera;
class Material;
}  // namespace engine

namespace VertexNavigation {

class PopupManager : public ContentManagerBase {
 public:
  static void Reflect(engine::TypeInfo<PopupManager>& t);

  // An entry of the waiting list.
  struct ViewInfo {
    std::shared_ptr<Models::PopupParams> Params;
    bool Restore = false;
    std::any RestoreArgs;

    bool operator==(const ViewInfo& other) const;
  };
  static ViewInfo CreateOpenInfo(std::shared_ptr<Models::PopupParams> params);
  // With the parameters that the defined view last opened with (null when it
  // never opened, or when nothing is defined under contentType).
  ViewInfo CreateRestoreInfo(const std::string& contentType, std::any restoreArgs);

  struct ListContainer {
    ListContainer() = default;
    explicit ListContainer(std::vector<std::string> list) : List(std::move(list)) {}
    std::vector<std::string> List;
    bool Contains(const std::string& contentType) const;
    static void Reflect(engine::TypeInfo<ListContainer>& t);
  };
  // Panel content type -> popups that must not open while it is active.
  class PanelBlackListDictionary : public vtx::SerializableDictionary<std::string, ListContainer> {};

  PopupManager();

  // Every accepted request.
  engine::OwnedEvent<PopupManager> IncomingPopupScreen;
  // The draining routine found the waiting list empty.
  engine::OwnedEvent<PopupManager> AllPopupsClosed;

  // While false no popup opens, except one forced at the front.
  bool ShouldOpenPopup = true;
  // For a background blur; no operation reads them.
  engine::Ptr<engine::Camera> MainCamera;
  engine::Ptr<engine::Camera> UiCamera;
  std::shared_ptr<engine::Material> BlurMaterial;

  const std::vector<std::string>& PopupsWithTransparentBackground() const { return _popupsWithTransparentBackground; }
  PanelBlackListDictionary& PanelBlackList() { return _panelBlackListDictionary; }
  ListContainer& NoDuplicateList() { return _noDuplicateList; }

  // Null when none is active or the active view is no popup.
  PopupView* ActivePopupView() const;
  int CurrentOrder() const { return _parentOrder + 5; }
  bool IsQueueStackEmpty() const { return _waitStackQueue.Count() == 0; }

  void Register(const std::string& contentType, NavigationType navigationType);
  void Register(std::shared_ptr<Models::PopupParams> params);
  bool Restore(const std::string& contentType, std::any restoreArgs = {});
  // Opens at once, past the waiting list and the rules.
  ContentBase* Open(const std::string& contentType, NavigationType navigationType);
  void Close(const std::string& contentType);
  void Close() override;
  void CloseNow(const std::string& contentType);
  void CloseNow();
  void CloseButtonClicked();
  // Whether the front entry may open now.
  bool ShouldOpen(bool shouldRegisterForPanelOpen);
  // Throws KeyNotFoundException for a content type that is not defined.
  PopupView* GetPopupView(const std::string& contentType);
  void EmptyQueue() { _waitStackQueue.Clear(); }
  bool ExistsInQueue(const std::string& contentType) const;
  // The waiting list, front first.
  const StackQueue<ViewInfo>& WaitingList() const { return _waitStackQueue; }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 protected:
  void ContentClosed(bool isSuccess) override;
  bool AcceptsView(const ContentBase& view) const override;
  const char* ViewKind() const override { return "PopupView"; }

 private:
  ContentBase* Open(std::shared_ptr<Models::PopupParams> params);
  ContentBase* RestoreEntry(const ViewInfo& entry);
  bool IsBlacklisted(const Models::PopupParams* params) const;
  void StartDraining(bool skipAnimations);
  void StopDraining();
  engine::Routine OpenFromQueue(bool skipAnimations);
  void PanelOnOpened(const std::string& contentType);
  void OnAllPanelAnimationsFinished(bool isSkipped);
  void ListenForPanelOpening(bool on);

  std::vector<std::string> _popupsWithTransparentBackground;
  PanelBlackListDictionary _panelBlackListDictionary;
  ListContainer _noDuplicateList;
  StackQueue<ViewInfo> _waitStackQueue;
  std::string _openFromQueueCoroutine;  // the key of the draining routine
  int _parentOrder = 0;
  // What the manager listens to, so that it can stop listening.
  engine::Ptr<ContentManagerBase> _panelOpeningSource;
  engine::Ptr<engine::Behaviour> _animationsSource;
};

}  // namespace VertexNavigation

namespace engine {
template <>
struct FieldCodec<VertexNavigation::PopupManager::PanelBlackListDictionary>
    : VertexNavigation::detail::StringDictionaryCodec<VertexNavigation::PopupManager::PanelBlackListDictionary,
                                                      VertexNavigation::PopupManager::ListContainer> {};
}  // namespace engine
