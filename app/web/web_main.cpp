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
// download. ?replay=URL plays a recording of this build back instead (web/pre.js
// fetches it before main runs): on a store of its own, without the network
// and without the player's hands, one recorded frame per animation frame.
// With ?log (the page's debug mode) the first error the log hears saves the
// session so far there as well and offers it as a download, once.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/session/game_session.h"
#include "engine/audio/audio.h"
#include "engine/audio/sdl_audio_device.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/debug_ui/debug_options.h"
#include "engine/platform/device_bridge.h"
#include "engine/platform/network.h"
#include "engine/platform/player_prefs.h"
#include "engine/render/gles_backend.h"
#include "engine/render/renderer.h"
#include "engine/replay/replay_on_error.h"
#include "engine/replay/replay_options.h"
#include "engine/replay/replay_recorder.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/window/window.h"
#include "framework/stats/player_data.h"
#include "framework/stats/player_stats.h"
#include "game/debug/bot_player.h"
#include "game/debug/debug_console_host.h"

namespace {

// Where web/pre.js mounts the persisted folder and where the build puts the
// game's data.
constexpr const char* kStoreFolder = "/persist";
constexpr const char* kAssetFolder = "/assets";
// Where web/pre.js puts the recording that ?replay=URL names.
constexpr const char* kReplayFile = "/replay-in/recording.replay";
#ifdef NDEBUG
constexpr bool kDebugBuild = false;
#else
constexpr bool kDebugBuild = true;
#endif

struct Options {
  bool autoPlay = false;
  bool log = false;
  bool mute = false;
  bool console = false;
  bool replay = false;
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
    // The URL itself was web/pre.js's to fetch.
    else if (a == "--replay" && i + 1 < argc) o.replay = (++i, true);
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

// Everything the page's frames use. It lives on the heap: once the browser
// owns the loop, main's stack is gone.
struct Game {
  Options options;
  engine::Window window;
  std::unique_ptr<engine::Renderer> renderer;
  std::unique_ptr<game::DebugConsoleHost> debugConsole;
  std::unique_ptr<engine::ReplayRecorder> replay;
  // In the page's debug mode: the replay its first error saved, and whether
  // the page has been given it yet.
  std::unique_ptr<engine::ReplayOnError> replayOnError;
  bool errorReplayOffered = false;
  std::unique_ptr<deephaul::GameSession> session;
  std::string store;
  // Playing a recording back: its frames (the page stops stepping after the
  // last).
  bool playing = false;
  long playbackFrames = 0;
  std::chrono::steady_clock::time_point last;
  long frames = 0;
  std::string storeStamp;
  // Milliseconds of the game's own work (world and draw calls), summed for
  // the page to read: what a frame costs apart from the browser's waiting.
  double updateMs = 0, renderMs = 0;
  // The GL calls the frames sent (draw calls among them), summed likewise:
  // each one crosses from the module into the page's script.
  engine::GlesBackend* gles = nullptr;
  double glCalls = 0, drawCalls = 0;
};

Game* g_game = nullptr;

void SyncStoreIfSaved(Game& game) {
  // A replay's store is its own, in memory: nothing of it is kept.
  if (game.playing || !engine::PlayerPrefs::IsOpen()) return;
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

void OfferDownload(const std::string& path);
void OfferErrorReplay(Game& game);

void Frame(void* arg) {
  Game& game = *static_cast<Game*>(arg);
  OfferErrorReplay(game);
  engine::World& world = game.session->World();
  UpdateReachability();
  if (!game.window.PumpEvents() || world.QuitRequested()) {
    world.Quit();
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
  if (game.playing && game.frames >= game.playbackFrames) {
    // The recording is over: its last picture stays.
    std::printf("replay ended after %ld frames\n", game.frames);
    std::fflush(stdout);
    EM_ASM({ Module.dhReplayEnded = true; });
    emscripten_cancel_main_loop();
    return;
  }
  game.session->Step(delta, true);
  auto updated = std::chrono::steady_clock::now();
  game.renderer->Render(world);
  game.debugConsole->Frame(delta);
  game.window.SwapBuffers();
  auto rendered = std::chrono::steady_clock::now();
  game.updateMs += std::chrono::duration<double, std::milli>(updated - now).count();
  game.renderMs += std::chrono::duration<double, std::milli>(rendered - updated).count();
  if (game.gles) {
    game.glCalls += game.gles->LastFrameCounters().Total();
    game.drawCalls += game.gles->LastFrameCounters().drawCalls;
  }
  if (++game.frames == 1) EM_ASM({ if (Module.dhFirstFrame) Module.dhFirstFrame(); });
  EM_ASM({ Module.dhFrames = $0; Module.dhUpdateMs = $1; Module.dhRenderMs = $2; Module.dhGlCalls = $3;
           Module.dhDrawCalls = $4; }, game.frames, game.updateMs, game.renderMs, game.glCalls, game.drawCalls);
  SyncStoreIfSaved(game);
}

// The session so far, written under the persisted folder's replays/ and
// written back to IndexedDB at once; the path, or empty when it could not be
// written.
std::string SaveSessionReplay(Game& game) {
  if (!game.replay || game.playing) return {};
  std::string error;
  const std::string path = deephaul::GameSession::SaveSessionReplay(game.replay.get(), game.store, &error);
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

// The error's replay is saved inside the log's call, which may be deep in a
// request's answer or a component's update: the page is handed the file at
// the next frame, from the loop's own code.
void OfferErrorReplay(Game& game) {
  if (!game.replayOnError || game.errorReplayOffered || game.replayOnError->Saved().empty()) return;
  game.errorReplayOffered = true;
  EM_ASM({ Module.dhSyncStore(); });
  OfferDownload(game.replayOnError->Saved());
}

}  // namespace

// The page calls this when it is hidden (another tab, the phone's home
// screen, a reload) and shown again: hidden is the phone's pause, which saves,
// and what it saved is written back to IndexedDB at once, since a hidden
// page may never run again.
extern "C" EMSCRIPTEN_KEEPALIVE void dh_web_set_hidden(int hidden) {
  if (!g_game || !g_game->session) return;
  g_game->session->Pause(hidden != 0);
  g_game->session->Focus(hidden == 0);
  if (hidden) SyncStoreIfSaved(*g_game);
}

// What the console's save does, without the download: the saved replay's
// path, or an empty string (for a test driving the page).
extern "C" EMSCRIPTEN_KEEPALIVE const char* dh_save_replay() {
  static std::string path;
  path = g_game ? SaveSessionReplay(*g_game) : std::string();
  return path.c_str();
}

// The player's level and money as the store has them ("level money"): a test
// reads what a reload kept.
extern "C" EMSCRIPTEN_KEEPALIVE const char* dh_progress() {
  static std::string progress;
  progress = std::to_string(vtx::PlayerData::Instance().PlayerLevel()) + " " +
             std::to_string(vtx::PlayerData::Instance().CurrencyAmount());
  return progress.c_str();
}

// Where a finger would press the UI object `name` now, in the page's CSS
// pixels from the top left ("x y"), or "" while it is not there or something
// covers it (a fade, another panel): a test drives the page by touch and
// finds the buttons where a player sees them.
extern "C" EMSCRIPTEN_KEEPALIVE const char* dh_tap_point(const char* name) {
  static std::string point;
  point.clear();
  if (!g_game || !g_game->session) return point.c_str();
  engine::World& world = g_game->session->World();
  engine::GameObject* target = world.Find(name);
  auto* rect = target ? dynamic_cast<engine::RectTransform*>(target->GetTransform()) : nullptr;
  if (!rect) return point.c_str();
  const engine::Rect r = rect->WorldRect();
  const engine::Vector2 at{r.x + r.width / 2, r.y + r.height / 2};
  const engine::EventSystem* events = engine::EventSystem::CurrentIn(world);
  const engine::GameObject* hit = events ? events->RaycastTop(at) : nullptr;
  if (!hit || !hit->GetTransform()->IsChildOf(rect)) return point.c_str();
  // The screen's origin is its bottom left; the canvas fills the page.
  point = std::to_string(at.x) + " " + std::to_string(engine::Screen::Height() - at.y);
  return point.c_str();
}

int main(int argc, char** argv) {
  // The page's files: the data the build packed, and the store's folder.
  setenv("DH_ASSETS", kAssetFolder, 0);
  Options o = Parse(argc, argv);
  auto* game = new Game();
  g_game = game;
  game->options = o;
  const char* prefsEnv = std::getenv("DH_PREFS");
  game->store = prefsEnv && *prefsEnv ? prefsEnv : std::string(kStoreFolder) + "/prefs.sqlite";
  if (o.replay) {
    // The recording's own store, seed and start; the player's store is not opened.
    deephaul::GameSession::Playback playback;
    if (deephaul::GameSession::LoadPlayback(kReplayFile, "", playback) != 0) {
      EM_ASM({ Module.setStatus('This recording cannot be played here: see the console.'); });
      return 1;
    }
    game->playing = true;
    game->playbackFrames = playback.frames;
    game->store = playback.store;
    o.seed = playback.seed;
    game->replay = std::move(playback.player);
  } else {
    // Before the store opens, so that the recording starts from the store as
    // it was.
    game->replay = deephaul::GameSession::StartRecording(o.seed, "Boot", false, game->store);
  }
  deephaul::GameSession::BootProcess(o.log, o.seed, game->store, o.mute);
  // The page's debug mode is ?log (or a debug build); a replay being played
  // back records nothing of its own to save.
  if ((o.log || kDebugBuild) && !game->playing)
    game->replayOnError = std::make_unique<engine::ReplayOnError>(
        *game->replay, deephaul::GameSession::ReplaysFolder(game->store));
  UpdateReachability();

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
  auto gles = std::make_unique<engine::GlesBackend>();
  game->gles = gles.get();
  game->renderer = std::make_unique<engine::Renderer>(std::move(gles));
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

  game->session = std::make_unique<deephaul::GameSession>(game->replay.get());
  engine::World& world = game->session->World();
  game->session->ConnectWindow(game->window);
  game->window.SetContextResetCallback([game] {
    std::string why;
    if (!game->renderer->ContextLost(why))
      std::fprintf(stderr, "deephaul: the renderer cannot draw after the context was lost: %s\n", why.c_str());
  });
  if (!world.LoadScene("Boot")) {
    std::fprintf(stderr, "deephaul: the scene 'Boot' could not be loaded\n");
    return 1;
  }
  // A replay's touches are the recording's: no bot plays beside them.
  if (o.autoPlay && !game->playing) world.CreateGameObject("_Bot")->AddComponent<game::BotPlayer>();
  engine::DeviceBridge::SetLaunchesUrls(!game->playing);

  if (game->playing) std::printf("replaying %ld frames\n", game->playbackFrames);
  game->storeStamp = StoreStamp(engine::PlayerPrefs::Path());
  game->last = std::chrono::steady_clock::now();
  // The browser calls Frame once per animation frame; main returns into it.
  emscripten_set_main_loop_arg(Frame, game, 0, true);
  return 0;
}
