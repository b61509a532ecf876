// The HQ client's own costs, against the real hq-server (a child process on a
// free loopback port, SQLite store in a temporary folder).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "engine/core/debug.h"
#include "engine/core/world.h"
#include "engine/platform/http_client.h"
#include "engine/platform/network.h"
#include "engine/platform/player_prefs.h"
#include "engine/platform/settings.h"
#include "framework/runtime/coroutine_controller.h"
#include "framework/runtime/internet_connection_controller.h"
#include "framework/runtime/test_context.h"
#include "services/hq/vtx_hq.h"
#include "services/hq/vtx_hq_controller_base.h"
#include "services/hq/vtx_hq_player_progress.h"
#include "tests/hq/hq_test_support.h"

namespace {

// Times the HQ client over loopback HTTP: idle frames, frames with requests pending, launch, and
// delivery of stored progress. Client covers one launch from settings to teardown, and its Step
// pairs a manual-clock frame with a wait for the answers. Preferences, settings and the HTTP
// client are process-wide, so two Clients must not be alive at once. Fixture supplies the server
// and must outlive the Client that uses it.
struct Client {
  explicit Client(const std::string& url, const std::string& prefs) {
    engine::Debug::SetConsoleOutput(false);
    engine::Network::SetOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    engine::PlayerPrefs::Open(prefs);
    engine::Settings::Set("hq_game_id", "1");
    engine::Settings::Set("hq_secret_key", hqtest::HqServer::Secret);
    engine::Settings::Set("hq_base_url", url);
    world = std::make_unique<engine::World>(engine::World::ClockMode::Manual);
    world->CreateGameObject("HQ")->AddComponent<vtx::VtxHqController>();
  }
  ~Client() {
    // The world goes first, while the framework, HTTP client and preference store that its
    // components may use are still up.
    world.reset();
    vtx::testing::ResetFramework();
    engine::HttpClient::Reset();
    engine::PlayerPrefs::Close();
  }
  // A frame, then (bounded) the real time the server's answers take.
  void Step(float dt = 1.0f / 60) {
    world->Frame(dt);
    // At most 4,000 polls with 100 microsecond sleeps, about 0.4 s plus polling, so a silent
    // server cannot hang the run.
    for (int i = 0; i < 4000 && engine::HttpClient::InFlight() > 0; ++i) {
      engine::HttpClient::PollNow();
      if (engine::HttpClient::InFlight() > 0) usleep(100);
    }
  }
  std::unique_ptr<engine::World> world;
};

struct Fixture {
  Fixture() : server(dir) { server.Start(); }
  // Declared before server, which is built from it; members are destroyed in reverse, so the
  // server goes before its folder.
  engine::testing::TempDir dir;
  hqtest::HqServer server;
};

// Frame cost of an initialized client with nothing to send, against a world
// without it.
void BM_ClientFrameIdle(benchmark::State& state) {
  Fixture f;
  Client client(f.server.Url(), f.dir.File("prefs.sqlite"));
  // Set-up is untimed and capped at 600 frames. The measured loop calls Frame directly, since Step
  // would add the network wait.
  for (int i = 0; i < 600 && !vtx::VtxHqControllerBase::IsInitialized(); ++i) client.Step();
  client.Step();
  for (auto _ : state) client.world->Frame(1.0f / 60);
}
BENCHMARK(BM_ClientFrameIdle);

void BM_EmptyWorldFrame(benchmark::State& state) {
  engine::World world(engine::World::ClockMode::Manual);
  for (auto _ : state) world.Frame(1.0f / 60);
}
BENCHMARK(BM_EmptyWorldFrame);

// The client's frame with eight requests in flight to a server that has
// accepted them and not yet answered.
void BM_ClientFrameBusy(benchmark::State& state) {
  hqtest::ScriptedHq stalled([](const std::string&) { return std::string(); });
  engine::World world(engine::World::ClockMode::Manual);
  std::vector<std::shared_ptr<engine::HttpRequest>> requests;
  engine::HttpForm form = vtx::VtxHq::CreateRequest();
  form.AddField("progress", std::string(200, 'x'));
  for (int i = 0; i < 8; ++i) requests.push_back(engine::HttpClient::Post(stalled.Url() + "/updatePlayerProgress", form, 0));
  // The scripted server is stepped from this thread, so it and the client take turns to get the
  // requests across before timing starts.
  for (int i = 0; i < 50; ++i) {
    stalled.Step();
    engine::HttpClient::PollNow();
  }
  for (auto _ : state) {
    world.Frame(1.0f / 60);
    engine::HttpClient::Poll();
  }
  // Read before Reset; a value of 8 means that no request finished during the timed frames.
  state.counters["in_flight"] = static_cast<double>(engine::HttpClient::InFlight());
  engine::HttpClient::Reset();
}
BENCHMARK(BM_ClientFrameBusy);

// Launch to open gate: frames and real milliseconds.
void BM_LaunchToGate(benchmark::State& state) {
  Fixture f;
  int n = 0;
  double frames = 0;
  for (auto _ : state) {
    // A new file name each time (prefs0.sqlite, prefs1.sqlite) gives every launch an empty store,
    // though the server is shared. Making and destroying the Client are both timed.
    Client client(f.server.Url(), f.dir.File("prefs" + std::to_string(n++) + ".sqlite"));
    int count = 0;
    while (!vtx::VtxHqControllerBase::IsInitialized() && count < 600) {
      client.Step();
      ++count;
    }
    frames += count;
  }
  state.counters["frames"] = frames / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LaunchToGate)->Unit(benchmark::kMillisecond)->Iterations(20);

// 1,000 level records finished offline, then delivered once the server is
// reachable: the time from launch to everything delivered, and the requests.
void BM_OfflineProgressDelivery(benchmark::State& state) {
  double requests = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine::testing::TempDir dir;
    std::string prefs = dir.File("prefs.sqlite");
    {
      // This scope must close before the second Client opens the same file, which carries the
      // records from one launch to the next.
      Client offline("http://127.0.0.1:1/hq", prefs);
      for (int i = 0; i < 30; ++i) offline.Step();
      auto& progress = vtx::VtxHq::PlayerProgress();
      for (int level = 1; level <= 1000; ++level) {
        progress.StartProgress(level);
        progress.StopProgress(level, 1);
      }
    }
    hqtest::HqServer server(dir);
    server.Start();
    state.ResumeTiming();
    Client client(server.Url(), prefs);
    int sent = 0;
    auto token = vtx::VtxHq::StatusChanged.Add([](vtx::VtxHq::InitializationStatus) {});
    (void)token;
    for (int i = 0; i < 3000; ++i) {
      // Counts requests by the rise in the in-flight number across the frame: 0 before and 2 after
      // adds 2. Step's wait is repeated below because the count must be taken between frame and
      // wait.
      size_t before = engine::HttpClient::InFlight();
      client.world->Frame(1.0f / 60);
      if (engine::HttpClient::InFlight() > before) sent += static_cast<int>(engine::HttpClient::InFlight() - before);
      for (int j = 0; j < 4000 && engine::HttpClient::InFlight() > 0; ++j) {
        engine::HttpClient::PollNow();
        if (engine::HttpClient::InFlight() > 0) usleep(100);
      }
      // An empty finalized list is not enough, since a batch may still be in delivery.
      if (vtx::VtxHq::IsInitialized() && vtx::VtxHq::PlayerProgress().Finalized().empty() &&
          !vtx::VtxHq::PlayerProgress().HasBatchInDelivery())
        break;
    }
    requests += sent;
  }
  state.counters["requests"] = requests / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OfflineProgressDelivery)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
