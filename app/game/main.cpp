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

#include "app/game/options.h"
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
  // An unattended player met the update-required popup: the run stopped
  // without finishing what it was asked to do.
  bool StoppedForUpdate() const {
    if (auto* bot = world.FindObjectOfType<game::BotPlayer>()) return bot->StoppedForUpdate();
    if (auto* player = world.FindObjectOfType<game::AutoPlay>()) return player->StoppedForUpdate();
    return false;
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
  const bool updateRequired = session.StoppedForUpdate();
  world.Quit();
  return updateRequired ? ExitUpdateRequired : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (engine::ModelViewer::Requested(argc, argv)) return engine::ModelViewer::Main(argc, argv);
  Options o;
  int parsed = deephaul::Parse(argc, argv, o);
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
