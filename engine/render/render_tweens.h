#pragma once
// Tween shorthands on materials. A renderer's tweens write its own copy of the
// material (so the objects that share the original keep their colour) and
// target the renderer; a shared material's tweens target the material, which
// they keep alive while they run.
#include <memory>

#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/tween/tween.h"

namespace engine {

TweenHandle TweenMaterialColor(const std::shared_ptr<Material>& material, Color to, float duration);
// Alpha only; the colour's other channels stay free.
TweenHandle TweenMaterialFade(const std::shared_ptr<Material>& material, float alpha, float duration);

TweenHandle TweenMaterialColor(MeshRenderer* renderer, Color to, float duration);
TweenHandle TweenMaterialFade(MeshRenderer* renderer, float alpha, float duration);

}  // namespace engine
