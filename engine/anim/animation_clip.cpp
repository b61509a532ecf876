/*
 * Turns a glTF model's animation into a clip and evaluates its curves. Load finds the animation by
 * name and copies its keys channel by channel through AddChannel, which also keeps the clip's
 * length up to date. Sample holds no state: it finds the two keys around a time and blends them by
 * the channel's interpolation. Key times must ascend, since both the length and the key search
 * depend on it.
 */
#include "engine/anim/animation_clip.h"

#include <algorithm>

#include "engine/assets/gltf_loader.h"
#include "engine/assets/resources.h"

namespace engine {

namespace {

Vector4 Lerp4(Vector4 a, Vector4 b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}
Vector4 Scale4(Vector4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
Vector4 Add4(Vector4 a, Vector4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }

Vector4 NormalizedQuat(Vector4 v) {
  Quaternion q = Quaternion{v.x, v.y, v.z, v.w}.Normalized();
  return {q.x, q.y, q.z, q.w};
}

}  // namespace

// The length is the latest last key: channels ending at 0.8 and 1.2 give 1.2, and the shorter one
// holds its last value from 0.8 on. A channel without keys is still stored.
void AnimationClip::AddChannel(Channel channel) {
  if (!channel.times.empty()) _length = std::max(_length, channel.times.back());
  _channels.push_back(std::move(channel));
}

Vector4 AnimationClip::Sample(const Channel& c, float time) {
  const auto& t = c.times;
  if (t.empty() || c.values.empty()) return {};
  const bool cubic = c.interpolation == Interpolation::CubicSpline;
  // A cubic key takes three entries with its value in the middle, so key 2 has its value at 7 and
  // its tangents at 6 and 8.
  auto value = [&](std::size_t key) { return c.values[cubic ? key * 3 + 1 : key]; };
  if (time <= t.front()) return value(0);
  if (time >= t.back()) return value(t.size() - 1);
  // The two returns above leave a time strictly between the first and last key, so k1 is at least
  // 1 and within range. With keys {0, 0.5, 1} and time 0.5, k1 is 2, k0 is 1 and u is 0, which
  // gives key 1 exactly.
  auto it = std::upper_bound(t.begin(), t.end(), time);
  auto k1 = static_cast<std::size_t>(it - t.begin());
  std::size_t k0 = k1 - 1;
  float span = t[k1] - t[k0];
  float u = span > 0 ? (time - t[k0]) / span : 0;
  const bool rotation = c.path == Path::Rotation;
  switch (c.interpolation) {
    case Interpolation::Step:
      return value(k0);
    case Interpolation::Linear: {
      if (!rotation) return Lerp4(value(k0), value(k1), u);
      Vector4 a = value(k0), b = value(k1);
      Quaternion q = Quaternion::Slerp({a.x, a.y, a.z, a.w}, {b.x, b.y, b.z, b.w}, u);
      return {q.x, q.y, q.z, q.w};
    }
    case Interpolation::CubicSpline: {
      // Hermite: value and out-tangent of k0, value and in-tangent of k1,
      // the tangents scaled by the span.
      float u2 = u * u, u3 = u2 * u;
      Vector4 p0 = value(k0), m0 = Scale4(c.values[k0 * 3 + 2], span);
      Vector4 p1 = value(k1), m1 = Scale4(c.values[k1 * 3], span);
      Vector4 r = Add4(Add4(Scale4(p0, 2 * u3 - 3 * u2 + 1), Scale4(m0, u3 - 2 * u2 + u)),
                       Add4(Scale4(p1, -2 * u3 + 3 * u2), Scale4(m1, u3 - u2)));
      // The weighted sum of quaternions and tangents is not of unit length, so a rotation is
      // normalized before use.
      return rotation ? NormalizedQuat(r) : r;
    }
  }
  return value(k0);
}

std::shared_ptr<AnimationClip> AnimationClip::Load(const std::string& path) {
  std::string modelPath, name;
  if (!GltfLoader::SplitPartPath(path, modelPath, name)) {
    Resources::ReportLoadError("'" + path + "' names no clip: a clip is \"<model>#<animation name>\"");
    return nullptr;
  }
  auto model = GltfLoader::Load(modelPath);
  if (!model) return nullptr;
  const ModelAnimation* src = model->FindAnimation(name);
  if (!src) {
    std::string names;
    // The error lists the names the model does have, so a misspelt clip can be corrected from the
    // message alone.
    for (const auto& a : model->animations) names += (names.empty() ? "" : ", ") + a.name;
    Resources::ReportLoadError(model->file + ": has no animation named '" + name +
                               "' (it has: " + (names.empty() ? "none" : names) + ")");
    return nullptr;
  }
  auto clip = std::make_shared<AnimationClip>(src->name, model->file);
  for (const ModelChannel& mc : src->channels) {
    Channel c;
    c.bone = mc.bone;
    // Whatever is neither translation nor rotation becomes scale, so a new kind of path needs its
    // own branch here.
    c.path = mc.path == ModelChannel::Path::Translation ? Path::Translation
             : mc.path == ModelChannel::Path::Rotation  ? Path::Rotation
                                                        : Path::Scale;
    c.interpolation = mc.interpolation == ModelChannel::Interpolation::Linear ? Interpolation::Linear
                      : mc.interpolation == ModelChannel::Interpolation::Step ? Interpolation::Step
                                                                              : Interpolation::CubicSpline;
    c.times = mc.times;
    c.values = mc.values;
    clip->AddChannel(std::move(c));
  }
  return clip;
}

}  // namespace engine
