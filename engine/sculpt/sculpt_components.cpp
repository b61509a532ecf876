/*
 * Enters SculptableMesh in the component registry by type, without creating one.
 */
#include "engine/sculpt/sculpt_components.h"

#include "engine/assets/type_info.h"
#include "engine/sculpt/sculptable_mesh.h"

namespace engine {

void RegisterSculptComponents() { ComponentRegistry::Register<SculptableMesh>(); }

}  // namespace engine
