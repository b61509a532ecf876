/*
 * Load turns a JSON index into sprites that share one atlas texture and differ in their
 * rectangles, each checked and built by Cut. Codes go through Lower both when SetFlag stores them
 * and when GetFlag looks them up, so the two must keep using the same folding. SetFlag also keeps
 * _codes in step with the dictionary, which lets the random pick index a plain vector. A malformed
 * entry is logged and skipped without stopping the rest.
 */
#include "game/leaderboard/country_flags_container.h"

#include <algorithm>
#include <cctype>

#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/random.h"

namespace game {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // std::tolower is undefined for negative values other than EOF, so bytes above 127 must arrive
  // as unsigned char.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::shared_ptr<engine::Sprite> Cut(const std::shared_ptr<engine::Texture>& atlas, const engine::Json& rect,
                                    const std::string& name, float ox, float oy) {
  if (!rect.is_array() || rect.size() != 4) return nullptr;
  for (const auto& v : rect)
    if (!v.is_number()) return nullptr;
  auto sprite = std::make_shared<engine::Sprite>();
  sprite->texture = atlas;
  // The offset moves the rectangle from the sheet into its texture: with ox = 64, a rectangle at x
  // = 16 starts at 80.
  sprite->x = ox + rect[0].get<float>();
  sprite->y = oy + rect[1].get<float>();
  sprite->width = rect[2].get<float>();
  sprite->height = rect[3].get<float>();
  sprite->name = name;
  return sprite;
}

}  // namespace

std::shared_ptr<engine::Sprite> CountryFlagsContainer::GetFlag(std::string_view countryCode) const {
  if (countryCode.empty()) {
    engine::Debug::LogError("Country Code is NULL or EMPTY!!!");
    // Lower turns this into "nan", so a table entry under that code answers for empty codes.
    countryCode = "NaN";
  }
  std::shared_ptr<engine::Sprite> flag;
  if (_flags.TryGetValue(Lower(countryCode), flag)) return flag;
  return _defaultFlag;
}

std::string CountryFlagsContainer::GetRandomCountryCode() const {
  if (_codes.empty()) return "NaN";
  return _codes[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(_codes.size())))];
}

void CountryFlagsContainer::SetFlag(std::string_view countryCode, std::shared_ptr<engine::Sprite> flag) {
  std::string code = Lower(countryCode);
  // Asked before Set, after which the key is always present. Setting "DE" over "de" replaces the
  // sprite and adds no second code, which would make the random pick favour it.
  if (!_flags.ContainsKey(code)) _codes.push_back(code);
  _flags.Set(code, std::move(flag));
}

std::shared_ptr<CountryFlagsContainer> CountryFlagsContainer::Load(const std::string& path) {
  auto container = std::make_shared<CountryFlagsContainer>();
  container->_defaultFlag = engine::Sprite::FromTexture(engine::Texture::Placeholder(), "placeholder");
  auto json = engine::Resources::ReadJson(path);  // a missing or malformed file: one error from the reader
  if (!json) return container;
  const engine::Json& root = *json;
  if (!root.is_object() || !root.contains("atlas") || !root["atlas"].is_string() || !root.contains("flags") ||
      !root["flags"].is_object()) {
    engine::Debug::LogError(path + ".json: expected \"atlas\" (a resource path) and \"flags\" (an object)");
    return container;
  }
  // A sprite, so that the flags may sit in a larger atlas: their rectangles
  // count from its corner.
  auto sheet = engine::Resources::LoadAsset<engine::Sprite>(root["atlas"].get<std::string>());
  // When the atlas gives no texture, the flags are still cut, from the placeholder, so their codes
  // stay in the table.
  auto atlas = sheet && sheet->texture ? sheet->texture : engine::Texture::Placeholder();
  const float ox = sheet ? sheet->x : 0, oy = sheet ? sheet->y : 0;
  if (root.contains("defaultFlag")) {
    // A malformed default leaves the placeholder set above in place.
    if (auto sprite = Cut(atlas, root["defaultFlag"], "default", ox, oy)) container->_defaultFlag = std::move(sprite);
    else engine::Debug::LogError(path + ".json: /defaultFlag: expected [x, y, width, height]");
  }
  for (const auto& [code, rect] : root["flags"].items()) {
    auto sprite = Cut(atlas, rect, code, ox, oy);
    if (!sprite) {
      engine::Debug::LogError(path + ".json: /flags/" + code + ": expected [x, y, width, height]");
      continue;
    }
    container->SetFlag(code, std::move(sprite));
  }
  return container;
}

}  // namespace game
