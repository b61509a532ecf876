/*
 * Connects the animation layer to scene loading: one call registers the condition names, the clip
 * loader and both component types.
 */
#include "engine/anim/anim_components.h"

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator.h"
#include "engine/anim/rig_layer.h"
#include "engine/assets/resources.h"
#include "engine/assets/type_info.h"

namespace engine {

void RegisterAnimComponents() {
  // These strings are what a transition's "condition" holds in scene data, so renaming one breaks
  // the scenes that use it.
  RegisterEnum<Animator::Condition>({{"Equals", Animator::Condition::Equals},
                                     {"NotEqual", Animator::Condition::NotEqual},
                                     {"Greater", Animator::Condition::Greater},
                                     {"Less", Animator::Condition::Less}});
  AssetLoaders::Register<AnimationClip>(AnimationClip::Load);
  ComponentRegistry::Register<Animator>();
  ComponentRegistry::Register<RigLayer>();
}

}  // namespace engine
