/*
 * Builds tweens for transforms by pairing a getter and a setter with a track that computes the
 * values between. Each shorthand picks the space (world or local) and the kind of track, then
 * passes through For, which attaches the duration and the target. The getter and setter of a pair
 * have to use the same space, or a tween would start from a value measured in one frame and write
 * it into another.
 */
#include "engine/tween/transform_tweens.h"

namespace engine {
namespace {
// A tween for a transform: the getter and setter capture the raw pointer,
// which the target guard keeps from being used after the object is gone.
TweenHandle For(Transform* t, std::unique_ptr<TweenTrack> track, float duration) {
  // Every tween built here takes this path, directly or through Axis, so none goes without its
  // target. Ownership of the track moves on with the call.
  return TweenTrackFor(std::move(track), duration).ForTarget(static_cast<const Object*>(t));
}

// Tweens a single component through a float track. Axis 0 is x, 1 is y and any other value is z;
// local chooses the space for reading and writing alike.
TweenHandle Axis(Transform* t, bool local, int axis, float to, float duration) {
  auto get = [t, local, axis] {
    Vector3 p = local ? t->LocalPosition() : t->Position();
    return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
  };
  auto set = [t, local, axis](float v) {
    // The position is read afresh on each write, so only the chosen component changes. If another
    // tween has just moved y to 2 and this one writes x = 3, the result keeps y = 2; a position
    // remembered from the start would undo the other tween's work.
    Vector3 p = local ? t->LocalPosition() : t->Position();
    (axis == 0 ? p.x : (axis == 1 ? p.y : p.z)) = v;
    if (local) t->SetLocalPosition(p);
    else t->SetPosition(p);
  };
  return For(t, std::make_unique<ValueTrack<float>>(get, set, to), duration);
}
}  // namespace

TweenHandle TweenMove(Transform* t, Vector3 to, float duration) {
  return For(t,
             std::make_unique<ValueTrack<Vector3>>([t] { return t->Position(); },
                                                   [t](Vector3 v) { t->SetPosition(v); }, to),
             duration);
}

// Written in the parent's space, so the object still rides along when the parent moves during the
// tween.
TweenHandle TweenLocalMove(Transform* t, Vector3 to, float duration) {
  return For(t,
             std::make_unique<ValueTrack<Vector3>>([t] { return t->LocalPosition(); },
                                                   [t](Vector3 v) { t->SetLocalPosition(v); }, to),
             duration);
}

// The flag selects world space and the number the axis; with a turned parent, a world axis can
// change several local components.
TweenHandle TweenMoveX(Transform* t, float to, float duration) { return Axis(t, false, 0, to, duration); }
TweenHandle TweenMoveY(Transform* t, float to, float duration) { return Axis(t, false, 1, to, duration); }
TweenHandle TweenMoveZ(Transform* t, float to, float duration) { return Axis(t, false, 2, to, duration); }
TweenHandle TweenLocalMoveX(Transform* t, float to, float duration) { return Axis(t, true, 0, to, duration); }
TweenHandle TweenLocalMoveY(Transform* t, float to, float duration) { return Axis(t, true, 1, to, duration); }
TweenHandle TweenLocalMoveZ(Transform* t, float to, float duration) { return Axis(t, true, 2, to, duration); }

TweenHandle TweenJump(Transform* t, Vector3 to, float height, int jumps, float duration) {
  return For(t,
             std::make_unique<JumpTrack>([t] { return t->Position(); }, [t](Vector3 v) { t->SetPosition(v); },
                                         to, height, jumps),
             duration);
}

// The same track on local accessors, so both end and height are measured in the parent's space and
// scale with it.
TweenHandle TweenLocalJump(Transform* t, Vector3 to, float height, int jumps, float duration) {
  return For(t,
             std::make_unique<JumpTrack>([t] { return t->LocalPosition(); },
                                         [t](Vector3 v) { t->SetLocalPosition(v); }, to, height, jumps),
             duration);
}

TweenHandle TweenScale(Transform* t, Vector3 to, float duration) {
  return For(t,
             std::make_unique<ValueTrack<Vector3>>([t] { return t->LocalScale(); },
                                                   [t](Vector3 v) { t->SetLocalScale(v); }, to),
             duration);
}

// Sets all three axes to one value: a scale of (1, 2, 1) tweened to 3 ends at (3, 3, 3), so uneven
// proportions are evened out.
TweenHandle TweenScale(Transform* t, float to, float duration) { return TweenScale(t, Vector3(to, to, to), duration); }

// The last argument to EulerTrack tells a target orientation (false) from an amount to turn by
// (true). With false, going from 0 to 350 about an axis turns back 10 degrees.
TweenHandle TweenRotate(Transform* t, Vector3 euler, float duration) {
  return For(t,
             std::make_unique<EulerTrack>([t] { return t->Rotation(); }, [t](Quaternion q) { t->SetRotation(q); },
                                          euler, false),
             duration);
}

TweenHandle TweenLocalRotate(Transform* t, Vector3 euler, float duration) {
  return For(t,
             std::make_unique<EulerTrack>([t] { return t->LocalRotation(); },
                                          [t](Quaternion q) { t->SetLocalRotation(q); }, euler, false),
             duration);
}

// With true the angles count as given, so 360 makes a whole turn instead of standing still.
TweenHandle TweenRotateBy(Transform* t, Vector3 euler, float duration) {
  return For(t,
             std::make_unique<EulerTrack>([t] { return t->Rotation(); }, [t](Quaternion q) { t->SetRotation(q); },
                                          euler, true),
             duration);
}

TweenHandle TweenLocalRotateBy(Transform* t, Vector3 euler, float duration) {
  return For(t,
             std::make_unique<EulerTrack>([t] { return t->LocalRotation(); },
                                          [t](Quaternion q) { t->SetLocalRotation(q); }, euler, true),
             duration);
}

// Goes between orientations rather than angles. A quaternion keeps no count of turns, so a full
// spin needs TweenRotateBy.
TweenHandle TweenRotation(Transform* t, Quaternion to, float duration) {
  return For(t,
             std::make_unique<ValueTrack<Quaternion>>([t] { return t->Rotation(); },
                                                      [t](Quaternion q) { t->SetRotation(q); }, to),
             duration);
}

TweenHandle TweenLocalRotation(Transform* t, Quaternion to, float duration) {
  return For(t,
             std::make_unique<ValueTrack<Quaternion>>([t] { return t->LocalRotation(); },
                                                      [t](Quaternion q) { t->SetLocalRotation(q); }, to),
             duration);
}

}  // namespace engine
