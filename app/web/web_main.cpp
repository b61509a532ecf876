// deephaul in a browser page: the game with the browser owning the main loop
// (one world frame per animation frame), WebGL 2 as its OpenGL ES 3.0, the
// pointer from the mouse or the first finger, and the preference store on a
// file system that the page keeps in IndexedDB (web/pre.js mounts it and
// loads it before main runs; it is written back after each save here).
//
// The page's query string becomes the arguments: ?autoplay lets the bot play,
// ?seed=N seeds the random numbers, ?log turns the framework's log on, ?mute
// silences it, ?console opens the debug console, ?hq=URL names the HQ
// server. One line per ended level is written to the browser's console in
// the headless run's format.
//
// As in a desktop window, the run's inputs are recorded in memory from the
// start (up to the recorder's bound); the console's "Save replay of this
// session" writes them under /persist/replays/ and offers the file as a
// download.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/anim/anim_components.h"
#include "engine/assets/scene_loader.h"
#include "engine/audio/audio.h"
#include "engine/audio/sdl_audio_device.h"
#include "engine/core/debug.h"
#include "engine/core/random.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/debug_ui/debug_options.h"
#include "engine/platform/device_bridge.h"
#include "engine/platform/network.h"
#include "engine/platform/player_prefs.h"
#include "engine/render/gles_backend.h"
#include "engine/render/render_components.h"
#include "engine/render/renderer.h"
#include "engine/replay/replay_options.h"
#include "engine/replay/replay_recorder.h"
#include "engine/replay/run_anchors.h"
#include "engine/ui/back_button.h"
#include "engine/ui/pointer_input.h"
#include "engine/ui/ui_components.h"
#include "engine/window/window.h"
#include "framework/runtime/vtx_log.h"
#include "framework/stats/player_data.h"
#include "framework/stats/player_stats.h"
#include "game/boot/game_components.h"
#include "game/cart/cart_behaviour.h"
#include "game/debug/bot_player.h"
#include "game/debug/debug_console_host.h"
#include "game/flow/in_game_controller.h"
#include "game/flow/level_behaviour.h"
#include "game/screens/game_over_panel.h"

namespace {

// Where web/pre.js mounts the persisted folder and where the build puts the
// game's data.
constexpr const char* kStoreFolder = "/persist";
constexpr const char* kAssetFolder = "/assets";

struct Options {
  bool autoPlay = false;
  bool log = false;
  bool mute = false;
  bool console = false;
  long seed = -1;
};

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--autoplay") o.autoPlay = true;
    else if (a == "--log") o.log = true;
    else if (a == "--mute") o.mute = true;
    else if (a == "--console") o.console = true;
    // The HQ server's address in place of the settings' (as DH_SETTING_HQ_BASE_URL
    // does on the desktop).
    else if (a == "--hq" && i + 1 < argc) setenv("DH_SETTING_HQ_BASE_URL", argv[++i], 1);
    else if (a == "--seed" && i + 1 < argc) {
      char* end = nullptr;
      long n = std::strtol(argv[++i], &end, 10);
      if (end && *end == '\0' && n >= 0) o.seed = n;
    } else {
      std::fprintf(stderr, "deephaul: unknown option '%s' ignored\n", a.c_str());
    }
  }
  return o;
}

// The preference store's files, by size and change time: when they differ
// from the last look, a save happened and the folder is written back.
std::string StoreStamp(const std::string& path) {
  std::string stamp;
  for (const char* suffix : {"", "-wal", "-journal"}) {
    struct stat st {};
    if (stat((path + suffix).c_str(), &st) == 0)
      stamp += std::to_string(st.st_size) + ":" + std::to_string(st.st_mtime) + ";";
  }
  return stamp;
}

std::string ReadFile(const std::string& path, bool& exists) {
  std::ifstream in(path, std::ios::binary);
  exists = static_cast<bool>(in);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  return bytes.str();
}

// The run's inputs, recorded from the start as a desktop window's are: the
// seed (or that there is none), the start date, the randomness of new ids and
// the store as it was before the game opened it.
std::unique_ptr<engine::ReplayRecorder> StartRecording(const Options& o, const std::string& store) {
  engine::ReplayRecording header;
  header.buildId = engine::ReplayRecording::ThisBuild();
  header.seed = o.seed < 0 ? 0 : static_cast<std::uint32_t>(o.seed);
  if (o.seed < 0) header.AddSetting("seed", "unseeded");
  header.AddSetting("scene", "Boot");
  header.AddSetting("headless", "0");
  header.AddSetting("start_utc_ms", std::to_string(engine::RunAnchors::StartUtcMs()));
  const std::uint32_t ids = std::random_device{}();
  engine::RunAnchors::SeedIds(ids);
  header.AddSetting("id_seed", std::to_string(ids));
  bool exists = false;
  header.storeFile = ReadFile(store, exists);
  header.freshInstall = !exists || header.storeFile.empty();
  bool walExists = false;
  header.storeWal = ReadFile(store + "-wal", walExists);
  return std::make_unique<engine::ReplayRecorder>(std::move(header));
}

// Everything the page's frames use. It lives on the heap: once the browser
// owns the loop, main's stack is gone.
struct Game {
  Options options;
  engine::Window window;
  std::unique_ptr<engine::Renderer> renderer;
  std::unique_ptr<game::DebugConsoleHost> debugConsole;
  std::unique_ptr<engine::ReplayRecorder> replay;
  engine::World world{engine::World::ClockMode::Manual};
  std::chrono::steady_clock::time_point last;
  long frames = 0;
  std::string storeStamp;
  // Milliseconds of the game's own work (world and draw calls), summed for
  // the page to read: what a frame costs apart from the browser's waiting.
  double updateMs = 0, renderMs = 0;
  engine::EventToken levelToken = 0;
};

Game* g_game = nullptr;

// The headless run's line, so that a browser test reads the same thing.
void PrintLevelLine(bool success) {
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
  if (auto* panel = engine::World::Current()->FindObjectOfType<game::GameOverPanel>())
    reward = panel->ResultEarnedAmount();
  std::printf("level %d %s %s items=%zu cart=%lld reward=%lld money=%d\n", vtx::PlayerData::Instance().PlayerLevel(),
              name.c_str(), success ? "won" : "lost", items, cart, reward, vtx::PlayerData::Instance().CurrencyAmount());
  std::fflush(stdout);
}

void SyncStoreIfSaved(Game& game) {
  if (!engine::PlayerPrefs::IsOpen()) return;
  std::string stamp = StoreStamp(engine::PlayerPrefs::Path());
  if (stamp == game.storeStamp) return;
  game.storeStamp = stamp;
  // web/pre.js queues a write-back when one is already under way.
  EM_ASM({ Module.dhSyncStore(); });
}

// A page has no network interfaces to look at: the browser says whether it
// is online.
void UpdateReachability() {
  const bool online = EM_ASM_INT({ return navigator.onLine ? 1 : 0; }) != 0;
  engine::Network::SetOverride(online ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                                      : engine::NetworkReachability::NotReachable);
}

void Frame(void* arg) {
  Game& game = *static_cast<Game*>(arg);
  UpdateReachability();
  if (!game.window.PumpEvents() || game.world.QuitRequested()) {
    game.world.Quit();
    vtx::PlayerStats::SaveDirtyStats(engine::PlayerPrefs::Lock::Wait);
    SyncStoreIfSaved(game);
    emscripten_cancel_main_loop();
    return;
  }
  engine::Screen::SetSize(game.window.Width(), game.window.Height());
  auto now = std::chrono::steady_clock::now();
  float delta = std::chrono::duration<float>(now - game.last).count();
  game.last = now;
  // A page in the background gets no frames; what comes back after it is one
  // long step, which the game takes as no more than a tenth of a second.
  if (delta > 0.1f) delta = 0.1f;
  if (game.replay) game.replay->BeginFrame(game.world, delta, true);
  game.world.Frame(delta);
  auto updated = std::chrono::steady_clock::now();
  game.renderer->Render(game.world);
  game.debugConsole->Frame(delta);
  game.window.SwapBuffers();
  auto rendered = std::chrono::steady_clock::now();
  game.updateMs += std::chrono::duration<double, std::milli>(updated - now).count();
  game.renderMs += std::chrono::duration<double, std::milli>(rendered - updated).count();
  if (++game.frames == 1) EM_ASM({ if (Module.dhFirstFrame) Module.dhFirstFrame(); });
  EM_ASM({ Module.dhFrames = $0; Module.dhUpdateMs = $1; Module.dhRenderMs = $2; }, game.frames, game.updateMs,
         game.renderMs);
  SyncStoreIfSaved(game);
}

void SetPaused(Game& game, bool paused) {
  if (game.replay) game.replay->Pause(game.world, paused);
  else game.world.SetPaused(paused);
}

void SetFocused(Game& game, bool focused) {
  if (game.replay) game.replay->Focus(game.world, focused);
  else game.world.SetFocused(focused);
}

// The session so far, written under the persisted folder's replays/ and
// written back to IndexedDB at once; the path, or empty when it could not be
// written.
std::string SaveSessionReplay(Game& game) {
  if (!game.replay) return {};
  std::string error;
  const std::string path = game.replay->SaveSession(std::string(kStoreFolder) + "/replays", error);
  if (path.empty()) {
    engine::Debug::LogWarning("Replay not saved: " + error);
    return {};
  }
  EM_ASM({ Module.dhSyncStore(); });
  return path;
}

// A page's files are out of the player's reach: the saved replay is handed
// to the browser as a download too.
void OfferDownload(const std::string& path) {
  EM_ASM({
    var path = UTF8ToString($0);
    var blob = new Blob([FS.readFile(path)], { type: 'application/octet-stream' });
    var link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = path.substring(path.lastIndexOf('/') + 1);
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
  }, path.c_str());
}

}  // namespace

// The page calls this when it is hidden (another tab, the phone's home
// screen, a reload) and shown again: hidden is the phone's pause, which saves,
// and what it saved is written back to IndexedDB at once, since a hidden
// page may never run again.
extern "C" EMSCRIPTEN_KEEPALIVE void dh_web_set_hidden(int hidden) {
  if (!g_game) return;
  SetPaused(*g_game, hidden != 0);
  SetFocused(*g_game, hidden == 0);
  if (hidden) SyncStoreIfSaved(*g_game);
}

// What the console's save does, without the download: the saved replay's
// path, or an empty string (for a test driving the page).
extern "C" EMSCRIPTEN_KEEPALIVE const char* dh_save_replay() {
  static std::string path;
  path = g_game ? SaveSessionReplay(*g_game) : std::string();
  return path.c_str();
}

int main(int argc, char** argv) {
  // The page's files: the data the build packed, and the store's folder.
  setenv("DH_ASSETS", kAssetFolder, 0);
  Options o = Parse(argc, argv);
  vtx::VtxLog::IsDebugModeOn = o.log;
  if (!o.log) engine::Debug::SetConsoleLevel(engine::LogType::Warning);
  if (o.seed >= 0) engine::Random::InitState(static_cast<std::uint32_t>(o.seed));
  const char* prefsEnv = std::getenv("DH_PREFS");
  std::string prefs = prefsEnv && *prefsEnv ? prefsEnv : std::string(kStoreFolder) + "/prefs.sqlite";
  // Before the store opens, so that the recording starts from the store as
  // it was; before the game object, which the page's frames see.
  std::unique_ptr<engine::ReplayRecorder> replay = StartRecording(o, prefs);
  if (!engine::PlayerPrefs::Open(prefs))
    std::fprintf(stderr, "deephaul: the preference store could not be opened; progress will not be kept\n");
  engine::RegisterRenderComponents();
  engine::RegisterAnimComponents();
  engine::RegisterUiComponents();
  game::RegisterGameComponents();
  UpdateReachability();
  if (o.mute) engine::Audio::SetMuted(true);

  auto* game = new Game();
  g_game = game;
  game->options = o;
  game->replay = std::move(replay);
  std::string error;
  engine::Window::Options windowOptions;
  // The canvas fills the page: its size in CSS pixels is the window's.
  double cssWidth = 0, cssHeight = 0;
  emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
  windowOptions.width = cssWidth > 0 ? static_cast<int>(cssWidth) : 390;
  windowOptions.height = cssHeight > 0 ? static_cast<int>(cssHeight) : 844;
  if (!game->window.Open(windowOptions, error)) {
    std::fprintf(stderr, "deephaul: no window: %s\n", error.c_str());
    return 1;
  }
  engine::Screen::SetSize(game->window.Width(), game->window.Height());
  game->renderer = std::make_unique<engine::Renderer>(std::make_unique<engine::GlesBackend>());
  if (!game->renderer->Initialize(error)) {
    std::fprintf(stderr, "deephaul: the renderer cannot draw: %s\n", error.c_str());
    return 1;
  }
  if (!o.mute) {
    auto speakers = std::make_unique<engine::SdlAudioDevice>();
    if (speakers->Open(error))
      engine::Audio::SetDevice(std::move(speakers));
    else
      std::fprintf(stderr, "deephaul: no sound: %s\n", error.c_str());
  }
  game->debugConsole = std::make_unique<game::DebugConsoleHost>(game->window, o.console);
  // Lives as long as the page: the browser's loop never returns.
  // The console's "Save replay of this session", which also downloads it.
  new engine::ReplayOptions([game] {
    std::string path = SaveSessionReplay(*game);
    if (!path.empty()) OfferDownload(path);
    return path;
  });

  engine::World& world = game->world;
  engine::World::SetCurrent(&world);
  engine::SceneLoader::Install(world);
  game->levelToken = game::InGameController::GameEnded.Add(PrintLevelLine);
  game->window.SetPointerSink([](engine::PointerPhase phase, int id, engine::Vector2 position) {
    switch (phase) {
      case engine::PointerPhase::Down: engine::PointerInput::Down(id, position); break;
      case engine::PointerPhase::Move: engine::PointerInput::Move(id, position); break;
      case engine::PointerPhase::Up: engine::PointerInput::Up(id, position); break;
    }
  });
  game->window.SetQuitCallback([&world] { world.RequestQuit(); });
  game->window.SetBackCallback([] { engine::BackButton::Press(); });
  game->window.SetPauseCallback([game](bool paused) { SetPaused(*game, paused); });
  game->window.SetFocusCallback([game](bool focused) { SetFocused(*game, focused); });
  if (!world.LoadScene("Boot")) {
    std::fprintf(stderr, "deephaul: the scene 'Boot' could not be loaded\n");
    return 1;
  }
  if (o.autoPlay) world.CreateGameObject("_Bot")->AddComponent<game::BotPlayer>();
  engine::DeviceBridge::SetLaunchesUrls(true);

  game->storeStamp = StoreStamp(engine::PlayerPrefs::Path());
  game->last = std::chrono::steady_clock::now();
  // The browser calls Frame once per animation frame; main returns into it.
  emscripten_set_main_loop_arg(Frame, game, 0, true);
  return 0;
}
