#pragma once
// WorldStateHash: a hash of what a world's state is made of (every object's
// name, activity and transform, every rigidbody's pose and velocities) and of
// whatever values the caller adds (the game's stats). Two runs of one
// recording that agree on it agree on the state; where they part, the list
// of objects says which objects differ.
//
// What stands in for the person at the device (the bot, the debug player)
// is left out: it is the recording's source, not its state, and a replay,
// which has none, is the same run.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class GameObject;
class World;

class WorldStateHash {
 public:
  struct ObjectHash {
    std::string path;  // names from the root, with the object's index among its siblings
    std::uint64_t hash = 0;
  };

  // `leaveOut`: root objects skipped with all below them, and not counted
  // among their siblings either.
  explicit WorldStateHash(const World& world, const std::vector<const GameObject*>& leaveOut = {});
  // Values of the caller's own (stats) under a name.
  void Add(const std::string& name, std::int64_t value);

  std::uint64_t Total() const;
  const std::vector<ObjectHash>& Objects() const { return _objects; }

 private:
  std::vector<ObjectHash> _objects;
};

}  // namespace engine
