#pragma once
// The debug console's "Save replay of this session": `save` writes the
// session so far and gives its path (empty when it could not), which the
// page shows as "Last saved replay".
#include <functional>
#include <string>
#include <vector>

#include "engine/debug_ui/debug_options.h"

namespace engine {

class ReplayOptions final : public DebugOptionsContainer {
 public:
  explicit ReplayOptions(std::function<std::string()> save);
  ~ReplayOptions() override;
  ReplayOptions(const ReplayOptions&) = delete;
  ReplayOptions& operator=(const ReplayOptions&) = delete;

  std::vector<DebugOption> Options() override;

 private:
  void Save();
  std::function<std::string()> _save;
  std::string _last;
};

}  // namespace engine
