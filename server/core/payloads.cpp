/*
 * Parses and validates the JSON and list payloads the server takes in: progress, session data,
 * conversion data, game settings, A/B tests and key lists. Each JSON parser goes through Parse,
 * which refuses bad syntax, zero characters and deep nesting, and then checks shape, types and
 * limits before it fills its records. Validation is all or nothing: the first bad element sets
 * error and gives nullopt, and no partial list is returned. Callers must pass a valid error
 * pointer, since failures are written through it unchecked.
 */
#include <cstdio>
#include "server/core/payloads.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <set>

namespace hqserver {
namespace {

using nlohmann::json;

// "\u0000" is valid JSON, but one store keeps such text whole and the other cuts it short:
// refused everywhere, so both stores hold the same data.
bool HasZeroCharacter(const json& j, int depth = 0) {
  // Also bounds the recursion, so deeply nested input cannot use up the stack.
  if (depth > 256) return true;  // nothing we accept nests this deep; refused without a deeper look
  if (j.is_string()) return j.get_ref<const std::string&>().find('\0') != std::string::npos;
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      // Object keys are checked as well as values, since a key can carry the same escape.
      if (it.key().find('\0') != std::string::npos || HasZeroCharacter(it.value(), depth + 1)) return true;
    }
  } else if (j.is_array()) {
    for (const auto& v : j) {
      if (HasZeroCharacter(v, depth + 1)) return true;
    }
  }
  return false;
}

// With exceptions off, bad syntax comes back as a discarded value instead of a throw. The what
// text names the payload in the message.
std::optional<json> Parse(std::string_view text, std::string* error, const char* what) {
  json j = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) {
    *error = std::string(what) + " is not valid JSON";
    return std::nullopt;
  }
  if (HasZeroCharacter(j)) {
    *error = std::string(what) + " holds a zero character (or nests too deeply)";
    return std::nullopt;
  }
  return j;
}

// An absent or null key is an error only when required; otherwise out keeps the value the caller
// gave it. On a range failure out has already been overwritten, so callers drop the record.
bool GetInt(const json& obj, const char* key, int64_t min, int64_t max, int64_t& out, std::string* error,
            const char* what, bool required = true) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) {
    if (!required) return true;
    *error = std::string(what) + ": missing \"" + key + "\"";
    return false;
  }
  if (it->is_number_integer()) {
    // An unsigned number above the int64_t range turns negative in this conversion. The range
    // check then refuses it, because the callers here pass a min of 0 or 1; a negative min would
    // lose that protection.
    out = it->get<int64_t>();
  } else if (it->is_number_float() && std::floor(it->get<double>()) == it->get<double>() &&
             std::abs(it->get<double>()) < 9e15) {
    // Whole floats count as integers: 3.0 gives 3, while 3.5 is refused. The 9e15 limit stays
    // below 2^53, up to which a double holds each integer exactly, and keeps the cast within
    // int64_t.
    out = static_cast<int64_t>(it->get<double>());
  } else {
    *error = std::string(what) + ": \"" + key + "\" is not an integer";
    return false;
  }
  if (out < min || out > max) {
    *error = std::string(what) + ": \"" + key + "\" is out of range";
    return false;
  }
  return true;
}

// Absent and null both succeed with an empty string, so a caller that needs the text must test for
// empty itself. maxLen counts bytes.
bool GetText(const json& obj, const char* key, size_t maxLen, std::string& out, std::string* error,
             const char* what) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) {
    out.clear();
    return true;
  }
  if (!it->is_string()) {
    *error = std::string(what) + ": \"" + key + "\" is not a string";
    return false;
  }
  out = it->get<std::string>();
  if (out.size() > maxLen) {
    *error = std::string(what) + ": \"" + key + "\" is too long";
    return false;
  }
  return true;
}

}  // namespace

// An empty array is valid and gives an empty list. Within a record stepName, stepCount,
// stepDuration and status are all required.
std::optional<std::vector<ProgressRecord>> ParseProgress(std::string_view text, std::string* error) {
  auto j = Parse(text, error, "progress");
  if (!j) return std::nullopt;
  if (!j->is_array()) {
    *error = "progress is not a JSON array";
    return std::nullopt;
  }
  if (j->size() > kMaxProgressRecords) {
    *error = "progress has too many records";
    return std::nullopt;
  }
  std::vector<ProgressRecord> out;
  out.reserve(j->size());
  for (const auto& item : *j) {
    if (!item.is_object()) {
      *error = "progress record is not an object";
      return std::nullopt;
    }
    ProgressRecord r;
    if (!GetText(item, "stepName", 64, r.stepName, error, "progress record")) return std::nullopt;
    if (r.stepName.empty()) {
      *error = "progress record: missing \"stepName\"";
      return std::nullopt;
    }
    // GetInt writes an int64_t, so status is read into a local first; its range 0..2 makes the
    // later cast to int lossless.
    int64_t status = 0;
    if (!GetInt(item, "stepCount", 0, 1'000'000, r.stepCount, error, "progress record") ||
        !GetInt(item, "stepDuration", 0, 1'000'000'000, r.stepDuration, error, "progress record") ||
        !GetInt(item, "status", 0, 2, status, error, "progress record")) {
      return std::nullopt;
    }
    r.status = static_cast<int>(status);
    out.push_back(std::move(r));
  }
  return out;
}

// The payload is nested twice: the outer object lists records, and the "i" of a record is a string
// that itself holds a JSON object with its own "impressionDataList". A missing or null list, outer
// or inner, means no entries and is not an error.
std::optional<std::vector<SessionRecord>> ParseSessionData(std::string_view text, std::string* error) {
  auto j = Parse(text, error, "sessionData");
  if (!j) return std::nullopt;
  if (!j->is_object()) {
    *error = "sessionData is not a JSON object";
    return std::nullopt;
  }
  auto list = j->find("impressionDataList");
  std::vector<SessionRecord> out;
  if (list == j->end() || list->is_null()) return out;
  if (!list->is_array()) {
    *error = "sessionData: \"impressionDataList\" is not an array";
    return std::nullopt;
  }
  if (list->size() > kMaxSessionRecords) {
    *error = "sessionData has too many records";
    return std::nullopt;
  }
  for (const auto& item : *list) {
    if (!item.is_object()) {
      *error = "session record is not an object";
      return std::nullopt;
    }
    SessionRecord r;
    if (!GetText(item, "k", 128, r.key, error, "session record")) return std::nullopt;
    if (r.key.empty()) {
      *error = "session record: missing \"k\"";
      return std::nullopt;
    }
    if (!GetInt(item, "d", 0, 1'000'000'000, r.duration, error, "session record")) return std::nullopt;
    std::string impressions;
    // The limit is 1 << 20, or 1,048,576 bytes, for the inner JSON text before it is parsed.
    if (!GetText(item, "i", 1 << 20, impressions, error, "session record")) return std::nullopt;
    if (!impressions.empty() && impressions != "{}") {
      // The inner text needs its own pass through Parse. An escaped backslash followed by u0000 in
      // the outer document decodes to six harmless-looking characters, and only this second parse
      // turns them into a zero character that can be refused.
      auto ij = Parse(impressions, error, "session record \"i\"");
      if (!ij) return std::nullopt;
      if (!ij->is_object()) {
        *error = "session record \"i\" is not a JSON object";
        return std::nullopt;
      }
      auto il = ij->find("impressionDataList");
      if (il != ij->end() && !il->is_null()) {
        if (!il->is_array() || il->size() > kMaxImpressionsPerRecord) {
          *error = "session record \"i\": \"impressionDataList\" is not a list of acceptable size";
          return std::nullopt;
        }
        for (const auto& imp : *il) {
          if (!imp.is_object()) {
            *error = "impression record is not an object";
            return std::nullopt;
          }
          Impression m;
          // The three texts may be absent and are then empty. The count is optional too, through
          // the final false, and keeps the default of the Impression.
          if (!GetText(imp, "g", 64, m.group, error, "impression record") ||
              !GetText(imp, "n", 64, m.network, error, "impression record") ||
              !GetText(imp, "f", 64, m.format, error, "impression record") ||
              !GetInt(imp, "c", 0, 1'000'000'000, m.count, error, "impression record", false)) {
            return std::nullopt;
          }
          auto rv = imp.find("r");
          if (rv != imp.end() && !rv->is_null()) {
            // The type test comes first because get<double>() throws on a value that is not a
            // number. Accepted values run from 0 to 1e9 inclusive.
            if (!rv->is_number() || !std::isfinite(rv->get<double>()) || rv->get<double>() < 0 ||
                rv->get<double>() > 1e9) {
              *error = "impression record: \"r\" is not an acceptable number";
              return std::nullopt;
            }
            m.revenue = rv->get<double>();
          }
          r.impressions.push_back(std::move(m));
        }
      }
    }
    out.push_back(std::move(r));
  }
  return out;
}

// Pads to at least three digits and never cuts: 7 gives "L007" and 1234 gives "L1234". As text the
// names therefore sort in level order only for levels 0 to 999.
std::string LevelStepName(int64_t level) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "L%03lld", static_cast<long long>(level));
  return buf;
}

// Splits on commas, skips empty parts and keeps the first of each repeated key in input order:
// "a,,b,a" gives a and b. Blanks are not trimmed, so they are part of the key.
std::optional<std::vector<std::string>> ParseKeyList(std::string_view text, std::string* error) {
  std::vector<std::string> keys;
  // The views point into text, not into keys, whose strings may move when the vector grows.
  std::set<std::string_view> seen;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find(',', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view key = text.substr(pos, end - pos);
    if (!key.empty()) {
      if (key.size() > 128) {
        *error = "invalid field 'keys': a key is too long";
        return std::nullopt;
      }
      if (seen.insert(key).second) keys.emplace_back(key);
      // Tested after the insert, so the limit applies to distinct keys, and repeats do not count
      // towards it.
      if (keys.size() > kMaxSessionRecords) {
        *error = "invalid field 'keys': too many keys";
        return std::nullopt;
      }
    }
    pos = end + 1;
  }
  if (keys.empty()) {
    *error = "invalid field 'keys': no key";
    return std::nullopt;
  }
  return keys;
}

// Only broken JSON or a root that is not an object fails. Fields of an unexpected type are treated
// as absent, and overlong texts are shortened rather than refused.
std::optional<Attribution> ParseConversionData(std::string_view text, std::string* error) {
  auto j = Parse(text, error, "conversionData");
  if (!j) return std::nullopt;
  if (!j->is_object()) {
    *error = "conversionData is not a JSON object";
    return std::nullopt;
  }
  // Returns the first non-empty string among the given keys, in order, so the earlier name wins
  // when both are present. A null, a number or "" falls through to the next key.
  auto text_of = [&](std::initializer_list<const char*> keys) -> std::optional<std::string> {
    for (const char* k : keys) {
      auto it = j->find(k);
      if (it != j->end() && it->is_string() && !it->get<std::string>().empty()) {
        std::string v = it->get<std::string>();
        if (v.size() > 256) {
          // v[cut] is the first byte to be dropped. If it is a UTF-8 continuation byte, the cut
          // moves back to the lead byte: a three-byte character starting at 255 gives cut = 255
          // and is dropped whole.
          size_t cut = 256;
          while (cut > 0 && (static_cast<unsigned char>(v[cut]) & 0xc0) == 0x80) --cut;  // keep whole characters
          v.resize(cut);
        }
        return v;
      }
    }
    return std::nullopt;
  };
  Attribution a;
  auto status = text_of({"af_status"});
  auto source = text_of({"media_source", "pid"});
  // An install is organic when the SDK says so, or when nothing names a source.
  a.organic = (status && *status == "Organic") || (!status && !source);
  // An "Organic" status wins even if a source is named; that source and the campaign fields are
  // then left out of the result.
  if (a.organic) {
    a.refSource = "Organic";
    return a;
  }
  // Reached without a source when a status other than "Organic" is present, hence the fallback
  // text.
  a.refSource = source ? source : std::optional<std::string>("Non-organic");
  a.refCampaign = text_of({"campaign", "c"});
  a.refAdGroup = text_of({"adset", "af_adset"});
  a.refCreative = text_of({"ad", "af_ad"});
  return a;
}

// The error text speaks of settings, and ParseGameSettings passes it on unchanged.
std::optional<json> ParseJsonObject(std::string_view text, std::string* error) {
  auto j = Parse(text, error, "settings");
  if (!j) return std::nullopt;
  if (!j->is_object()) {
    *error = "settings are not a JSON object";
    return std::nullopt;
  }
  return j;
}

// Accepts only the listed fields, each with its fixed type, so a new setting must be added here
// before it can be stored. No field is required: "{}" passes. A null value counts as the wrong
// type, and the object is returned as it was parsed.
std::optional<json> ParseGameSettings(std::string_view text, std::string* error) {
  auto j = ParseJsonObject(text, error);
  if (!j) return std::nullopt;
  static const std::set<std::string> strings = {
      "adjustFirstOpenEvent", "adjustFirstLevelCompletedEvent", "adjustInterstitialAttemptEvent",
      "adjustInterstitialShowEvent", "adjustRewardedShowEvent", "adjustPaymentInitEvent",
      "adjustGiftEvent", "appStoreId"};
  static const std::set<std::string> flags = {"trackProgress", "pushEnabled", "liveTuneEnabled",
                                              "subscriptionEnabled", "leaderboardEnabled",
                                              "legacyMarketingEnabled", "PersistentProgressEnabled"};
  for (auto it = j->begin(); it != j->end(); ++it) {
    const std::string& k = it.key();
    bool ok;
    if (strings.count(k)) {
      ok = it->is_string();
    } else if (flags.count(k)) {
      ok = it->is_boolean();
    } else if (k == "minClientVersion") {
      ok = it->is_number();
    } else {
      *error = "unknown game settings field \"" + k + "\"";
      return std::nullopt;
    }
    if (!ok) {
      *error = "game settings field \"" + k + "\" has the wrong type";
      return std::nullopt;
    }
  }
  return j;
}

// Test ids must be unique in the whole array, group ids only within their test. Inactive tests go
// through the same checks as active ones.
std::optional<std::vector<AbTest>> ParseAbTests(std::string_view text, std::string* error) {
  auto j = Parse(text, error, "A/B tests");
  if (!j) return std::nullopt;
  if (!j->is_array()) {
    *error = "A/B tests are not a JSON array";
    return std::nullopt;
  }
  std::vector<AbTest> tests;
  std::set<int64_t> testIds;
  for (const auto& t : *j) {
    if (!t.is_object()) {
      *error = "A/B test is not an object";
      return std::nullopt;
    }
    AbTest test;
    if (!GetInt(t, "id", 1, INT32_MAX, test.id, error, "A/B test")) return std::nullopt;
    if (!testIds.insert(test.id).second) {
      *error = "A/B test " + std::to_string(test.id) + " is defined twice";
      return std::nullopt;
    }
    auto active = t.find("active");
    // An absent "active" keeps the default of AbTest, but an explicit null is refused, unlike the
    // nulls GetInt and GetText let pass.
    if (active != t.end()) {
      if (!active->is_boolean()) {
        *error = "A/B test: \"active\" is not a boolean";
        return std::nullopt;
      }
      test.active = active->get<bool>();
    }
    auto groups = t.find("groups");
    if (groups == t.end() || !groups->is_array() || groups->empty()) {
      *error = "A/B test " + std::to_string(test.id) + ": \"groups\" must be a non-empty array";
      return std::nullopt;
    }
    // Declared inside the loop, so two tests may both have a group 1.
    std::set<int64_t> groupIds;
    int64_t total = 0;
    for (const auto& g : *groups) {
      if (!g.is_object()) {
        *error = "A/B group is not an object";
        return std::nullopt;
      }
      AbGroup group;
      if (!GetInt(g, "id", 1, INT32_MAX, group.id, error, "A/B group") ||
          !GetInt(g, "weight", 0, 1'000'000, group.weight, error, "A/B group")) {
        return std::nullopt;
      }
      if (!groupIds.insert(group.id).second) {
        *error = "A/B group " + std::to_string(group.id) + " is defined twice";
        return std::nullopt;
      }
      auto s = g.find("settings");
      if (s != g.end()) {
        if (!s->is_object()) {
          *error = "A/B group: \"settings\" is not an object";
          return std::nullopt;
        }
        // Stored as compact text. The json type keeps object keys sorted, so the same settings in
        // another key order or spacing give the same string.
        group.settingsJson = s->dump();
      }
      total += group.weight;
      test.groups.push_back(std::move(group));
    }
    // A single group may have weight 0, but at least one must be positive: 0 and 100 pass, 0 and 0
    // fail. A zero total would leave nothing to divide the shares by.
    if (total <= 0) {
      *error = "A/B test " + std::to_string(test.id) + ": the group weights sum to 0";
      return std::nullopt;
    }
    tests.push_back(std::move(test));
  }
  return tests;
}

}  // namespace hqserver
