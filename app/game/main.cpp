// deephaul: the game, in a window with the mouse as the finger. With
// --headless it boots the boot scene on the manual clock with no window and
// plays by itself, one line per ended level; with --screenshot it renders a
// given frame to a PNG (offscreen when SDL_VIDEODRIVER=offscreen).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/game/model_viewer.h"
#include "engine/anim/anim_components.h"
#include "engine/assets/resources.h"
#include "engine/audio/audio.h"
#include "engine/audio/sdl_audio_device.h"
#include "engine/assets/scene_loader.h"
#include "engine/core/debug.h"
#include "engine/core/random.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/platform/device_bridge.h"
#include "engine/platform/player_prefs.h"
#include "engine/render/gles_backend.h"
#include "engine/render/render_components.h"
#include "engine/render/renderer.h"
#include "engine/ui/back_button.h"
#include "engine/ui/pointer_input.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_system.h"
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
};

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
               "  --dt S               seconds per headless frame (default 1/60)\n"
               "  --seed N             seed of the random numbers\n"
               "  --prefs FILE         the preference store (default: $DH_PREFS or the user's data folder)\n"
               "  --scene NAME         the boot scene (default Boot)\n"
               "  --sdk-log FILE       append every call to an outside SDK to FILE as JSON lines\n"
               "  --log                turn the framework's log output on\n"
               "  --mute               no sound (headless, offscreen and screenshot runs are silent anyway)\n"
               "  --fake-cursor        a hand picture in place of the mouse pointer, for recordings\n"
               "                       (K and L change the picture, space switches to the pointer)\n"
               "  --console            open the debug console (F1) from the start\n"
               "  --view-model FILE    show a glTF model instead (--clip NAME|N, --screenshot, --frames)\n"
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
    } else if (a == "--autoplay") {
      o.autoPlay = true;
      o.autoChosen = true;
      o.bot = true;
    } else if (a == "--log") {
      o.log = true;
    } else if (a == "--mute") {
      o.mute = true;
    } else if (a == "--fake-cursor") {
      o.fakeCursor = true;
    } else if (a == "--console") {
      o.console = true;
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
      o.autoPlay = std::string(v) != "off";
      o.autoChosen = true;
      o.bot = false;
      if (o.autoPlay && !game::AutoPlay::ParseResult(v, o.result)) {
        std::fprintf(stderr, "deephaul: --auto takes won, lost, alternate or off, not '%s'\n", v);
        return 2;
      }
    } else if (a == "--prefs") {
      const char* v = value("--prefs");
      if (!v) return 2;
      o.prefs = v;
    } else if (a == "--screenshot") {
      const char* v = value("--screenshot");
      if (!v) return 2;
      o.screenshot = v;
    } else if (a == "--sdk-log") {
      const char* v = value("--sdk-log");
      if (!v) return 2;
      o.sdkLog = v;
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
  if (!o.autoChosen && !o.headless && o.screenshot.empty()) o.autoPlay = false;
  return 0;
}

// What both modes share: the world with the boot scene, the debug player,
// one line per ended level, and the level count that ends the run.
class Session {
 public:
  explicit Session(const Options& o) : _o(o) {
    engine::World::SetCurrent(&world);
    engine::SceneLoader::Install(world);
    // The line is written when the player leaves the game-over panel: the
    // reward has been paid by then, and the level and its cart are still there.
    _levelToken = game::InGameController::GameEnded.Add([](bool success) {
      auto* controller = game::InGameController::Instance();
      std::string name = "?";
      if (controller && controller->CurrentLevel()) {
        name = controller->CurrentLevel()->GetGameObject()->Name();
        if (!name.empty() && name[0] == '@') name.erase(0, 1);
      }
      std::size_t items = 0;
      long long cart = 0;
      if (auto* behaviour = engine::World::Current()->FindObjectOfType<game::CartBehaviour>()) {
        items = behaviour->ItemsOnCart.size();
        cart = behaviour->ValueOfCart;
      }
      long long reward = 0;
      if (auto* panel = engine::World::Current()->FindObjectOfType<game::GameOverPanel>()) reward = panel->ResultEarnedAmount();
      std::printf("level %d %s %s items=%zu cart=%lld reward=%lld money=%d\n", vtx::PlayerData::Instance().PlayerLevel(),
                  name.c_str(), success ? "won" : "lost", items, cart, reward,
                  vtx::PlayerData::Instance().CurrencyAmount());
      std::fflush(stdout);
    });
    _endToken = game::InGameController::GameEnded.Add([this](bool) {
      if (_o.levels >= 0 && ++_ended >= _o.levels) _done = true;
    });
    if (_o.levels == 0) _done = true;
  }
  ~Session() {
    game::InGameController::GameEnded.Remove(_levelToken);
    game::InGameController::GameEnded.Remove(_endToken);
  }

  bool Boot() {
    if (!world.LoadScene(_o.scene)) {
      std::fprintf(stderr, "deephaul: the scene '%s' could not be loaded\n", _o.scene.c_str());
      return false;
    }
    if (_o.fakeCursor) {
      if (auto* cursor = world.FindObjectOfType<game::FakeCursor>(true)) cursor->GetGameObject()->SetActive(true);
    }
    if (_o.autoPlay && _o.bot) world.CreateGameObject("_Bot")->AddComponent<game::BotPlayer>();
    else if (_o.autoPlay) world.CreateGameObject("_AutoPlay")->AddComponent<game::AutoPlay>(_o.result, _o.levelSeconds);
    return true;
  }
  bool Done(long frame) const {
    return _done || world.QuitRequested() || (_o.frames >= 0 && frame >= _o.frames);
  }

  engine::World world{engine::World::ClockMode::Manual};

 private:
  const Options& _o;
  int _ended = 0;
  bool _done = false;
  engine::EventToken _levelToken = 0;
  engine::EventToken _endToken = 0;
};

int RunHeadless(const Options& o) {
  Session session(o);
  // Nobody looks at a headless run: the UI need not build its draw list.
  engine::UiSystem::For(session.world).SetDrawingEnabled(false);
  if (!session.Boot()) return 1;
  for (long frame = 0; !session.Done(frame); ++frame) session.world.Frame(o.dt);
  session.world.Quit();
  return 0;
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
  Session session(o);
  engine::World& world = session.world;
  window.SetPointerSink([](engine::PointerPhase phase, int id, engine::Vector2 position) {
    switch (phase) {
      case engine::PointerPhase::Down: engine::PointerInput::Down(id, position); break;
      case engine::PointerPhase::Move: engine::PointerInput::Move(id, position); break;
      case engine::PointerPhase::Up: engine::PointerInput::Up(id, position); break;
    }
  });
  // Closing the window is the application's quit: OnApplicationQuit saves.
  window.SetQuitCallback([&world] { world.RequestQuit(); });
  window.SetBackCallback([] { engine::BackButton::Press(); });
  window.SetPauseCallback([&world](bool paused) { world.SetPaused(paused); });
  window.SetFocusCallback([&world](bool focused) { world.SetFocused(focused); });
  if (!session.Boot()) return 1;
  // A player's links (store page, privacy policy) open in the browser; a
  // screenshot run only records them.
  engine::DeviceBridge::SetLaunchesUrls(o.screenshot.empty());

  // Screenshots are taken on the manual clock so that frame N always shows
  // the same moment; a player gets the steady clock.
  const bool fixedStep = !o.screenshot.empty();
  const long lastFrame = fixedStep ? std::max(1L, o.frames) : o.frames;
  auto last = std::chrono::steady_clock::now();
  for (long frame = 0; window.PumpEvents() && !session.Done(frame);) {
    engine::Screen::SetSize(window.Width(), window.Height());
    auto now = std::chrono::steady_clock::now();
    float delta = fixedStep ? o.dt : std::chrono::duration<float>(now - last).count();
    last = now;
    world.Frame(delta);
    // Offscreen, nobody sees the frames before the one a screenshot asks for:
    // the world runs them, the renderer draws only the last (it keeps no state
    // from frame to frame, so the picture is the same).
    const bool unseen = fixedStep && window.IsOffscreen() && frame + 1 < lastFrame;
    if (!unseen) renderer.Render(world);
    debugConsole.Frame(delta);
    ++frame;
    if (fixedStep && frame >= lastFrame) {
      bool written = window.Screenshot(o.screenshot);
      world.Quit();
      return written ? 0 : 1;
    }
    window.SwapBuffers();
    if (!window.IsOffscreen()) window.WaitForNextFrame();
  }
  world.Quit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (game::ModelViewer::Requested(argc, argv)) return game::ModelViewer::Main(argc, argv);
  Options o;
  int parsed = Parse(argc, argv, o);
  if (parsed == 1) return 0;
  if (parsed == 2) return 2;

  vtx::VtxLog::IsDebugModeOn = o.log;
  // Without --log only the engine's warnings and errors reach the terminal.
  if (!o.log) engine::Debug::SetConsoleLevel(engine::LogType::Warning);
  if (o.seed >= 0) engine::Random::InitState(static_cast<std::uint32_t>(o.seed));
  if (!o.sdkLog.empty() && !sdk::SdkRecorder::SetLogFile(o.sdkLog)) {
    std::fprintf(stderr, "deephaul: cannot write the SDK log '%s'\n", o.sdkLog.c_str());
    return 2;
  }
  if (!engine::PlayerPrefs::Open(o.prefs.empty() ? engine::PlayerPrefs::DefaultPath() : o.prefs)) {
    std::fprintf(stderr, "deephaul: the preference store could not be opened; progress will not be kept\n");
  }
  engine::RegisterRenderComponents();
  engine::RegisterAnimComponents();
  engine::RegisterUiComponents();
  game::RegisterGameComponents();

  int rc = 0;
  if (o.mute) engine::Audio::SetMuted(true);
  rc = o.headless ? RunHeadless(o) : RunWindow(o);
  // The speakers close before SDL does.
  engine::Audio::Reset();
  // The quit's save does not wait for a store another process is writing;
  // with no later save to come, what it could not keep is written now.
  vtx::PlayerStats::SaveDirtyStats(engine::PlayerPrefs::Lock::Wait);
  engine::PlayerPrefs::Close();
  return rc;
}
