#pragma once
// WorldStateHash: a hash of what a world's state is made of (every object's
// name, activity and transform, every rigidbody's pose and velocities) and of
// whatever values the caller adds (the game's stats). Two runs of one
// recording that agree on it agree on the state; where they part, the list
// of objects says which objects differ.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class World;

class WorldStateHash {
 public:
  struct ObjectHash {
    std::string path;  // names from the root, with the object's index among its siblings
    std::uint64_t hash = 0;
  };

  explicit WorldStateHash(const World& world);
  // Values of the caller's own (stats) under a name.
  void Add(const std::string& name, std::int64_t value);

  std::uint64_t Total() const;
  const std::vector<ObjectHash>& Objects() const { return _objects; }

 private:
  std::vector<ObjectHash> _objects;
};

}  // namespace engine
