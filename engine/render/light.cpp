/*
 * Takes the light's direction from its transform's forward axis, at unit length.
 */
#include "engine/render/light.h"

#include "engine/core/transform.h"

namespace engine {

Vector3 Light::Direction() const { return GetTransform()->Forward().Normalized(); }

}  // namespace engine
