#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "server/store/store.h"

namespace hqserver {

// `hq-server admin <command> ...` on an open store. Returns the process exit code.
// Secrets come from a file or from `in`, never from the arguments, and are never printed.
int RunAdmin(Store& store, const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err, int64_t nowMs);

// `hq-server report funnel|sessions|installs --game ID`.
int RunReport(Store& store, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Creates the development game when it does not exist; an existing game keeps its secret (a
// warning on `log` when it differs from the file's). The file is the game's own settings file (flat JSON): the secret
// is "hq_secret_key", the id "hq_game_id" when that is a positive integer, else `fallbackId`;
// DH_SETTING_HQ_SECRET_KEY and DH_SETTING_HQ_GAME_ID override them, as they do for the game.
// Returns false (and says why on `log`, never showing the secret) when no secret is found.
bool EnsureDevGame(Store& store, const std::string& settingsPath, int64_t fallbackId, std::ostream& log,
                   int64_t nowMs);

// Where the game's settings file is: DH_SETTINGS, else $DH_ASSETS/settings.json, else the
// assets beside the executable or where the build put them, else assets/settings.json.
std::string DefaultSettingsPath();

// The usage texts, printed without opening any store.
void PrintAdminUsage(std::ostream& out);
extern const char* const kReportUsage;

// The default game settings of a new game: progress tracking and quality tuning on.
extern const char* const kDefaultGameSettings;

}  // namespace hqserver
