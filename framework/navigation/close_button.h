#pragma once
// The close button of a popup or overlay, shown with its elements only while
// the view is fully open, and heard only while shown.
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/ui/button.h"

namespace VertexNavigation::detail {

template <class View>
void SetCloseButtonVisibility(View* view, engine::Button* button,
                              const std::vector<engine::Ptr<engine::GameObject>>& elements, bool visible) {
  if (button == nullptr) return;
  for (const auto& element : elements)
    if (engine::GameObject* go = element.Get()) go->SetActive(visible);
  button->GetGameObject()->SetActive(visible);
  // Never twice: a second show would close twice per click.
  button->OnClick().RemoveListener(view, &View::CloseButtonClicked);
  if (visible) button->OnClick().AddListener(view, &View::CloseButtonClicked);
}

}  // namespace VertexNavigation::detail
