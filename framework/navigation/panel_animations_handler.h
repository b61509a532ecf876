#pragma once
// IPanelAnimationsHandler: implemented by a panel view that plays entry
// animations; the popup manager holds popups back until they have finished.
#include "engine/core/event.h"

namespace VertexNavigation {

class IPanelAnimationsHandler {
 public:
  virtual ~IPanelAnimationsHandler() = default;

  // Raised once the entry animations are over; true when they were skipped.
  engine::Event<bool> AllAnimationsFinished;
  virtual bool IsAnimationsFinished() const = 0;
};

}  // namespace VertexNavigation
