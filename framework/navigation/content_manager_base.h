#pragma once
// ContentManagerBase: what the panel, popup and overlay managers share. A
// manager is empty or holds one active view. It becomes busy in Initialize
// (the common activation step of every Open) and empty in ContentClosed,
// which runs when the active view reports Closed. Its events come in the
// order Opening, ActiveViewChanged, (the view opens) Opened; Closing, (the
// view closes) Closed. Listeners of Closed see the manager empty.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "framework/navigation/content_base.h"
#include "framework/navigation/content_definitions.h"
#include "framework/navigation/content_params.h"
#include "framework/runtime/vtx_log.h"
#include "framework/runtime/dictionary_errors.h"

namespace VertexNavigation {

class ContentManagerBase : public engine::Behaviour {
 public:
  static void Reflect(engine::TypeInfo<ContentManagerBase>& t);

  // UI variation -> definition table; configured. A new manager holds one
  // variation, "Default", with an empty table.
  UiVariationsDictionary Variations;

  engine::OwnedEvent<ContentManagerBase, const std::string&> Opening;
  engine::OwnedEvent<ContentManagerBase, const std::string&> Opened;
  engine::OwnedEvent<ContentManagerBase, const std::string&> Closing;
  engine::OwnedEvent<ContentManagerBase, const std::string&> Closed;
  engine::OwnedEvent<ContentManagerBase, const std::string&> ActiveViewChanged;

  vtx::VtxLog Log{"ContentManagerBase", vtx::DebugLevels::Info};

  // Null while nothing is open.
  const std::shared_ptr<Models::ContentParams>& ActiveParams() const { return _activeParams; }
  ContentBase* ActiveView() const { return _activeView.Get(); }

  // The definition table of the selected variation ("Default").
  const ContentDefinitionDictionary& Definitions();
  // The defined view of run-time class T; throws KeyNotFoundException when no
  // definition has that class.
  template <class T>
  T* GetDefinition();
  void AddDefinition(const std::string& contentType, ContentBase* content, const std::string& variation);

  virtual void Close();
  // Closes the active content and runs onClosed one fixed-update interval of
  // real time after Closed (at once, with no event, when nothing is open).
  void CloseAndDo(std::function<void()> onClosed);
  bool CompareActiveContentType(const std::string& contentType) const;

  void Start() override;

 protected:
  ContentManagerBase();

  virtual ContentBase* Initialize(std::shared_ptr<Models::ContentParams> contentParams);
  virtual void ContentOpened();
  virtual void ContentClosed(bool isSuccess);
  // Whether a view may be this manager's (a panel manager shows panels).
  virtual bool AcceptsView(const ContentBase& view) const;
  // The name of the kind of view this manager shows, for its errors.
  virtual const char* ViewKind() const { return "ContentBase"; }

 private:
  void OnClosedForCloseAndDo(const std::string& contentType);

  std::unordered_map<std::type_index, std::string> _typeDictionary;
  std::shared_ptr<Models::ContentParams> _activeParams;
  engine::Ptr<ContentBase> _activeView;
  std::function<void()> _doAfterCloseAction;
  bool _closeAndDoPending = false;
};

template <class T>
T* ContentManagerBase::GetDefinition() {
  auto it = _typeDictionary.find(std::type_index(typeid(T)));
  if (it == _typeDictionary.end()) throw vtx::KeyNotFoundException(typeid(T).name());
  const ContentDefinitionDictionary& table = Definitions();
  if (!table.ContainsKey(it->second)) throw vtx::KeyNotFoundException(it->second);
  return dynamic_cast<T*>(table[it->second].Get());
}

}  // namespace VertexNavigation
