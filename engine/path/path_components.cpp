/*
 * Makes the path components known to the registry, along with the names by which data picks a
 * follower's end mode.
 */
#include "engine/path/path_components.h"

#include "engine/assets/type_info.h"
#include "engine/path/path_follower.h"
#include "engine/path/spline_path.h"

namespace engine {

void RegisterPathComponents() {
  RegisterEnum<PathFollower::EndMode>({{"Stop", PathFollower::EndMode::Stop}, {"Loop", PathFollower::EndMode::Loop}});
  ComponentRegistry::Register<SplinePath>();
  ComponentRegistry::Register<PathFollower>();
}

}  // namespace engine
