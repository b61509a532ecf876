/*
 * Keeps each SDK call in memory twice, in the list of the recorder that made it and in one shared
 * list, and appends it as a JSON line while a log file is open. Recorders enter a static registry
 * when built and leave it when destroyed, which is how ResetAll reaches the live ones. Deliver is
 * separate from recording: it polls the current world's clock from a frame hook.
 */
#include "sdks/recorder/sdk_recorder.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "engine/core/world.h"

namespace sdk {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

std::string& LogPath() {
  static std::string path;
  return path;
}

std::unique_ptr<std::FILE, FileCloser>& LogHandle() {
  static std::unique_ptr<std::FILE, FileCloser> file;
  return file;
}

}  // namespace

bool SdkRecorder::SetLogFile(const std::string& path) {
  // The old file is closed before the new one is opened, so a failed open leaves logging off and
  // the path empty.
  LogHandle().reset();
  LogPath().clear();
  if (path.empty()) return true;
  std::FILE* f = std::fopen(path.c_str(), "a");
  if (!f) return false;
  LogHandle().reset(f);
  LogPath() = path;
  return true;
}

const std::string& SdkRecorder::LogFile() { return LogPath(); }

void SdkRecorder::ResetAll() {
  _allCalls.clear();
  for (SdkRecorder* r : _recorders) r->_calls.clear();
  SetLogFile("");
}

std::vector<std::string> SdkRecorder::Methods() const {
  std::vector<std::string> methods;
  for (const auto& c : _calls) methods.push_back(c.Method);
  return methods;
}

SdkRecorder::SdkRecorder(std::string name) : _name(std::move(name)) { _recorders.push_back(this); }

SdkRecorder::~SdkRecorder() { std::erase(_recorders, this); }

void SdkRecorder::Record(const std::string& method, nlohmann::json args) {
  SdkCall call{_name, method, std::move(args)};
  if (auto& file = LogHandle()) {
    nlohmann::json line{{"sdk", call.Sdk}, {"call", call.Method}, {"args", call.Args}};
    // Replacement of invalid UTF-8 keeps a bad event name from ending the line
    // (and the game) with an exception.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::fputs(text.c_str(), file.get());
    std::fflush(file.get());
  }
  _calls.push_back(call);
  _allCalls.push_back(std::move(call));
}

bool SdkRecorder::Deliver(float delaySeconds, std::function<void()> answer) {
  engine::World* world = engine::World::Current();
  if (!world || !answer) return false;
  double due = world->TimeState().unscaledTime + std::max(0.0f, delaySeconds);
  // The hook needs its token to remove itself, but the token exists only once AddFrameHook
  // returns, so both share a cell filled afterwards.
  auto token = std::make_shared<engine::EventToken>(0);
  *token = world->AddFrameHook(engine::FramePhase::Input, [world, due, token, answer = std::move(answer)] {
    // The tolerance absorbs rounding in the summed time: an answer due at 0.5 still runs at
    // 0.4999999995.
    if (world->TimeState().unscaledTime + 1e-9 < due) return;
    // Removed before it runs, so an answer that asks again is not run twice;
    // the copy outlives the hook that held it.
    std::function<void()> run = answer;
    world->RemoveFrameHook(engine::FramePhase::Input, *token);
    run();
  });
  return true;
}

}  // namespace sdk
