#pragma once
// The options of `deephaul` (the game; the model viewer reads its own) and
// their parser. Every number is checked against the range the run can use
// before it is converted: a value past it is one error naming the option and
// exit status 2, as any other bad argument.
#include <cstdio>
#include <string>

#include "game/debug/auto_play.h"

namespace deephaul {

struct Options {
  bool headless = false;
  bool log = false;
  bool mute = false;
  bool fakeCursor = false;
  int levels = -1;  // stop after this many ended levels (-1: no limit)
  long frames = -1; // stop after this many frames (-1: no limit)
  std::string prefs;
  std::string sdkLog;  // JSON lines of every outside-SDK call
  std::string scene = "Boot";
  game::AutoPlay::Result result = game::AutoPlay::Result::Alternate;
  // Headless and screenshot runs are played by the bot unless told otherwise;
  // in a window the player plays, unless --autoplay or --auto asks for a player.
  bool autoPlay = true;
  bool autoChosen = false;
  bool bot = true;  // the bot plays; the timed debug player only when asked for
  float levelSeconds = 3.0f;
  float dt = 1.0f / 60.0f;
  long seed = -1;
  std::string screenshot;  // window or offscreen mode: a PNG of frame `frames`
  bool console = false;    // the debug console open from the start
  std::string record;      // write the run's inputs to this file
  std::string replay;      // play this recording back in place of a person and the network
  bool verify = false;     // with --replay: play it twice and compare the world's state
  std::string stateLog;    // the world's state hash, every second of the run
  std::string inputScript; // a person's touches, keys and pauses, from a file
};

// The usage text.
void Usage(FILE* out);

// 0: run; 1: exit with success (help); 2: bad arguments (one line on stderr
// says which).
int Parse(int argc, char** argv, Options& o);

}  // namespace deephaul
