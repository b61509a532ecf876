// deephaul: the game. With --headless it boots the boot scene on the manual
// clock with no window and plays by itself, one line per ended level.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/assets/resources.h"
#include "engine/assets/scene_loader.h"
#include "engine/core/debug.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/platform/player_prefs.h"
#include "framework/runtime/vtx_log.h"
#include "framework/stats/player_data.h"
#include "game/boot/game_components.h"
#include "game/debug/auto_play.h"
#include "game/flow/in_game_controller.h"
#include "game/flow/level_behaviour.h"

namespace {

struct Options {
  bool headless = false;
  bool log = false;
  int levels = -1;  // stop after this many ended levels (-1: no limit)
  long frames = -1; // stop after this many frames (-1: no limit)
  std::string prefs;
  std::string scene = "Boot";
  game::AutoPlay::Result result = game::AutoPlay::Result::Alternate;
  float levelSeconds = 3.0f;
  float dt = 1.0f / 60.0f;
  long seed = -1;
};

void Usage(FILE* out) {
  std::fprintf(out,
               "usage: deephaul [options]\n"
               "  --headless           no window: manual clock, the game plays by itself\n"
               "  --levels N           exit after N ended levels\n"
               "  --frames N           exit after N frames\n"
               "  --auto won|lost|alternate\n"
               "                       how each level ends in headless play (default alternate)\n"
               "  --level-seconds S    game seconds before a level ends in headless play (default 3)\n"
               "  --dt S               seconds per headless frame (default 1/60)\n"
               "  --seed N             seed of the random numbers\n"
               "  --prefs FILE         the preference store (default: $DH_PREFS or the user's data folder)\n"
               "  --scene NAME         the boot scene (default Boot)\n"
               "  --log                turn the framework's log output on\n"
               "  --help               this text\n");
}

bool ParseNumber(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end && *end == '\0' && end != text;
}

// 0: run; 1: exit with success (help); 2: bad arguments.
int Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "deephaul: %s needs a value\n", name);
        return nullptr;
      }
      return argv[++i];
    };
    double n = 0;
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 1;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--log") {
      o.log = true;
    } else if (a == "--levels" || a == "--frames" || a == "--level-seconds" || a == "--dt" || a == "--seed") {
      const char* v = value(a.c_str());
      if (!v) return 2;
      if (!ParseNumber(v, n) || n < 0) {
        std::fprintf(stderr, "deephaul: %s takes a number of 0 or more, not '%s'\n", a.c_str(), v);
        return 2;
      }
      if (a == "--levels") o.levels = static_cast<int>(n);
      if (a == "--frames") o.frames = static_cast<long>(n);
      if (a == "--level-seconds") o.levelSeconds = static_cast<float>(n);
      if (a == "--dt") o.dt = n > 0 ? static_cast<float>(n) : o.dt;
      if (a == "--seed") o.seed = static_cast<long>(n);
    } else if (a == "--auto") {
      const char* v = value("--auto");
      if (!v) return 2;
      if (!game::AutoPlay::ParseResult(v, o.result)) {
        std::fprintf(stderr, "deephaul: --auto takes won, lost or alternate, not '%s'\n", v);
        return 2;
      }
    } else if (a == "--prefs") {
      const char* v = value("--prefs");
      if (!v) return 2;
      o.prefs = v;
    } else if (a == "--scene") {
      const char* v = value("--scene");
      if (!v) return 2;
      o.scene = v;
    } else {
      std::fprintf(stderr, "deephaul: unknown option '%s'\n", a.c_str());
      Usage(stderr);
      return 2;
    }
  }
  return 0;
}

int RunHeadless(const Options& o) {
  engine::World world(engine::World::ClockMode::Manual);
  engine::SceneLoader::Install(world);

  int ended = 0;
  bool done = false;
  engine::EventToken levelToken = game::DhLevelBehaviour::LevelCompleted.Add([&](bool success) {
    auto* controller = game::InGameController::Instance();
    std::string name = "?";
    if (controller && controller->CurrentLevel()) {
      name = controller->CurrentLevel()->GetGameObject()->Name();
      if (!name.empty() && name[0] == '@') name.erase(0, 1);
    }
    std::printf("level %d %s %s\n", vtx::PlayerData::Instance().PlayerLevel(), name.c_str(), success ? "won" : "lost");
    std::fflush(stdout);
  });
  engine::EventToken endToken = game::InGameController::GameEnded.Add([&](bool) {
    if (o.levels >= 0 && ++ended >= o.levels) done = true;
  });

  if (!world.LoadScene(o.scene)) {
    std::fprintf(stderr, "deephaul: the scene '%s' could not be loaded\n", o.scene.c_str());
    return 1;
  }
  world.CreateGameObject("_AutoPlay")->AddComponent<game::AutoPlay>(o.result, o.levelSeconds);

  if (o.levels == 0) done = true;
  for (long frame = 0; !done && !world.QuitRequested() && (o.frames < 0 || frame < o.frames); ++frame) world.Frame(o.dt);

  world.Quit();
  game::DhLevelBehaviour::LevelCompleted.Remove(levelToken);
  game::InGameController::GameEnded.Remove(endToken);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  int parsed = Parse(argc, argv, o);
  if (parsed == 1) return 0;
  if (parsed == 2) return 2;

  vtx::VtxLog::IsDebugModeOn = o.log;
  // Without --log only the engine's warnings and errors reach the terminal.
  if (!o.log) engine::Debug::SetConsoleLevel(engine::LogType::Warning);
  if (o.seed >= 0) engine::Random::InitState(static_cast<std::uint32_t>(o.seed));
  if (!engine::PlayerPrefs::Open(o.prefs.empty() ? engine::PlayerPrefs::DefaultPath() : o.prefs)) {
    std::fprintf(stderr, "deephaul: the preference store could not be opened; progress will not be kept\n");
  }
  game::RegisterGameComponents();

  int rc = 0;
  if (o.headless) {
    rc = RunHeadless(o);
  } else {
    std::fprintf(stderr, "deephaul: window mode is not built in this version; use --headless\n");
    rc = 2;
  }
  engine::PlayerPrefs::Close();
  return rc;
}
