#pragma once
// AnimationClip: keyed curves of bone translations, rotations and scales,
// each bone named as the node it animates. Loaded from a glTF model by the
// animation's name: "Models/Character#run". Sampling holds the first and last
// keys outside the keyed range; rotations blend along the shorter arc.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class AnimationClip {
 public:
  enum class Path { Translation, Rotation, Scale };
  enum class Interpolation { Linear, Step, CubicSpline };

  struct Channel {
    std::string bone;
    Path path = Path::Translation;
    Interpolation interpolation = Interpolation::Linear;
    std::vector<float> times;
    // One value per key (xyz in a Vector4, or a quaternion); cubic splines
    // keep three per key: in-tangent, value, out-tangent.
    std::vector<Vector4> values;
  };

  AnimationClip() = default;
  AnimationClip(std::string name, std::string source) : _name(std::move(name)), _source(std::move(source)) {}
  // The model's clip of that name; null after one error naming the file.
  static std::shared_ptr<AnimationClip> Load(const std::string& path);

  const std::string& Name() const { return _name; }
  // The file it came from, for messages.
  const std::string& Source() const { return _source; }
  float Length() const { return _length; }
  const std::vector<Channel>& Channels() const { return _channels; }
  void AddChannel(Channel channel);

  // The value of a channel at `time` seconds (clamped to the keys).
  static Vector4 Sample(const Channel& channel, float time);

 private:
  std::string _name;
  std::string _source;
  float _length = 0;
  std::vector<Channel> _channels;
};

}  // namespace engine
