/*
 * Tests the window against a real offscreen OpenGL ES context. One 80 x 120 window is opened for
 * the whole suite; the tests push synthetic SDL events into the queue, pump them, and compare what
 * the callbacks and the pointer sink recorded. Because the window is shared, a test has to undo
 * what it leaves behind: callbacks that refer to its locals, a held button, the current context.
 * The portrait fitting needs no window, and the driver failure runs in a child process.
 */
#include "engine/window/window.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <GLES3/gl3.h>

#include <vector>

#include "engine/core/cursor.h"
#include "engine/core/keyboard.h"
#include "engine/core/screen.h"

using namespace engine;

namespace {

TEST(FitPortraitTest, KeepsTheReferenceShapeInsideTheDesktop) {
  int w = 0, h = 0;
  // Height is the tighter limit: 1300 * 0.9 = 1170, a scale of 1170 / 2436 = 0.480, and 1125 *
  // 0.480 rounds to 540. The width alone would have allowed 1728.
  FitPortrait(1125, 2436, 1920, 1300, w, h);
  EXPECT_EQ(h, 1170);
  EXPECT_EQ(w, 540);
  FitPortrait(1125, 2436, 1920, 1080, w, h);
  EXPECT_LE(h, 1080);
  EXPECT_NEAR(static_cast<double>(w) / h, 1125.0 / 2436.0, 0.01);
  FitPortrait(1125, 2436, 5000, 5000, w, h);
  EXPECT_EQ(w, 1125) << "never larger than the reference";
  EXPECT_EQ(h, 2436);
}

struct Recorded {
  PointerPhase phase;
  int id;
  Vector2 pos;
};

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Open reads the variable to choose the hidden window and SDL reads it to choose its driver,
    // so it must be set before either runs.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    window = new Window;
    Window::Options options;
    options.width = 80;
    options.height = 120;
    if (!window->Open(options, failure)) {
      // A null window makes each test of the suite skip with the stored message instead of failing
      // on machines that cannot give such a context.
      delete window;
      window = nullptr;
    }
  }
  // The window stays open until the process ends: closing the video system
  // unloads the GL driver, whose own allocations would then read as leaks.
  void SetUp() override {
    if (!window) GTEST_SKIP() << "no offscreen context: " << failure;
    // The sink captures this fixture object, and gtest makes a new one for each test, so it is set
    // again before anything is pumped.
    window->SetPointerSink([this](PointerPhase p, int id, Vector2 pos) { pointer.push_back({p, id, pos}); });
    // Drops events still queued from opening the window or from an earlier test, which would
    // otherwise be recorded here.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  static void PushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union, so the fields must be those of the event's own type. The zeroed
    // "which" differs from SDL_TOUCH_MOUSEID, so the window takes these as a real mouse.
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    SDL_PushEvent(&e);
  }
  static void PushWindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    SDL_PushEvent(&e);
  }

  static Window* window;
  static std::string failure;
  std::vector<Recorded> pointer;
};
Window* WindowTest::window = nullptr;
std::string WindowTest::failure;

TEST_F(WindowTest, OffscreenContextReportsItsSizeToTheScreen) {
  EXPECT_TRUE(window->IsOffscreen());
  EXPECT_EQ(window->Width(), 80);
  EXPECT_EQ(window->Height(), 120);
  EXPECT_EQ(Screen::Width(), 80);
  EXPECT_EQ(Screen::Height(), 120);
  EXPECT_NE(window->RendererName().find("OpenGL ES 3"), std::string::npos) << window->RendererName();
}

TEST_F(WindowTest, MouseActsAsTheFingerWithTheOriginAtTheBottomLeft) {
  PushMouse(SDL_MOUSEMOTION, 5, 5);  // hovering: no finger
  PushMouse(SDL_MOUSEBUTTONDOWN, 10, 20);
  PushMouse(SDL_MOUSEMOTION, 30, 40);
  PushMouse(SDL_MOUSEBUTTONUP, 30, 100);
  PushMouse(SDL_MOUSEMOTION, 50, 50);
  EXPECT_TRUE(window->PumpEvents());
  // Five events give three calls: the moves before the press and after the release only place the
  // cursor.
  ASSERT_EQ(pointer.size(), 3u);
  EXPECT_EQ(pointer[0].phase, PointerPhase::Down);
  // y is turned over against the height of 120: 20 from the top becomes 120 - 20 = 100 from the
  // bottom.
  EXPECT_EQ(pointer[0].pos, Vector2(10, 100));
  EXPECT_EQ(pointer[1].phase, PointerPhase::Move);
  EXPECT_EQ(pointer[1].pos, Vector2(30, 80));
  EXPECT_EQ(pointer[2].phase, PointerPhase::Up);
  EXPECT_EQ(pointer[2].pos, Vector2(30, 20));
  EXPECT_EQ(pointer[0].id, 0);
}

TEST_F(WindowTest, TheGamesKeysReachTheKeyboardAndTheMouseTheCursorHoveringOrNot) {
  std::vector<KeyCode> keys;
  auto token = Keyboard::KeyDown.Add([&](KeyCode k) { keys.push_back(k); });
  auto key = [](SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    SDL_PushEvent(&e);
  };
  key(SDLK_k);
  key(SDLK_a);  // not one of the game's
  key(SDLK_l);
  key(SDLK_l, true);  // held: no repeat
  key(SDLK_SPACE);
  PushMouse(SDL_MOUSEMOTION, 5, 5);  // hovering: the cursor follows, no finger
  window->PumpEvents();
  // The handler refers to the local key list, so it must be gone before the test returns.
  Keyboard::KeyDown.Remove(token);
  EXPECT_EQ(keys, (std::vector<KeyCode>{KeyCode::K, KeyCode::L, KeyCode::Space}));
  EXPECT_EQ(Cursor::Position(), Vector2(5, 115));
  EXPECT_TRUE(pointer.empty());
  PushMouse(SDL_MOUSEBUTTONDOWN, 10, 20);
  window->PumpEvents();
  EXPECT_EQ(Cursor::Position(), Vector2(10, 100));
  // Released again because the window remembers a held button; left down, it would turn later
  // hover moves into pointer moves and block a finger from becoming the pointer.
  PushMouse(SDL_MOUSEBUTTONUP, 10, 20);
  window->PumpEvents();
  Cursor::Reset();
}

TEST_F(WindowTest, MinimiseAndFocusReportPauseAndFocus) {
  std::vector<std::string> seen;
  window->SetPauseCallback([&](bool p) { seen.push_back(p ? "pause" : "resume"); });
  window->SetFocusCallback([&](bool f) { seen.push_back(f ? "focus" : "blur"); });
  // The press gives the loss of focus something to lift; with nothing down no pointer up would be
  // sent.
  PushMouse(SDL_MOUSEBUTTONDOWN, 10, 10);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  window->PumpEvents();
  EXPECT_EQ(seen, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
  // One down and one up: the lift clears the held state. The up's position comes from SDL's own
  // mouse state, which pushed events do not set, so only its phase is checked.
  ASSERT_EQ(pointer.size(), 2u);
  EXPECT_EQ(pointer[1].phase, PointerPhase::Up) << "losing focus lifts the finger";
  // The callbacks refer to a local of this test while the window lives on, so they are cleared
  // here.
  window->SetPauseCallback(nullptr);
  window->SetFocusCallback(nullptr);
}

TEST_F(WindowTest, TheFirstFingerIsThePointerAndTheMouseSdlMakesOfItIsNotASecond) {
  auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    SDL_PushEvent(&e);
  };
  auto madeUp = [](Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.which = SDL_TOUCH_MOUSEID;
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.which = SDL_TOUCH_MOUSEID;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    SDL_PushEvent(&e);
  };
  // 80 x 120 pixels: (0.25, 0.5) from the top left is (20, 60) from the bottom left.
  finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f);
  // Sent between the real finger events, as SDL would; if the window did not drop it by its
  // "which", a second pointer could be recorded.
  madeUp(SDL_MOUSEBUTTONDOWN, 20, 60);
  finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);  // a second finger: not the pointer
  finger(SDL_FINGERMOTION, 8, 0.8f, 0.8f);
  finger(SDL_FINGERMOTION, 7, 0.5f, 0.25f);
  madeUp(SDL_MOUSEMOTION, 40, 30);
  // Lifting the ignored finger must not end the gesture: only the id that went down first counts.
  finger(SDL_FINGERUP, 8, 0.8f, 0.8f);
  finger(SDL_FINGERUP, 7, 0.5f, 0.0f);
  madeUp(SDL_MOUSEBUTTONUP, 40, 0);
  // Then the second finger alone is a new pointer.
  finger(SDL_FINGERDOWN, 9, 0.0f, 1.0f);
  finger(SDL_FINGERUP, 9, 1.0f, 1.0f);
  window->PumpEvents();
  // Fractions are scaled by 80 x 120 after y is turned over: (0.5, 0.25) gives x = 40 and y = 0.75
  // * 120 = 90. The edges map to the full size, so a finger at the very top reports 120, one past
  // the last pixel row.
  const std::vector<std::pair<PointerPhase, Vector2>> expected = {
      {PointerPhase::Down, {20, 60}}, {PointerPhase::Move, {40, 90}}, {PointerPhase::Up, {40, 120}},
      {PointerPhase::Down, {0, 0}},   {PointerPhase::Up, {80, 0}},
  };
  ASSERT_EQ(pointer.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(pointer[i].phase, expected[i].first) << i;
    EXPECT_EQ(pointer[i].pos, expected[i].second) << i;
    EXPECT_EQ(pointer[i].id, 0) << i;
  }
}

TEST_F(WindowTest, AFingerHeldWhenTheAppGoesToTheBackgroundIsLifted) {
  SDL_Event e{};
  e.type = SDL_FINGERDOWN;
  e.tfinger.fingerId = 3;
  e.tfinger.x = 0.5f;
  e.tfinger.y = 0.5f;
  SDL_PushEvent(&e);
  // SDL_PushEvent copied the first event, so the variable can be reused; clearing it removes the
  // finger's fields from the union.
  e = SDL_Event{};
  e.type = SDL_APP_WILLENTERBACKGROUND;
  SDL_PushEvent(&e);
  window->PumpEvents();
  ASSERT_EQ(pointer.size(), 2u);
  EXPECT_EQ(pointer[1].phase, PointerPhase::Up);
  // The background event carries no position, so the up repeats the finger's last known place:
  // half of 80 and half of 120.
  EXPECT_EQ(pointer[1].pos, Vector2(40, 60));
}

TEST_F(WindowTest, ThePhonesLifecycleAndBackButtonReachTheirCallbacks) {
  std::vector<std::string> seen;
  window->SetPauseCallback([&](bool p) { seen.push_back(p ? "pause" : "resume"); });
  window->SetLowMemoryCallback([&] { seen.push_back("save"); });
  window->SetContextResetCallback([&] { seen.push_back("reset"); });
  window->SetBackCallback([&] { seen.push_back("back"); });
  auto push = [](Uint32 type) {
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
  };
  auto key = [](SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    SDL_PushEvent(&e);
  };
  push(SDL_APP_WILLENTERBACKGROUND);
  push(SDL_APP_LOWMEMORY);
  push(SDL_APP_DIDENTERFOREGROUND);
  // No context was really lost here, so the window looks up the current one, finds its own, and
  // just reports the reset.
  push(SDL_RENDER_DEVICE_RESET);
  key(SDLK_AC_BACK);
  key(SDLK_ESCAPE);
  EXPECT_TRUE(window->PumpEvents());
  EXPECT_EQ(seen, (std::vector<std::string>{"pause", "save", "resume", "reset", "back", "back"}));
  EXPECT_NE(SDL_GL_GetCurrentContext(), nullptr) << "the context the window draws with stays current";
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON), "1") << "set before SDL started";
  window->SetPauseCallback(nullptr);
  window->SetLowMemoryCallback(nullptr);
  window->SetContextResetCallback(nullptr);
  window->SetBackCallback(nullptr);
}

TEST_F(WindowTest, BeingTerminatedSavesAsAPauseDoesAndThenQuitsOnce) {
  // A second window of its own: the shared one must keep pumping.
  SDL_Window* drawing = SDL_GL_GetCurrentWindow();
  // Opening the second window makes its context current, and closing it leaves none current. The
  // shared window's pair is kept to be restored, or later GL calls would have no context.
  SDL_GLContext context = SDL_GL_GetCurrentContext();
  {
    Window ending;
    Window::Options options;
    options.width = 40;
    options.height = 60;
    std::string error;
    ASSERT_TRUE(ending.Open(options, error)) << error;
    std::vector<std::string> seen;
    ending.SetPauseCallback([&](bool p) { seen.push_back(p ? "pause" : "resume"); });
    ending.SetQuitCallback([&] { seen.push_back("quit"); });
    SDL_Event e{};
    e.type = SDL_APP_TERMINATING;
    SDL_PushEvent(&e);
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    EXPECT_FALSE(ending.PumpEvents());
    // The terminating event already marks the close as requested, so the SDL_QUIT behind it adds
    // no second "quit".
    EXPECT_EQ(seen, (std::vector<std::string>{"pause", "quit"}));
  }
  // Runs after the inner block, whose end closes the second window. That window found the video
  // system already started, so closing it does not shut the system down for the shared one.
  SDL_GL_MakeCurrent(drawing, context);
}

TEST_F(WindowTest, ScreenshotWritesTheFrameTopRowFirst) {
  glViewport(0, 0, 80, 120);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  // GL counts rows from the bottom, so rows 100 to 119 are the top of the screen. The scissor
  // confines the second clear to them and leaves blue below.
  glScissor(0, 100, 80, 20);  // the top 20 rows
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  EXPECT_EQ(window->PixelAt(0, 119), Color::Red());
  std::string path = "/tmp/dh_window_test_" + std::to_string(getpid()) + ".png";
  ASSERT_TRUE(window->Screenshot(path));
  int w = 0, h = 0, n = 0;
  unsigned char* png = stbi_load(path.c_str(), &w, &h, &n, 4);
  // Removed before the checks, so a failed assertion leaves no file behind.
  std::remove(path.c_str());
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(w, 80);
  EXPECT_EQ(h, 120);
  EXPECT_EQ(png[0], 255) << "the PNG's first row is the top of the screen";
  EXPECT_EQ(png[2], 0);
  // Start of the bottom row: 119 rows of 80 pixels, 4 bytes each, as the load asked for four
  // channels. Offset 2 is blue.
  const unsigned char* last = png + (static_cast<std::size_t>(h - 1) * w) * 4;
  EXPECT_EQ(last[2], 255);
  stbi_image_free(png);
  EXPECT_FALSE(window->Screenshot("/nonexistent/dir/shot.png"));
}

// Kept last: closing ends the pump for good.
TEST_F(WindowTest, ClosingTheWindowIsQuitReportedOnce) {
  int quits = 0;
  window->SetQuitCallback([&] { ++quits; });
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  SDL_PushEvent(&e);
  EXPECT_FALSE(window->PumpEvents());
  // The second event finds the close already requested, so the callback is not called again.
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(window->CloseRequested());
  window->SetQuitCallback(nullptr);
}

TEST(WindowFailureTest, UnknownVideoDriverIsAClearError) {
  // Runs in a child process: SDL keeps its driver choice per process.
  pid_t pid = fork();
  if (pid == 0) {
    // Open skips starting the video system when it is already up, so without this the inherited
    // one would be used and the bad driver name never tried.
    SDL_Quit();  // whatever the parent had open
    setenv("SDL_VIDEODRIVER", "no_such_driver", 1);
    Window w;
    std::string error;
    bool ok = w.Open({}, error);
    // The exit status carries the result to the parent. _exit skips the exit handlers and stream
    // flushing inherited from the test process.
    _exit(!ok && error.find("no_such_driver") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Requiring a normal exit makes a crash in the child count as a failure too.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
