#pragma once
// Tween shorthands on transforms. Each tween targets the transform (kill or
// complete them with KillTweens(transform) or, for all of an object's,
// KillTweens(gameObject)) and stops silently if the object is destroyed.
#include "engine/core/transform.h"
#include "engine/tween/tween.h"

namespace engine {

// Position (world / local).
TweenHandle TweenMove(Transform* t, Vector3 to, float duration);
TweenHandle TweenLocalMove(Transform* t, Vector3 to, float duration);
// One axis only; the others stay free for other tweens or code.
TweenHandle TweenMoveX(Transform* t, float to, float duration);
TweenHandle TweenMoveY(Transform* t, float to, float duration);
TweenHandle TweenMoveZ(Transform* t, float to, float duration);
TweenHandle TweenLocalMoveX(Transform* t, float to, float duration);
TweenHandle TweenLocalMoveY(Transform* t, float to, float duration);
TweenHandle TweenLocalMoveZ(Transform* t, float to, float duration);

// Along `jumps` arcs of `height` (world up) to `to`, ending exactly there.
TweenHandle TweenJump(Transform* t, Vector3 to, float height, int jumps, float duration);
TweenHandle TweenLocalJump(Transform* t, Vector3 to, float height, int jumps, float duration);

// Local scale.
TweenHandle TweenScale(Transform* t, Vector3 to, float duration);
TweenHandle TweenScale(Transform* t, float to, float duration);

// Rotation to Euler angles, each axis the shorter way round.
TweenHandle TweenRotate(Transform* t, Vector3 euler, float duration);
TweenHandle TweenLocalRotate(Transform* t, Vector3 euler, float duration);
// Rotation by exactly the given angles (a 360 spin turns once round).
TweenHandle TweenRotateBy(Transform* t, Vector3 euler, float duration);
TweenHandle TweenLocalRotateBy(Transform* t, Vector3 euler, float duration);
// Rotation to a quaternion, the shortest way.
TweenHandle TweenRotation(Transform* t, Quaternion to, float duration);
TweenHandle TweenLocalRotation(Transform* t, Quaternion to, float duration);

}  // namespace engine
