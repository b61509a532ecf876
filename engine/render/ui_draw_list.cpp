#include "engine/render/ui_draw_list.h"

namespace engine {

UiDrawList& UiDrawList::Main() {
  static UiDrawList list;
  return list;
}

}  // namespace engine
