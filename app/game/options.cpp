/*
 * Turns the game's command line into an Options. Parse walks argv once from left to right and
 * writes straight into the caller's struct, so a repeated option overrides the earlier one. Number
 * options are looked up in one table with their ranges, options that take text in another that
 * says which member receives them, and the rest have branches of their own. Rules that join two
 * options are checked after the walk, so their order on the command line does not matter. Bad
 * input puts a message on stderr and returns 2, with the struct filled only up to that point.
 */
#include "app/game/options.h"

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace deephaul {

namespace {

// strtod must use up the whole text: "12x" stops at the x and fails, and an empty text fails
// because end never moves. It also reads "inf", "nan" and "1e6", so the caller still has to check
// the range.
bool ParseNumber(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end && *end == '\0' && end != text;
}

// What a number option accepts. The counts and the seed are whole numbers.
// A frame step is 0 (the default) or between a tenth of a millisecond and a
// second: a longer one makes every physics step one long jump (one of 1e9 s
// or an infinite one leaves a run that never ends a level), and a shorter one
// a run whose levels take days.
struct NumberRange {
  const char* name;
  // Both ends are allowed values.
  double min, max;
  bool whole;
  const char* shown;  // the range as the error message gives it
  // A value above 0 but below this is refused, while 0 itself passes. Left at 0, it refuses
  // nothing.
  double smallestAboveZero = 0;
};

// The text shown to the user is written by hand, so it must change together with the numbers
// beside it. A new row also needs its own assignment in Parse, or the option would be accepted and
// then dropped.
constexpr NumberRange kRanges[] = {
    {"--levels", 0, std::numeric_limits<int>::max(), true, "a whole number from 0 to 2147483647"},
    {"--frames", 0, 1e15, true, "a whole number from 0 to 1000000000000000"},
    {"--level-seconds", 0, 86400, false, "a number of seconds from 0 to 86400"},
    {"--dt", 0, 1, false, "0 (the default step) or a number of seconds from 0.0001 to 1", 1e-4},
    {"--seed", 0, std::numeric_limits<std::uint32_t>::max(), true, "a whole number from 0 to 4294967295"},
};

// Points into the static table, so the result stays valid. Null tells Parse that this is no number
// option and lets it try its next branch.
const NumberRange* RangeOf(const std::string& option) {
  for (const NumberRange& r : kRanges)
    if (option == r.name) return &r;
  return nullptr;
}

// The options that take a file name or a scene's name, and where each goes.
std::string Options::*TextOption(const std::string& option) {
  // Pointers to members let one branch of Parse fill whichever string belongs to the option.
  static const std::pair<const char*, std::string Options::*> kText[] = {
      {"--prefs", &Options::prefs},         {"--screenshot", &Options::screenshot},
      {"--record", &Options::record},       {"--replay", &Options::replay},
      {"--state-log", &Options::stateLog},  {"--input-script", &Options::inputScript},
      {"--sdk-log", &Options::sdkLog},      {"--scene", &Options::scene},
  };
  for (const auto& [name, field] : kText)
    if (option == name) return field;
  // A null member pointer tests as false, which sends Parse on to its next branch.
  return nullptr;
}

}  // namespace

// The text is itself the format string of fprintf, so a percent sign added to it has to be
// doubled.
void Usage(FILE* out) {
  std::fprintf(out,
               "usage: deephaul [options]\n"
               "  --headless           no window: manual clock, the game plays by itself\n"
               "  --autoplay           the bot plays (the default headless and for screenshots; in a\n"
               "                       window the player plays): it presses while collectibles\n"
               "                       are ahead and lets go before rocks\n"
               "  --screenshot FILE    write frame N (--frames N, default 1) as a PNG and exit;\n"
               "                       with SDL_VIDEODRIVER=offscreen no display is needed\n"
               "  --levels N           exit after N ended levels\n"
               "  --frames N           exit after N frames\n"
               "  --auto won|lost|alternate|off\n"
               "                       a debug player in place of the bot, ending each level by time\n"
               "  --level-seconds S    game seconds before the debug player ends a level (default 3)\n"
               "  --dt S               seconds per headless frame (default 1/60; at most 1)\n"
               "  --seed N             seed of the random numbers\n"
               "  --prefs FILE         the preference store (default: $DH_PREFS or the user's data folder)\n"
               "  --scene NAME         the boot scene (default Boot)\n"
               "  --sdk-log FILE       append every call to an outside SDK to FILE as JSON lines\n"
               "  --log                turn the framework's log output on\n"
               "  --mute               no sound (headless, offscreen and screenshot runs are silent anyway)\n"
               "  --fake-cursor        a hand picture in place of the mouse pointer, for recordings\n"
               "                       (K and L change the picture, space switches to the pointer)\n"
               "  --console            open the debug console (F1) from the start\n"
               "  --record FILE        write this run's inputs (touches, keys, frame steps, network\n"
               "                       answers, pause and focus) to FILE\n"
               "  --replay FILE        play a recording back: no network, no person (--headless,\n"
               "                       --screenshot OUT --frames N as for any run)\n"
               "  --verify             with --replay: play it twice and compare the world's state\n"
               "                       every second; the first difference is printed\n"
               "  --input-script FILE  touches, taps on named UI objects, keys, pause and focus by\n"
               "                       frame, one a line (see engine/replay/input_script.h)\n"
               "  --state-log FILE     write a hash of the world's state every second to FILE\n"
               "  --view-model FILE    show a glTF model instead (--clip NAME|N, --screenshot, --frames)\n"
               "  --help               this text\n");
}

// 0: run; 1: exit with success (help); 2: bad arguments.
int Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument by moving the loop's own index, so the loop never sees that argument
    // as an option: "--prefs --log" names a store called "--log".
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
    } else if (a == "--autoplay") {
      o.autoPlay = true;
      // Keeps the check after the loop from handing a window run back to the person.
      o.autoChosen = true;
      // Undoes an earlier --auto, which chooses the timed player.
      o.bot = true;
    } else if (a == "--log") {
      o.log = true;
    } else if (a == "--mute") {
      o.mute = true;
    } else if (a == "--fake-cursor") {
      o.fakeCursor = true;
    } else if (a == "--console") {
      o.console = true;
    } else if (const NumberRange* range = RangeOf(a)) {
      const char* v = value(a.c_str());
      if (!v) return 2;
      // NaN fails every comparison, so it is refused with the rest.
      if (!ParseNumber(v, n) || !(n >= range->min && n <= range->max) || (range->whole && n != std::floor(n)) ||
          (n > 0 && n < range->smallestAboveZero)) {
        std::fprintf(stderr, "deephaul: %s takes %s, not '%s'\n", a.c_str(), range->shown, v);
        return 2;
      }
      // At most one of these lines applies. The range check has to come first, because converting
      // a double that an int cannot hold is undefined: 1e20 for --levels never gets here.
      if (a == "--levels") o.levels = static_cast<int>(n);
      if (a == "--frames") o.frames = static_cast<long>(n);
      if (a == "--level-seconds") o.levelSeconds = static_cast<float>(n);
      // 0 leaves dt as it stands, which is 1/60 unless an earlier --dt changed it.
      if (a == "--dt") o.dt = n > 0 ? static_cast<float>(n) : o.dt;
      if (a == "--seed") o.seed = static_cast<long>(n);
    } else if (a == "--auto") {
      const char* v = value("--auto");
      if (!v) return 2;
      // "off" is dealt with here and never reaches ParseResult, which has to accept every other
      // word.
      o.autoPlay = std::string(v) != "off";
      o.autoChosen = true;
      o.bot = false;
      if (o.autoPlay && !game::AutoPlay::ParseResult(v, o.result)) {
        std::fprintf(stderr, "deephaul: --auto takes won, lost, alternate or off, not '%s'\n", v);
        return 2;
      }
    } else if (std::string Options::*field = TextOption(a)) {
      const char* v = value(a.c_str());
      if (!v) return 2;
      // An empty value is stored as given, and the checks below, which test for empty(), then
      // treat that option as absent.
      o.*field = v;
    } else if (a == "--verify") {
      o.verify = true;
    } else {
      // Stray words end here too, and so does "--dt=1": this parser does not split at an equals
      // sign.
      std::fprintf(stderr, "deephaul: unknown option '%s'\n", a.c_str());
      Usage(stderr);
      return 2;
    }
  }
  // With no player chosen, a window run is left to the person, while headless and screenshot runs
  // keep the default bot. This waits for the end of the loop because --headless may follow other
  // options.
  if (!o.autoChosen && !o.headless && o.screenshot.empty()) o.autoPlay = false;
  if (o.verify && o.replay.empty()) {
    std::fprintf(stderr, "deephaul: --verify needs --replay FILE\n");
    return 2;
  }
  if (!o.inputScript.empty() && !o.replay.empty()) {
    std::fprintf(stderr, "deephaul: a replay takes no input script: its input is the recording's\n");
    return 2;
  }
  if (!o.record.empty() && !o.replay.empty()) {
    std::fprintf(stderr, "deephaul: --record and --replay cannot go together\n");
    return 2;
  }
  // What plays is the recording: no bot, no debug player beside it.
  if (!o.replay.empty()) o.autoPlay = false;
  return 0;
}

}  // namespace deephaul
