/*
 * Keeps a tree of transforms in which the local values are stored and the world matrix is a cache.
 * Setters write local values and call MarkDirty, which invalidates the whole subtree; the next
 * LocalToWorldMatrix call rebuilds the matrix, going up the parents as far as they are dirty too.
 * World rotation and lossy scale are not cached but folded from the ancestors on each call.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace engine {
namespace {
// Shared by all transforms, so a later change has a higher version whichever transform it was made
// on.
std::uint64_t g_transformVersion = 1;
}

Transform::~Transform() = default;

Transform* Transform::Root() {
  Transform* t = this;
  while (t->_parent) t = t->_parent;
  return t;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= ChildCount()) return nullptr;
  return _children[static_cast<size_t>(index)];
}

Transform* Transform::Find(const std::string& path) const {
  const Transform* at = this;
  size_t start = 0;
  // For "Arm/Hand" the first pass picks the child Arm and moves start to 4; the second looks for
  // Hand among Arm's children. A missing name makes the result null.
  while (at && start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const Transform* next = nullptr;
    for (Transform* c : at->_children)
      if (c->Name() == part) { next = c; break; }
    at = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<Transform*>(at == this ? nullptr : at);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->_parent)
    if (t == ancestor) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  if (!_parent) {
    // Roots have no parent list to be ordered in, so their index is their place among the world's
    // roots.
    auto roots = GetGameObject()->GetWorld()->RootObjects();
    for (size_t i = 0; i < roots.size(); ++i)
      if (roots[i] == GetGameObject()) return static_cast<int>(i);
    return 0;
  }
  auto& sib = _parent->_children;
  return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!_parent) return;
  auto& sib = _parent->_children;
  sib.erase(std::find(sib.begin(), sib.end(), this));
  // Clamped after the erase, so the largest index is the count of the other siblings: with three
  // children, 9 becomes 2.
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, this);
  OnParentChanged();
}

void Transform::SetAsLastSibling() {
  if (_parent) SetSiblingIndex(static_cast<int>(_parent->_children.size()));
}

// Unlinks only. The cached matrix still reflects the old parent until the caller marks it dirty.
void Transform::DetachFromParent() {
  if (!_parent) return;
  auto& sib = _parent->_children;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  _parent = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == _parent) return;
  if (parent && parent->IsChildOf(this)) return;  // would make a cycle
  GameObject* go = GetGameObject();
  // The active state and world pose depend on the old parent, so they are read before the links
  // change.
  bool wasActive = go->ActiveInHierarchy();
  Vector3 pos = Position();
  Quaternion rot = Rotation();
  Vector3 scale = LossyScale();
  DetachFromParent();
  _parent = parent;
  if (parent) parent->_children.push_back(this);
  if (worldPositionStays) {
    if (parent) {
      _localPosition = parent->InverseTransformPoint(pos);
      _localRotation = Quaternion::Inverse(parent->Rotation()) * rot;
      Vector3 ps = parent->LossyScale();
      // World scale 6 under a parent of scale 2 gives local scale 3. An axis the parent flattens
      // to 0 has no inverse and gets 0.
      _localScale = {ps.x != 0 ? scale.x / ps.x : 0, ps.y != 0 ? scale.y / ps.y : 0, ps.z != 0 ? scale.z / ps.z : 0};
    } else {
      _localPosition = pos;
      _localRotation = rot;
      _localScale = scale;
    }
  }
  MarkDirty();
  OnParentChanged();
  // Done last, so the callbacks this sets off see the finished hierarchy.
  if (World* w = go->GetWorld()) {
    bool isActive = go->ActiveInHierarchy();
    if (wasActive && !isActive) w->Deactivate(go);
    if (!wasActive && isActive) w->Activate(go);
  }
}

void Transform::SetLocalPosition(Vector3 p) {
  _localPosition = p;
  MarkDirty();
}
void Transform::SetLocalRotation(Quaternion r) {
  _localRotation = r;
  MarkDirty();
}
void Transform::SetLocalScale(Vector3 s) {
  _localScale = s;
  MarkDirty();
}

Vector3 Transform::Position() const {
  const Matrix4x4& m = LocalToWorldMatrix();
  return {m.m[12], m.m[13], m.m[14]};
}

void Transform::SetPosition(Vector3 p) {
  _localPosition = _parent ? _parent->InverseTransformPoint(p) : p;
  MarkDirty();
}

Quaternion Transform::Rotation() const {
  Quaternion r = _localRotation;
  for (const Transform* t = _parent; t; t = t->_parent) r = t->_localRotation * r;
  return r;
}

void Transform::SetRotation(Quaternion r) {
  _localRotation = _parent ? Quaternion::Inverse(_parent->Rotation()) * r : r;
  MarkDirty();
}

Vector3 Transform::LossyScale() const {
  Vector3 s = _localScale;
  for (const Transform* t = _parent; t; t = t->_parent) s = Vector3::Scale(s, t->_localScale);
  return s;
}

const Matrix4x4& Transform::LocalToWorldMatrix() const {
  if (_dirty) {
    Matrix4x4 local = Matrix4x4::TRS(_localPosition, _localRotation, _localScale);
    _world = _parent ? _parent->LocalToWorldMatrix() * local : local;
    _dirty = false;
  }
  return _world;
}

void Transform::LookAt(Vector3 target, Vector3 up) {
  Vector3 dir = target - Position();
  // A target practically at this position gives no direction, so the rotation is left alone.
  if (dir.SqrMagnitude() > 1e-12f) SetRotation(Quaternion::LookRotation(dir, up));
}

std::uint64_t Transform::Version() const { return _version; }
std::uint64_t Transform::LatestVersion() { return g_transformVersion; }

void Transform::MarkDirty() {
  _dirty = true;
  _version = ++g_transformVersion;
  // The hook runs before the children are marked, so their cached matrices may still be stale
  // inside it.
  OnTransformChanged();
  for (Transform* c : _children) c->MarkDirty();
}

}  // namespace engine
