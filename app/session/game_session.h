#pragma once

#include <memory>
#include <string>

#include "engine/core/event.h"
#include "engine/core/world.h"

namespace engine {
class ReplayRecorder;
class Window;
}  // namespace engine

namespace deephaul {

// One run of the game, as every way of running it has it (the desktop's
// window and headless runs, the browser's page): the process's boot, the
// recording of the run's inputs or the recording it plays back, the world
// with the boot scene's loader, one line per ended level, the window's input
// and lifecycle, and the frame step. The programs keep only what is theirs:
// their clocks, loops, bots and files.
class GameSession {
 public:
  // The process before any world: the framework's log (off: only the
  // engine's warnings and errors reach the terminal), the random seed (< 0:
  // none), the preference store at `store`, the component registry, sound.
  static void BootProcess(bool log, long seed, const std::string& store, bool mute);

  // A recorder of the run from its start, as a bug report wants it: the
  // build, the seed (or that there is none), the scene, the start date, the
  // randomness of new ids (seeded here) and the store as it was before the
  // game opened it.
  static std::unique_ptr<engine::ReplayRecorder> StartRecording(long seed, const std::string& scene, bool headless,
                                                                const std::string& store);

  // What a recording asks of the run that plays it back.
  struct Playback {
    std::unique_ptr<engine::ReplayRecorder> player;
    long seed = -1;
    std::string scene;
    long frames = 0;
    std::string store;      // the store the replay starts from, in a file of its own
    std::string tempFolder;  // made for it (removed by the caller at the end), or empty
  };
  // Loads the recording at `path` for playing back, refusing one of another
  // build. The replay writes a store of its own (at `store`, which must not
  // exist, or in a temporary folder when `store` is empty), so the player's
  // own is never touched. Puts back the start date and the randomness of new
  // ids. Returns 0, or the exit status after one line on stderr.
  static int LoadPlayback(const std::string& path, const std::string& store, Playback& out);

  // Where replays of a session are written: "replays" beside the store.
  static std::string ReplaysFolder(const std::string& store);

  // The session so far, written to the replays folder beside the preference
  // store: the path, or empty when there is no recorder or it failed.
  static std::string SaveSessionReplay(const engine::ReplayRecorder* replay, const std::string& store,
                                       std::string* error = nullptr);

  // The headless run's line for an ended level (the browser's console and
  // the tests read the same).
  static void PrintLevelLine(bool success);

  // A world on the manual clock made current, with the scene loader; the
  // level lines from now on. `replay` (may be null) records or plays back
  // the inputs and outlives the session.
  explicit GameSession(engine::ReplayRecorder* replay);
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  engine::World& World() { return _world; }
  const engine::World& World() const { return _world; }

  // The window's pointer, quit, back button, pause and focus, into the world.
  void ConnectWindow(engine::Window& window);
  // Pause (which saves) and focus from the platform, through the recorder.
  void Pause(bool paused);
  void Focus(bool focused);
  // One frame: the recorder takes (or, playing back, gives) its step, then
  // the world runs it (`delta` as played back). `realTime`: the step is a
  // clock's, not a fixed one.
  void Step(float& delta, bool realTime);

 private:
  engine::ReplayRecorder* _replay;
  engine::World _world{engine::World::ClockMode::Manual};
  engine::EventToken _levelToken = 0;
};

}  // namespace deephaul
