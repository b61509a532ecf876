// deephaul: the game, in a window with the mouse as the finger. With
// --headless it boots the boot scene on the manual clock with no window and
// plays by itself, one line per ended level; with --screenshot it renders a
// given frame to a PNG (offscreen when SDL_VIDEODRIVER=offscreen).
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// On Android the program is libmain.so, whose SDL_main the activity calls:
// this turns main into it (the desktop keeps its main).
#include <SDL_main.h>
#include <fcntl.h>
#ifndef __ANDROID__
#include <spawn.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include "app/game/options.h"
#include "app/session/game_session.h"
#include "engine/anim/anim_components.h"
#include "engine/assets/resources.h"
#include "engine/audio/audio.h"
#include "engine/audio/sdl_audio_device.h"
#include "engine/assets/scene_loader.h"
#include "engine/core/debug.h"
#include "engine/core/transform.h"
#include "engine/core/random.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/debug_ui/debug_options.h"
#include "engine/platform/device_bridge.h"
#include "engine/platform/log_sink.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/player_prefs.h"
#include "engine/render/gles_backend.h"
#include "engine/render/render_components.h"
#include "engine/render/renderer.h"
#include "engine/replay/input_script.h"
#include "engine/replay/replay_on_error.h"
#include "engine/replay/replay_options.h"
#include "engine/replay/replay_recorder.h"
#include "engine/replay/run_anchors.h"
#include "engine/replay/world_state_hash.h"
#include "engine/ui/back_button.h"
#include "engine/ui/pointer_input.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_system.h"
#include "engine/viewer/model_viewer.h"
#include "engine/window/window.h"
#include "framework/runtime/vtx_log.h"
#include "framework/stats/player_data.h"
#include "framework/stats/player_stats.h"
#include "game/boot/game_components.h"
#include "game/cart/cart_behaviour.h"
#include "game/debug/auto_play.h"
#include "game/debug/bot_player.h"
#include "game/debug/debug_console_host.h"
#include "game/flow/in_game_controller.h"
#include "game/flow/level_behaviour.h"
#include "game/tutorial/fake_cursor.h"
#include "game/screens/game_over_panel.h"
#include "sdks/recorder/sdk_recorder.h"

namespace {

using deephaul::Options;

// The exit status of an unattended run stopped by the update-required popup
// (1 is a run that could not start, 2 bad arguments).
constexpr int ExitUpdateRequired = 3;

// The run's inputs: recorded (always in a window, in memory, for the
// console's "Save replay of this session"; to a file with --record) or
// played back (--replay).
std::unique_ptr<engine::ReplayRecorder> gReplay;

// A hash of the world's state at each whole second of the run, one line
// each with every object's hash below it: what --verify compares.
class StateLog {
 public:
  explicit StateLog(const std::string& path) {
    if (!path.empty()) _out.open(path, std::ios::trunc);
  }
  // `people`: the objects that stand in for the person (a recorded run's bot).
  void AfterFrame(engine::World& world, const std::vector<const engine::GameObject*>& people) {
    if (!_out.is_open()) return;
    const auto second = static_cast<long>(world.TimeState().unscaledTime);
    if (second <= _second) return;
    _second = second;
    engine::WorldStateHash hash(world, people);
    hash.Add("money", vtx::PlayerData::Instance().CurrencyAmount());
    hash.Add("level", vtx::PlayerData::Instance().PlayerLevel());
    _out << "frame " << world.TimeState().frameCount << " second " << second << " " << std::hex << hash.Total()
         << std::dec << "\n";
    for (const auto& object : hash.Objects()) _out << "  " << std::hex << object.hash << std::dec << " " << object.path << "\n";
  }

 private:
  std::ofstream _out;
  long _second = 0;
};

// A debug build, or a run in debug mode (--log), keeps a replay of the run
// up to its first error or failed assertion in the replays folder beside the
// preference store (the user's data folder): the bug report carries it.
#ifdef NDEBUG
constexpr bool kDebugBuild = false;
#else
constexpr bool kDebugBuild = true;
#endif

// The session so far (its recording is kept in memory from the start, up to
// a bound), written to the replays folder beside the preference store; the
// path, or empty when it could not be written.
std::string SaveSessionReplay(const std::string& store) {
  return deephaul::GameSession::SaveSessionReplay(gReplay.get(), store);
}

// The input script of the run (none: an empty one).
engine::InputScript gScript;
// The bot of an unattended run. While the script's tap waits for its button
// to come out from under a fade, the bot lets go and stands back: with one
// finger owning the screen, its press would start the level (and put the
// button away) or shut the tap's finger out.
engine::Ptr<game::BotPlayer> gBot;

void BeforeFrame(deephaul::GameSession& session, long frame) {
  gScript.BeforeFrame(
      session.World(), frame + 1, [&session](bool paused) { session.Pause(paused); },
      [&session](bool focused) { session.Focus(focused); });
  if (gBot) gBot->SetEnabled(!gScript.Waiting() || gBot->Pressed());
}

void SaveRecording(const std::string& path) {
  if (!gReplay || gReplay->GetMode() != engine::ReplayRecorder::Mode::Record) return;
  std::string error;
  if (!gReplay->Snapshot().Save(path, error)) std::fprintf(stderr, "deephaul: %s\n", error.c_str());
}

// What both modes share: the world with the boot scene, the debug player,
// one line per ended level, and the level count that ends the run.
class Session {
 public:
  explicit Session(const Options& o) : gameSession(gReplay.get()), world(gameSession.World()), _o(o) {
    _endToken = game::InGameController::GameEnded.Add([this](bool) {
      if (_o.levels >= 0 && ++_ended >= _o.levels) _done = true;
    });
    if (_o.levels == 0) _done = true;
  }
  ~Session() { game::InGameController::GameEnded.Remove(_endToken); }

  bool Boot() {
    if (!world.LoadScene(_o.scene)) {
      std::fprintf(stderr, "deephaul: the scene '%s' could not be loaded\n", _o.scene.c_str());
      return false;
    }
    if (_o.fakeCursor) {
      if (auto* cursor = world.FindObjectOfType<game::FakeCursor>(true)) cursor->GetGameObject()->SetActive(true);
    }
    if (_o.autoPlay && _o.bot) gBot = world.CreateGameObject("_Bot")->AddComponent<game::BotPlayer>();
    else if (_o.autoPlay)
      _autoPlay = world.CreateGameObject("_AutoPlay")->AddComponent<game::AutoPlay>(_o.result, _o.levelSeconds);
    return true;
  }
  // An unattended player met the update-required popup: the run stopped
  // without finishing what it was asked to do.
  bool StoppedForUpdate() const {
    if (auto* bot = world.FindObjectOfType<game::BotPlayer>()) return bot->StoppedForUpdate();
    if (auto* player = world.FindObjectOfType<game::AutoPlay>()) return player->StoppedForUpdate();
    return false;
  }
  // What plays in the person's place: not the run's state, and not in its replay.
  std::vector<const engine::GameObject*> People() const {
    std::vector<const engine::GameObject*> people;
    if (gBot) people.push_back(gBot->GetGameObject());
    if (_autoPlay) people.push_back(_autoPlay->GetGameObject());
    return people;
  }
  bool Done(long frame) const {
    return _done || world.QuitRequested() || (_o.frames >= 0 && frame >= _o.frames);
  }

  // The world, the level lines, the window's input and the frame step.
  deephaul::GameSession gameSession;
  engine::World& world;

 private:
  const Options& _o;
  int _ended = 0;
  bool _done = false;
  engine::EventToken _endToken = 0;
  engine::Ptr<game::AutoPlay> _autoPlay;
};

// A test hook of --verify, to show that its check can fail: the second of
// its two replays reads DH_REPLAY_PERTURB_FRAME=N and, after frame N, nudges
// the first active rigidbody of the world a centimetre up (and says which on
// stderr). Nothing else reads it, and a run that is not such a replay never
// sees it.
constexpr const char* kPerturbFrame = "DH_REPLAY_PERTURB_FRAME";

void Perturb(engine::World& world) {
  for (engine::Rigidbody* body : world.FindObjectsOfType<engine::Rigidbody>()) {
    engine::Transform* t = body->GetTransform();
    t->SetPosition(t->Position() + engine::Vector3{0, 0.01f, 0});
    if (!body->IsKinematic()) body->SetVelocity(body->Velocity() + engine::Vector3{0, 0.01f, 0});
    std::fprintf(stderr, "deephaul: test hook: nudged '%s' after frame %lld\n", body->GetGameObject()->Name().c_str(),
                 static_cast<long long>(world.TimeState().frameCount));
    return;
  }
  std::fprintf(stderr, "deephaul: test hook: no rigidbody to nudge after frame %lld\n",
               static_cast<long long>(world.TimeState().frameCount));
}

int RunHeadless(const Options& o) {
  Session session(o);
  long perturbAt = -1;
  if (const char* at = std::getenv(kPerturbFrame); at && gReplay && !o.stateLog.empty()) perturbAt = std::atol(at);
  // Nobody looks at a headless run: the UI need not build its draw list.
  engine::UiSystem::For(session.world).SetDrawingEnabled(false);
  if (!session.Boot()) return 1;
  StateLog stateLog(o.stateLog);
  for (long frame = 0; !session.Done(frame); ++frame) {
    float delta = o.dt;
    BeforeFrame(session.gameSession, frame);
    session.gameSession.Step(delta, false);
    if (frame + 1 == perturbAt) Perturb(session.world);
    stateLog.AfterFrame(session.world, session.People());
  }
  const bool updateRequired = session.StoppedForUpdate();
  session.world.Quit();
  return updateRequired ? ExitUpdateRequired : 0;
}

int RunWindow(const Options& o) {
  engine::Window window;
  std::string error;
  if (!window.Open({}, error)) {
    std::fprintf(stderr, "deephaul: no window: %s\n", error.c_str());
    return 1;
  }
  engine::Screen::SetSize(window.Width(), window.Height());
  engine::Renderer renderer(std::make_unique<engine::GlesBackend>());
  if (!renderer.Initialize(error)) {
    std::fprintf(stderr, "deephaul: the renderer cannot draw: %s\n", error.c_str());
    return 1;
  }
  // Sound only for a player at a window: headless, offscreen and screenshot
  // runs keep the silent recorder. No audio output is no reason to stop.
  if (!o.mute && !window.IsOffscreen() && o.screenshot.empty()) {
    auto speakers = std::make_unique<engine::SdlAudioDevice>();
    if (speakers->Open(error))
      engine::Audio::SetDevice(std::move(speakers));
    else
      std::fprintf(stderr, "deephaul: no sound: %s\n", error.c_str());
  }

  // Before the session, so that its log tab has every line of the run.
  game::DebugConsoleHost debugConsole(window, o.console);
  const std::string store = o.prefs.empty() ? engine::PlayerPrefs::DefaultPath() : o.prefs;
  engine::ReplayOptions replayOptions([store] { return SaveSessionReplay(store); });
  Session session(o);
  engine::World& world = session.world;
  session.gameSession.ConnectWindow(window);
  window.SetContextResetCallback([&renderer] {
    std::string why;
    if (!renderer.ContextLost(why))
      engine::Debug::LogError("The renderer cannot draw after the context was lost: " + why);
  });
  if (!session.Boot()) return 1;
  // A player's links (store page, privacy policy) open in the browser; a
  // screenshot run only records them.
  engine::DeviceBridge::SetLaunchesUrls(o.screenshot.empty());

  // Screenshots are taken on the manual clock so that frame N always shows
  // the same moment; a player gets the steady clock.
  const bool fixedStep = !o.screenshot.empty() || !o.replay.empty();
  StateLog stateLog(o.stateLog);
  const long lastFrame = fixedStep ? std::max(1L, o.frames) : o.frames;
  auto last = std::chrono::steady_clock::now();
  for (long frame = 0; window.PumpEvents() && !session.Done(frame);) {
    engine::Screen::SetSize(window.Width(), window.Height());
    auto now = std::chrono::steady_clock::now();
    float delta = fixedStep ? o.dt : std::chrono::duration<float>(now - last).count();
    last = now;
    BeforeFrame(session.gameSession, frame);
    session.gameSession.Step(delta, !fixedStep);
    stateLog.AfterFrame(world, session.People());
    // Offscreen, nobody sees the frames before the one a screenshot asks for:
    // the world runs them, the renderer draws only the last (it keeps no state
    // from frame to frame, so the picture is the same).
    const bool unseen = fixedStep && window.IsOffscreen() && frame + 1 < lastFrame;
    if (!unseen) renderer.Render(world);
    debugConsole.Frame(delta);
    ++frame;
    if (!o.screenshot.empty() && frame >= lastFrame) {
      bool written = window.Screenshot(o.screenshot);
      world.Quit();
      return written ? 0 : 1;
    }
    window.SwapBuffers();
    if (!window.IsOffscreen()) window.WaitForNextFrame();
  }
  const bool updateRequired = session.StoppedForUpdate();
  world.Quit();
  return updateRequired ? ExitUpdateRequired : 0;
}

}  // namespace

// --verify: the recording played twice, each in a process of its own (a
// replay's state starts from nothing), their state logs compared.
int Verify(const Options& o, const char* self) {
#ifdef __ANDROID__
  // An app starts no copies of itself (and the NDK's posix_spawn is newer
  // than the oldest phone the game runs on).
  (void)o;
  (void)self;
  std::fprintf(stderr, "deephaul: --verify runs on the desktop only\n");
  return 2;
#else
  char dir[] = "/tmp/deephaul-verify-XXXXXX";
  if (!mkdtemp(dir)) {
    std::fprintf(stderr, "deephaul: no temporary folder for --verify\n");
    return 1;
  }
  std::vector<std::string> logs;
  for (int run = 0; run < 2; ++run) {
    logs.push_back(std::string(dir) + "/state" + std::to_string(run));
    std::vector<std::string> args{self, "--replay", o.replay, "--headless", "--state-log", logs.back()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Their level lines would only repeat each other: the comparison speaks.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The test hook reaches the second replay only.
    const std::string hook = std::string(kPerturbFrame) + "=";
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
      if (run == 1 || std::strncmp(*e, hook.c_str(), hook.size()) != 0) env.push_back(*e);
    env.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &quiet, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return 1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "deephaul: replay %d of '%s' failed\n", run + 1, o.replay.c_str());
      return 1;
    }
  }
  std::ifstream a(logs[0]), b(logs[1]);
  std::string la, lb, checkpoint;
  long checkpoints = 0;
  std::vector<std::string> differ;
  bool apart = false;
  for (;;) {
    const bool ha = static_cast<bool>(std::getline(a, la)), hb = static_cast<bool>(std::getline(b, lb));
    if (!ha && !hb) break;
    if (ha && la.rfind("frame ", 0) == 0) {
      if (apart) break;
      checkpoint = la;
      ++checkpoints;
    }
    if (ha != hb || la != lb) {
      apart = true;
      // An object's line: "  HASH PATH".
      const std::string& line = ha ? la : lb;
      if (line.rfind("  ", 0) == 0) differ.push_back(line.substr(line.find(' ', 2) + 1));
    }
  }
  for (auto& log : logs) std::remove(log.c_str());
  rmdir(dir);
  if (!apart) {
    std::printf("deephaul: the two replays agree at all %ld checkpoints\n", checkpoints);
    return 0;
  }
  std::printf("deephaul: the two replays differ first at %s\n", checkpoint.substr(0, checkpoint.rfind(' ')).c_str());
  for (const auto& object : differ) std::printf("  differs: %s\n", object.c_str());
  return 4;
#endif
}

int main(int argc, char** argv) {
  // Before anything starts SDL, or writes a line.
  engine::Window::SetPlatformHints();
  engine::LogSink::Install();
  if (engine::ModelViewer::Requested(argc, argv)) return engine::ModelViewer::Main(argc, argv);
  Options o;
  int parsed = deephaul::Parse(argc, argv, o);
  if (parsed == 1) return 0;
  if (parsed == 2) return 2;

  if (o.verify) return Verify(o, argv[0]);
  if (std::string error; !o.inputScript.empty() && !gScript.Load(o.inputScript, error)) {
    std::fprintf(stderr, "deephaul: %s\n", error.c_str());
    return 2;
  }

  // A replay starts from the store the recording started from, in a file of
  // its own: the player's own store is never touched.
  std::string replayDir;
  if (!o.replay.empty()) {
    deephaul::GameSession::Playback playback;
    if (int rc = deephaul::GameSession::LoadPlayback(o.replay, o.prefs, playback); rc != 0) return rc;
    replayDir = playback.tempFolder;
    o.prefs = playback.store;
    o.seed = playback.seed;
    o.scene = playback.scene;
    if (o.frames < 0 || o.frames > playback.frames) o.frames = playback.frames;
    o.levels = -1;
    gReplay = std::move(playback.player);
  } else if (!o.record.empty() || !o.headless || o.log || kDebugBuild) {
    // The seed is part of the recording. A recorded run with none gets one;
    // the console's recording of a window run keeps the unseeded stream it
    // always had, and says so.
    if (o.seed < 0 && !o.record.empty()) o.seed = std::random_device{}();
    gReplay = deephaul::GameSession::StartRecording(o.seed, o.scene, o.headless,
                                                    o.prefs.empty() ? engine::PlayerPrefs::DefaultPath() : o.prefs);
  }

  if (!o.sdkLog.empty() && !sdk::SdkRecorder::SetLogFile(o.sdkLog)) {
    std::fprintf(stderr, "deephaul: cannot write the SDK log '%s'\n", o.sdkLog.c_str());
    return 2;
  }
  deephaul::GameSession::BootProcess(o.log, o.seed, o.prefs.empty() ? engine::PlayerPrefs::DefaultPath() : o.prefs,
                                     o.mute);

  std::optional<engine::ReplayOnError> replayOnError;
  if ((o.log || kDebugBuild) && gReplay && gReplay->GetMode() == engine::ReplayRecorder::Mode::Record)
    replayOnError.emplace(*gReplay, deephaul::GameSession::ReplaysFolder(o.prefs.empty() ? engine::PlayerPrefs::DefaultPath() : o.prefs));
  int rc = 0;
  rc = o.headless ? RunHeadless(o) : RunWindow(o);
  if (!o.record.empty()) SaveRecording(o.record);
  // The speakers close before SDL does.
  engine::Audio::Reset();
  // The quit's save does not wait for a store another process is writing;
  // with no later save to come, what it could not keep is written now.
  vtx::PlayerStats::SaveDirtyStats(engine::PlayerPrefs::Lock::Wait);
  engine::PlayerPrefs::Close();
  gReplay.reset();
  if (!replayDir.empty()) std::filesystem::remove_all(replayDir);
  return rc;
}
