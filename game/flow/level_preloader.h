#pragma once
// LevelPreloader: loads a level's data a little at a time, ahead of the frame
// that builds it: the level's template, then the templates and models it
// names (nested "template"s, "Models/X#part" fields), each once. Building the
// level then finds them cached, so the build's frame does only the building.
//
// A field that names a template by a plain path (a prefab) is not followed:
// nothing in the data says it is a template and not a material or a mesh,
// and those must not sit in the template cache. It loads at the build, or
// when it is first instantiated, as before.
//
// What fails to load here is left for the build to report: the preloader
// logs nothing, and a missing level or model reads the same as without it.
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace game {

class LevelPreloader {
 public:
  // Starts on the level at resource path `level`; a level already begun
  // goes on where it was. An empty path loads nothing.
  void Begin(const std::string& level);
  // Loads up to `count` more templates; false once nothing is left.
  bool Step(int count);
  bool Done() const { return _queue.empty(); }
  const std::string& Level() const { return _level; }
  // The templates loaded so far, in order (the level first).
  const std::vector<std::string>& Loaded() const { return _loaded; }

 private:
  void Enqueue(const std::string& path);

  std::string _level;
  std::deque<std::string> _queue;
  std::set<std::string> _seen;
  std::vector<std::string> _loaded;
};

}  // namespace game
