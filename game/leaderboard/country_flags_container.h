#pragma once
// CountryFlagsContainer: the flag pictures of the league table, a data asset
// keyed by lower-case country code. The player's own flag is stored under
// "row"; codes that are not in the table get the default flag.
//
// Loaded from a JSON index beside its atlas picture (see
// tools/make_leaderboard.py):
//   {"atlas": "Leaderboard/CountryFlags", "defaultFlag": [x, y, w, h],
//    "flags": {"de": [x, y, w, h], ...}}
// with rectangles in atlas pixels from the bottom left.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/texture.h"
#include "framework/runtime/serializable_dictionary.h"

namespace game {

using CountryFlagsDictionary = vtx::SerializableDictionary<std::string, std::shared_ptr<engine::Sprite>>;

class CountryFlagsContainer {
 public:
  // The sprite for a code, any case. A null or empty code logs
  // "Country Code is NULL or EMPTY!!!" and is looked up as "NaN".
  std::shared_ptr<engine::Sprite> GetFlag(std::string_view countryCode) const;
  // One of the table's codes, uniformly at random ("NaN" for an empty table,
  // which then gives the default flag).
  std::string GetRandomCountryCode() const;

  const CountryFlagsDictionary& Flags() const { return _flags; }
  const std::shared_ptr<engine::Sprite>& DefaultFlag() const { return _defaultFlag; }
  void SetDefaultFlag(std::shared_ptr<engine::Sprite> flag) { _defaultFlag = std::move(flag); }
  // Adds or replaces one entry; the code is stored lower-cased.
  void SetFlag(std::string_view countryCode, std::shared_ptr<engine::Sprite> flag);

  // The asset loader: reads the index at `path` under Resources/. A missing
  // or malformed index logs one error and gives a container with only a
  // placeholder default flag, so the table still shows.
  static std::shared_ptr<CountryFlagsContainer> Load(const std::string& path);

 private:
  std::shared_ptr<engine::Sprite> _defaultFlag;
  CountryFlagsDictionary _flags;
  std::vector<std::string> _codes;  // the keys in order, for the random pick
};

}  // namespace game
