/*
 * Keeps a distance along the path and turns it into a position and, if wanted, a rotation. Start
 * and Update go through CanFollow first, because Place uses the path without checking it. Update
 * advances the distance, places the object and only then raises the event, so that handlers see
 * the runner where it arrived.
 */
#include "engine/path/path_follower.h"

#include <cmath>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace engine {

void PathFollower::SetPath(SplinePath* path) {
  _path = Ptr<SplinePath>(path);
  // Lets a later missing path be logged again.
  _reportedNoPath = false;
  if (_path && _path->IsValid()) SetDistance(_distance);
}

float PathFollower::Length() const {
  const SplinePath* path = _path.Get();
  return path && path->IsValid() ? path->Length() : 0.0f;
}

bool PathFollower::CanFollow() {
  SplinePath* path = _path.Get();
  if (!path) {
    if (!_reportedNoPath) {
      _reportedNoPath = true;
      Debug::LogError("PathFollower on '" + Name() + "': no path to follow; it stays where it is");
    }
    return false;
  }
  // An invalid path reported itself, once.
  return path->IsValid();
}

// With a length of 50, a distance of 80 becomes 50 in Stop mode and 30 in Loop mode.
float PathFollower::Clamp(float distance) const {
  const float length = Length();
  if (length <= 0) return 0;
  if (_endMode == EndMode::Loop) return Mathf::Repeat(distance, length);
  return Mathf::Clamp(distance, 0.0f, length);
}

void PathFollower::SetDistance(float distance) {
  _distance = Clamp(distance);
  if (_path && _path->IsValid()) Place();
}

void PathFollower::Place() {
  SplinePath* path = _path.Get();
  Transform* t = GetTransform();
  Vector3 position, tangent;
  path->Sample(_distance, position, tangent);
  t->SetPosition(position);
  if (_orientToPath) t->SetRotation(Quaternion::LookRotation(tangent, path->Up()));
  // Lets a follower at speed 0 notice that the path's transform has changed since.
  _placedPathVersion = path->GetTransform()->Version();
}

void PathFollower::Start() {
  if (!CanFollow()) return;
  SetDistance(_distance);
}

void PathFollower::Update() {
  if (!CanFollow()) return;
  const float length = _path->Length();
  const float step = _speed * Time::DeltaTime();
  if (step == 0) {
    // Standing still: keep up with a path that was moved.
    if (_path->GetTransform()->Version() != _placedPathVersion) Place();
    return;
  }
  const float before = _distance;
  float next = before + step;
  bool arrived = false;
  if (_endMode == EndMode::Loop) {
    // Landing exactly on the end counts as arriving and wraps to 0. On a length of 4, 3.95 + 0.1
    // raises the event and leaves about 0.05.
    arrived = next >= length || next < 0;
    next = Mathf::Repeat(next, length);
  } else {
    next = Mathf::Clamp(next, 0.0f, length);
    // Arriving, not standing at the end: a follower parked there raises
    // nothing more.
    arrived = (step > 0 && next >= length && before < length) || (step < 0 && next <= 0 && before > 0);
  }
  _distance = next;
  Place();
  if (arrived) _onEndReached.Invoke();
}

}  // namespace engine
