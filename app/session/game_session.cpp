/*
 * Carries one run of the game from process boot to each frame, with an optional recorder between
 * the platform and the world. A run is prepared by StartRecording, which copies the preference
 * store's bytes, or by LoadPlayback, which writes such a copy to a fresh path; both belong before
 * BootProcess opens the store. The session then makes its world current and listens for ended
 * levels. Pause, focus and frame steps go to the recorder when there is one, while pointer and
 * back-button events go straight to the engine's input classes.
 */
#include "app/session/game_session.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/anim/anim_components.h"
#include "engine/assets/scene_loader.h"
#include "engine/audio/audio.h"
#include "engine/core/debug.h"
#include "engine/core/random.h"
#include "engine/platform/player_prefs.h"
#include "engine/render/render_components.h"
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
#include "game/flow/in_game_controller.h"
#include "game/flow/level_behaviour.h"
#include "game/screens/game_over_panel.h"

namespace deephaul {

namespace {

// The flag reports whether the file could be opened, not whether it held anything: an empty file
// gives an empty string with `exists` true, a missing one an empty string with `exists` false.
std::string ReadFile(const std::string& path, bool& exists) {
  std::ifstream in(path, std::ios::binary);
  exists = static_cast<bool>(in);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  return bytes.str();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Accepts the text only if the number uses all of it: "12" passes, while "12x" stops at the x and
// an empty string has no digits, so both fail. `out` may already hold 12 after "12x", so it counts
// only when the result is true.
bool ParseWhole(const std::string& text, std::int64_t& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

void GameSession::BootProcess(bool log, long seed, const std::string& store, bool mute) {
  vtx::VtxLog::IsDebugModeOn = log;
  // Without --log only the engine's warnings and errors reach the terminal.
  if (!log) engine::Debug::SetConsoleLevel(engine::LogType::Warning);
  // A negative seed leaves the generator as it is. Others are cut to 32 bits, the same cast
  // StartRecording uses, so the recorded seed matches the one applied here.
  if (seed >= 0) engine::Random::InitState(static_cast<std::uint32_t>(seed));
  // A store that fails to open is reported but doesn't stop the boot.
  if (!engine::PlayerPrefs::Open(store)) {
    std::fprintf(stderr, "deephaul: the preference store could not be opened; progress will not be kept\n");
  }
  engine::RegisterRenderComponents();
  engine::RegisterAnimComponents();
  engine::RegisterUiComponents();
  game::RegisterGameComponents();
  if (mute) engine::Audio::SetMuted(true);
}

std::unique_ptr<engine::ReplayRecorder> GameSession::StartRecording(long seed, const std::string& scene,
                                                                    bool headless, const std::string& store) {
  engine::ReplayRecording header;
  header.buildId = engine::ReplayRecording::ThisBuild();
  header.seed = seed < 0 ? 0 : static_cast<std::uint32_t>(seed);
  // The header's seed is 0 both for a run seeded with 0 and for one without a seed; this setting
  // is what tells them apart on playback.
  if (seed < 0) header.AddSetting("seed", "unseeded");
  header.AddSetting("scene", scene);
  header.AddSetting("headless", headless ? "1" : "0");
  // What the run takes from outside once: the date it starts at, and the
  // randomness of the ids a fresh install makes.
  header.AddSetting("start_utc_ms", std::to_string(engine::RunAnchors::StartUtcMs()));
  // Drawn here rather than left to the engine, so that the value that seeds the ids is the very
  // one written into the recording.
  const std::uint32_t ids = std::random_device{}();
  engine::RunAnchors::SeedIds(ids);
  header.AddSetting("id_seed", std::to_string(ids));
  bool exists = false;
  header.storeFile = ReadFile(store, exists);
  // An empty store file counts as a fresh install too, so playback then writes no store.
  header.freshInstall = !exists || header.storeFile.empty();
  bool walExists = false;
  // SQLite keeps committed changes in the "-wal" file until they are merged into the main one, so
  // the main file alone could miss recent progress. A missing log simply reads as empty.
  header.storeWal = ReadFile(store + "-wal", walExists);
  return std::make_unique<engine::ReplayRecorder>(std::move(header));
}

int GameSession::LoadPlayback(const std::string& path, const std::string& store, Playback& out) {
  engine::ReplayRecording recording;
  std::string error;
  if (!recording.Load(path, error)) {
    std::fprintf(stderr, "deephaul: cannot replay '%s': %s\n", path.c_str(), error.c_str());
    return 2;
  }
  // Checked before anything is written, so a refused recording leaves no store or temporary folder
  // behind.
  if (recording.buildId != engine::ReplayRecording::ThisBuild()) {
    std::fprintf(stderr, "deephaul: '%s' was recorded by build '%s'; this is build '%s'\n", path.c_str(),
                 recording.buildId.c_str(), engine::ReplayRecording::ThisBuild().c_str());
    return 2;
  }
  out.store = store;
  if (out.store.empty()) {
    // mkdtemp replaces the X's in place, which is why this is a writable array and not a pointer
    // to a literal.
    char dir[] = "/tmp/deephaul-replay-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    // Set before the store is written, so the caller can still remove the folder if a later step
    // fails.
    out.tempFolder = dir;
    out.store = out.tempFolder + "/prefs.sqlite";
  } else if (bool exists = false; ReadFile(out.store, exists), exists) {
    std::fprintf(stderr, "deephaul: a replay writes a store of its own; '%s' exists already\n", out.store.c_str());
    return 2;
  }
  // Status 1 means the store could not be prepared on disk; status 2 means the recording or the
  // given path was refused.
  if (!recording.freshInstall &&
      (!WriteFile(out.store, recording.storeFile) ||
       (!recording.storeWal.empty() && !WriteFile(out.store + "-wal", recording.storeWal)))) {
    std::fprintf(stderr, "deephaul: cannot write the replay's store '%s'\n", out.store.c_str());
    return 1;
  }
  // The start date and the randomness of new ids, as recorded (a recording
  // of a build before they were kept has neither: they are this run's).
  if (std::int64_t ms = 0; ParseWhole(recording.Setting("start_utc_ms"), ms)) engine::RunAnchors::SetStartUtcMs(ms);
  // Parsed as 64 bits because the recorded value is unsigned 32-bit: 4294967295 would overflow a
  // signed 32-bit integer.
  if (std::int64_t ids = 0; ParseWhole(recording.Setting("id_seed"), ids))
    engine::RunAnchors::SeedIds(static_cast<std::uint32_t>(ids));
  // Turns "unseeded" back into -1, for which BootProcess skips seeding. These fields are copied
  // out first because the recording is moved into the player below.
  out.seed = recording.Setting("seed") == "unseeded" ? -1 : static_cast<long>(recording.seed);
  out.scene = recording.Setting("scene");
  out.frames = recording.frames;
  // Made in place: a recorder is neither copied nor moved.
  out.player.reset(new engine::ReplayRecorder(engine::ReplayRecorder::Playing(std::move(recording))));
  // The player is already stored in `out` at this point, so callers must go by the returned status
  // and not by whether `player` is set.
  if (!out.player->Error().empty()) {
    std::fprintf(stderr, "deephaul: cannot replay '%s': %s\n", path.c_str(), out.player->Error().c_str());
    return 2;
  }
  return 0;
}

// "/data/prefs.sqlite" gives "/data/replays"; a bare "prefs.sqlite" gives "replays", relative to
// the working directory.
std::string GameSession::ReplaysFolder(const std::string& store) {
  return (std::filesystem::path(store).parent_path() / "replays").string();
}

std::string GameSession::SaveSessionReplay(const engine::ReplayRecorder* replay, const std::string& store,
                                           std::string* error) {
  if (!replay) return {};
  std::string failed;
  std::string path = replay->SaveSession(ReplaysFolder(store), failed);
  // Overwritten on success as well as on failure, but left untouched when there is no recorder.
  if (error) *error = failed;
  return path;
}

void GameSession::PrintLevelLine(bool success) {
  // The line is written when the player leaves the game-over panel: the
  // reward has been paid by then, and the level and its cart are still there.
  auto* controller = game::InGameController::Instance();
  // Stays "?" when no controller or level is present; the cart and reward figures likewise stay 0
  // without their objects, so the line keeps the same fields.
  std::string name = "?";
  if (controller && controller->CurrentLevel()) {
    name = controller->CurrentLevel()->GetGameObject()->Name();
    // One leading '@' is dropped: "@Cave" prints as "Cave".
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
              name.c_str(), success ? "won" : "lost", items, cart, reward, vtx::PlayerData::Instance().CurrencyAmount());
  // Output to a pipe or file is block-buffered, so without the flush a reader would not see the
  // line as the level ends.
  std::fflush(stdout);
}

// The world is made current first because PrintLevelLine looks its objects up through
// World::Current().
GameSession::GameSession(engine::ReplayRecorder* replay) : _replay(replay) {
  engine::World::SetCurrent(&_world);
  engine::SceneLoader::Install(_world);
  _levelToken = game::InGameController::GameEnded.Add(&GameSession::PrintLevelLine);
}

// GameEnded is static and outlasts the session; a handler left on it would make a later session
// print each level twice.
GameSession::~GameSession() { game::InGameController::GameEnded.Remove(_levelToken); }

// The quit, pause and focus callbacks hold `this`, so the window must not call them after the
// session is destroyed.
void GameSession::ConnectWindow(engine::Window& window) {
  window.SetPointerSink([](engine::PointerPhase phase, int id, engine::Vector2 position) {
    switch (phase) {
      case engine::PointerPhase::Down: engine::PointerInput::Down(id, position); break;
      case engine::PointerPhase::Move: engine::PointerInput::Move(id, position); break;
      case engine::PointerPhase::Up: engine::PointerInput::Up(id, position); break;
    }
  });
  // Closing the window is the application's quit: OnApplicationQuit saves.
  window.SetQuitCallback([this] { _world.RequestQuit(); });
  window.SetBackCallback([] { engine::BackButton::Press(); });
  // Goes through the session's own Pause, as focus does through Focus, so the recorder sees the
  // change instead of the world being altered behind it.
  window.SetPauseCallback([this](bool paused) { Pause(paused); });
  window.SetFocusCallback([this](bool focused) { Focus(focused); });
  // What a pause saves, without the pause: the system may end a process
  // that is short of memory without another word.
  window.SetLowMemoryCallback([] { vtx::PlayerStats::SaveDirtyStats(); });
}

void GameSession::Pause(bool paused) {
  if (_replay) _replay->Pause(_world, paused);
  else _world.SetPaused(paused);
}

void GameSession::Focus(bool focused) {
  if (_replay) _replay->Focus(_world, focused);
  else _world.SetFocused(focused);
}

// BeginFrame must come first: it takes `delta` by reference and may replace it in playback, and
// the world has to run the replaced value. The caller sees that value too.
void GameSession::Step(float& delta, bool realTime) {
  if (_replay) _replay->BeginFrame(_world, delta, realTime);
  _world.Frame(delta);
}

}  // namespace deephaul
