// The debug console: its options model (attributes, clamping, order), the
// three-finger tap, the log tab's record, and the console itself drawn by the
// real renderer offscreen, fed real SDL events.
#include <GLES3/gl3.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/debug_ui/console_log.h"
#include "engine/debug_ui/debug_console.h"
#include "engine/debug_ui/debug_options.h"
#include "engine/debug_ui/three_finger_tap.h"
#include "engine/render/render_test_support.h"
#include "engine/window/window.h"

namespace engine {
namespace {

// A container as a game declares one: a level, a speed, a switch, a text and
// an action, with property-changed notifications from its setters.
class SampleOptions : public DebugOptionsContainer, public INotifyPropertyChanged {
 public:
  // The tests read these fields directly to see what came through the setters.
  long long level = 1;
  double speed = 1.0;
  bool fast = false;
  int presses = 0;
  std::string label = "ready";

  // The callbacks capture this, so the container has to stay in place and outlive the options it
  // hands out.
  std::vector<DebugOption> Options() override {
    return {
        DebugOption::Text("Label", [this] { return label; }).With(CategoryAttribute{"Info"}),
        DebugOption::Int("Level", [this] { return level; }, [this](long long v) { Set(level, v, "Level"); })
            .With(CategoryAttribute{"Cheats"})
            .With(DisplayNameAttribute{"Player Level"})
            .With(NumberRangeAttribute{1, 9999})
            .With(SortAttribute{2}),
        DebugOption::Float("Speed", [this] { return speed; }, [this](double v) { Set(speed, v, "Speed"); })
            .With(CategoryAttribute{"Cheats"})
            .With(IncrementAttribute{0.25})
            .With(NumberRangeAttribute{0.5, 2})
            .With(SortAttribute{1}),
        DebugOption::Bool("Fast", [this] { return fast; }, [this](bool v) { fast = v; }).With(CategoryAttribute{"Cheats"}),
        DebugOption::Action("Press", [this] { ++presses; }).With(CategoryAttribute{"Info"}),
    };
  }

 private:
  // The field is stored before the event is raised, so a listener that reads the option back gets
  // the new value.
  template <class T, class V>
  void Set(T& field, V value, const char* name) {
    field = static_cast<T>(value);
    PropertyChangedEvent.Raise(this, PropertyChangedEventArgs{name});
  }
};

// GoogleTest makes a new fixture for each test, so the options start from their defaults. The
// registry is shared by the whole process and has to be emptied afterwards, or the next test would
// find a pointer to a destroyed container.
class DebugOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { DebugOptionsRegistry::AddContainer(&options); }
  void TearDown() override { DebugOptionsRegistry::Reset(); }
  SampleOptions options;
};

// The cases run in order on one container, so each starts from the value the case before it left
// behind.
TEST_F(DebugOptionsTest, NumbersAreWrittenClampedToTheirRangeAndIntsRounded) {
  struct Case {
    const char* option;
    double typed;
    double written;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 1e300 doesn't fit a 64-bit integer, so this case depends on clamping before the cast. 7.6
  // becomes 8, where a plain cast would give 7.
  for (const Case& c : std::vector<Case>{{"Level", 42, 42},
                                         {"Level", 0, 1},
                                         {"Level", -5e12, 1},
                                         {"Level", 10000, 9999},
                                         {"Level", 1e300, 9999},
                                         {"Level", 7.6, 8},
                                         {"Speed", 1.75, 1.75},
                                         {"Speed", 0.1, 0.5},
                                         {"Speed", 3, 2}}) {
    auto option = DebugOptionsRegistry::Find(c.option);
    ASSERT_TRUE(option);
    auto written = option->SetNumber(c.typed);
    ASSERT_TRUE(written) << c.option << " " << c.typed;
    EXPECT_DOUBLE_EQ(*written, c.written) << c.option << " " << c.typed;
    EXPECT_DOUBLE_EQ(option->NumberValue(), c.written) << "read back through the getter";
  }
  // The last Level case left 8 here, so a stray write would show as a different number.
  long long before = options.level;
  EXPECT_FALSE(DebugOptionsRegistry::Find("Level")->SetNumber(nan)) << "no number, nothing written";
  EXPECT_FALSE(DebugOptionsRegistry::Find("Label")->SetNumber(5)) << "a text takes no number";
  EXPECT_EQ(options.level, before);
}

TEST_F(DebugOptionsTest, OptionsCarryTheirAttributesInCategoryAndPriorityOrder) {
  std::vector<std::string> names;
  for (const auto& o : DebugOptionsRegistry::SortedOptions()) names.push_back(o.Name());
  // Info leads because Label is declared first, and Label and Press, both at priority 0, keep
  // their declaration order. In Cheats, Fast has the default priority 0, ahead of Speed at 1 and
  // Level at 2, although it is declared after them.
  EXPECT_EQ(names, (std::vector<std::string>{"Label", "Press", "Fast", "Speed", "Level"}));
  auto level = *DebugOptionsRegistry::Find("Level");
  EXPECT_EQ(level.DisplayName(), "Player Level");
  // Level sets no increment, so this is the default for an int.
  EXPECT_EQ(level.Increment(), 1);
  EXPECT_EQ(level.Range()->Min, 1);
  EXPECT_EQ(level.Range()->Max, 9999);
  EXPECT_EQ(DebugOptionsRegistry::Find("Speed")->Increment(), 0.25);
  EXPECT_EQ(DebugOptionsRegistry::Find("Fast")->DisplayName(), "Fast") << "no display name: the member's name";
  EXPECT_FALSE(DebugOptionsRegistry::Find("Fast")->Range());
}

// Each case replays a script of finger steps on a fresh ThreeFingerTap and counts how often a lift
// reports a tap.
TEST(ThreeFingerTapTest, OnlyThreeFingersDownAndUpQuicklyInPlaceToggle) {
  // Only the steps d and m use x, so the lifts carry a filler 0 there. The moves don't pass on
  // their time.
  struct Step {
    char what;  // d: down, m: move, u: up
    int finger;
    float x;
    double t;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int taps;
  };
  // The good tap is over after .22, while the one held too long lifts at .7. The swipe differs
  // from a tap only in finger 2 going from .4 to .6. The second of the two taps uses new finger
  // ids, 4 to 6, so it counts only if nothing of the first is left over.
  for (const Case& c : std::vector<Case>{
           {"a tap", {{'d', 1, .2f, 0}, {'d', 2, .4f, .03}, {'d', 3, .6f, .05}, {'u', 2, 0, .2}, {'u', 1, 0, .21}, {'u', 3, 0, .22}}, 1},
           {"two fingers", {{'d', 1, .2f, 0}, {'d', 2, .4f, .03}, {'u', 1, 0, .1}, {'u', 2, 0, .12}}, 0},
           {"four fingers", {{'d', 1, .2f, 0}, {'d', 2, .4f, .01}, {'d', 3, .6f, .02}, {'d', 4, .8f, .03}, {'u', 1, 0, .1}, {'u', 2, 0, .1}, {'u', 3, 0, .1}, {'u', 4, 0, .1}}, 0},
           {"held too long", {{'d', 1, .2f, 0}, {'d', 2, .4f, .01}, {'d', 3, .6f, .02}, {'u', 1, 0, .7}, {'u', 2, 0, .7}, {'u', 3, 0, .7}}, 0},
           {"a three-finger swipe", {{'d', 1, .2f, 0}, {'d', 2, .4f, .01}, {'d', 3, .6f, .02}, {'m', 2, .6f, .05}, {'u', 1, 0, .1}, {'u', 2, 0, .1}, {'u', 3, 0, .1}}, 0},
           {"two taps in a row", {{'d', 1, .2f, 0}, {'d', 2, .4f, 0}, {'d', 3, .6f, 0}, {'u', 1, 0, .1}, {'u', 2, 0, .1}, {'u', 3, 0, .1},
                                  {'d', 4, .2f, 1}, {'d', 5, .4f, 1}, {'d', 6, .6f, 1}, {'u', 4, 0, 1.1}, {'u', 5, 0, 1.1}, {'u', 6, 0, 1.1}}, 2},
       }) {
    ThreeFingerTap tap;
    int taps = 0;
    for (const Step& s : c.steps) {
      if (s.what == 'd') tap.Down(s.finger, {s.x, 0.5f}, s.t);
      if (s.what == 'm') tap.Move(s.finger, {s.x, 0.5f});
      // The test on the letter comes first, so Up runs for lifts alone.
      if (s.what == 'u' && tap.Up(s.finger, s.t)) ++taps;
    }
    EXPECT_EQ(taps, c.taps) << c.name;
  }
}

TEST(ConsoleLogTest, KeepsThisRunsLinesByLevelNewestLast) {
  // The output switch belongs to the whole process, so its setting is remembered and put back for
  // the tests that follow.
  bool console = Debug::ConsoleOutput();
  Debug::SetConsoleOutput(false);
  // Room for three lines, and four are logged below, so the first one drops out.
  ConsoleLog log(3);
  Debug::LogWarning("[DEBUG] [GameOverPanel] : opened");
  Debug::Log("[VtxHq] : Initialized");
  Debug::LogWarning("slow frame");
  Debug::LogException("boom");
  Debug::SetConsoleOutput(console);

  auto all = log.Filtered(ConsoleLog::Level::Debug);
  ASSERT_EQ(all.size(), 3u) << "only the newest three are kept";
  EXPECT_EQ(all[0]->text, "[VtxHq] : Initialized");
  EXPECT_EQ(all[2]->text, "boom");
  // Numbering counts dropped lines too: the third line kept is the fourth one logged.
  EXPECT_EQ(all[2]->number, 4u);
  EXPECT_EQ(all[2]->level, ConsoleLog::Level::Error) << "exceptions show with the errors";
  auto warnings = log.Filtered(ConsoleLog::Level::Warning);
  // The filter means this level and above: the warning and the exception pass, the Info line
  // doesn't.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0]->text, "slow frame");
  // The [DEBUG] prefix decides over the log type, so even a warning that carries it ranks as
  // Debug.
  EXPECT_EQ(ConsoleLog::LevelOf(LogType::Warning, "[DEBUG] x"), ConsoleLog::Level::Debug);
  // Count takes one level alone, so the warning and the error among the kept lines aren't
  // included.
  EXPECT_EQ(log.Count(ConsoleLog::Level::Info), 1u);
}

// The console over a plain frame, offscreen.
class DebugConsoleRenderTest : public DebugOptionsTest {
 protected:
  static constexpr int kWidth = 540, kHeight = 1170;
  // GTEST_SKIP returns from here, so without a GL context nothing is registered or started.
  // TearDown still runs then, and clearing an empty registry does no harm.
  void SetUp() override {
    ctx = &testing_support::OffscreenContext::Get(kWidth, kHeight);
    if (!ctx->window) GTEST_SKIP() << ctx->failure;
    DebugOptionsTest::SetUp();
    std::string error;
    // The font path is relative, so the tests have to run from the directory that holds assets.
    ASSERT_TRUE(console.Start(kWidth, kHeight, "assets/fonts/DejaVuSans.ttf", error)) << error;
  }
  // A frame of the game's green, then the console over it.
  void Frame() {
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.2f, 0.7f, 0.3f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    console.Frame(1.0f / 60, kWidth, kHeight);
  }
  bool Send(SDL_Event e) { return console.HandleEvent(&e); }
  // Only the key symbol is filled in. A test that needs the scancode sets it on the returned
  // event.
  static SDL_Event Key(SDL_Keycode key, bool down = true) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    return e;
  }
  // SDL_Event is a union, so the position has to go into the member that belongs to the event
  // type. Fractions of a pixel are cut off.
  static SDL_Event Mouse(Uint32 type, Vector2 p) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = static_cast<Sint32>(p.x);
      e.motion.y = static_cast<Sint32>(p.y);
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = static_cast<Sint32>(p.x);
      e.button.y = static_cast<Sint32>(p.y);
    }
    return e;
  }
  // Pixels from the top left, as the console's areas are.
  Color Pixel(float x, float y) const {
    // PixelAt counts rows from the bottom, so y = 0 reads row 1169 and y = 1169 reads row 0.
    return ctx->window->PixelAt(static_cast<int>(x), kHeight - 1 - static_cast<int>(y));
  }
  // Frame clears to 0.2, 0.7, 0.3, which lies inside these bounds with some room for rounding.
  static bool Green(Color c) { return c.g > 0.6f && c.r < 0.3f && c.b < 0.4f; }
  testing_support::OffscreenContext* ctx = nullptr;
  // As a member of the derived fixture, the console is destroyed before the options in the base,
  // but after TearDown has emptied the registry.
  DebugConsole console;
};

TEST_F(DebugConsoleRenderTest, F1OpensAPageOverTheGameThatListsTheOptionsAndF1ClosesIt) {
  EXPECT_FALSE(console.IsOpen());
  EXPECT_TRUE(Send(Key(SDLK_F1))) << "F1 is the console's";
  EXPECT_TRUE(Send(Key(SDLK_F1, false))) << "its lift too";
  ASSERT_TRUE(console.IsOpen());
  // ImGui can need a frame to measure a new window, so the tests draw two before they read any
  // areas or pixels.
  Frame();
  Frame();
  ASSERT_TRUE(console.WindowRect());
  auto window = *console.WindowRect();
  EXPECT_GT(window.width, kWidth * 0.9f);
  // A point near the page's lower right corner. The bare green would add up to 1.2 here, well over
  // the limit of 0.9.
  Color inside = Pixel(window.x + window.width * 0.9f, window.y + window.height * 0.95f);
  EXPECT_LT(inside.r + inside.g + inside.b, 0.9f) << "the console's dark page " << testing_support::Str(inside);
  EXPECT_TRUE(Green(Pixel(kWidth / 2.0f, kHeight - 40.0f))) << "the game shows below it";
  for (const char* name : {"Label", "Level", "Speed", "Fast", "Press"})
    EXPECT_TRUE(console.ItemRect(name)) << name << " is on the page";
  // Letters of the label's value: light pixels in its row.
  auto label = *console.ItemRect("Label");
  // A pixel counts when all three channels are above 0.7, which the green with its red of 0.2
  // can't reach. Every second row is enough to find the strokes of the letters.
  int ink = 0;
  for (float x = label.x; x < label.x + label.width; x += 1)
    for (float y = label.y; y < label.y + label.height; y += 2) {
      Color c = Pixel(x, y);
      if (c.r > 0.7f && c.g > 0.7f && c.b > 0.7f) ++ink;
    }
  EXPECT_GT(ink, 15);

  EXPECT_TRUE(Send(Key(SDLK_F1)));
  EXPECT_FALSE(console.IsOpen());
  Frame();
  // The same point that was dark while the page was open, so green here means the closed console
  // drew nothing over it.
  EXPECT_TRUE(Green(Pixel(window.x + window.width * 0.9f, window.y + window.height * 0.95f))) << "closed";
}

TEST_F(DebugConsoleRenderTest, ThePageTakesOnlyThePressesThatLandOnIt) {
  console.SetOpen(true);
  Frame();
  Frame();
  auto press = *console.ItemRect("Press");
  EXPECT_TRUE(Send(Mouse(SDL_MOUSEBUTTONDOWN, press.Centre())));
  EXPECT_TRUE(Send(Mouse(SDL_MOUSEBUTTONUP, press.Centre()))) << "a lift within one frame is still a click";
  // Press and lift both came before a frame was drawn. Two frames let ImGui see the button down in
  // one and up in the next.
  Frame();
  Frame();
  EXPECT_EQ(options.presses, 1);

  // A finger on the game below the page is the game's, with its drag and lift,
  // even when the drag crosses the page.
  Vector2 below{kWidth / 2.0f, kHeight - 60.0f};
  EXPECT_FALSE(Send(Mouse(SDL_MOUSEBUTTONDOWN, below)));
  EXPECT_FALSE(Send(Mouse(SDL_MOUSEMOTION, press.Centre())));
  EXPECT_FALSE(Send(Mouse(SDL_MOUSEBUTTONUP, press.Centre())));
  Frame();
  // The lift landed on the button, but its press didn't, so the count stays at 1.
  EXPECT_EQ(options.presses, 1);

  // Closed, it takes nothing but F1.
  console.SetOpen(false);
  // The area was copied while the page was open, so it still tells where the button used to be.
  EXPECT_FALSE(Send(Mouse(SDL_MOUSEBUTTONDOWN, press.Centre())));
  EXPECT_FALSE(Send(Mouse(SDL_MOUSEBUTTONUP, press.Centre())));
  EXPECT_FALSE(Send(Key(SDLK_SPACE)));
}

TEST_F(DebugConsoleRenderTest, ANumberTypedOnThePageIsClampedAndTheConsoleTabFilters) {
  console.SetOpen(true);
  Frame();
  Frame();
  auto field = *console.ItemRect("Level");
  // Into the field (left of its step buttons), replace its text, confirm.
  Vector2 at{field.x + field.width * 0.2f, field.y + field.height / 2};
  EXPECT_TRUE(Send(Mouse(SDL_MOUSEBUTTONDOWN, at)));
  // A frame between press and lift lets the field take the focus before the button goes up.
  Frame();
  EXPECT_TRUE(Send(Mouse(SDL_MOUSEBUTTONUP, at)));
  Frame();
  SDL_Event back = Key(SDLK_BACKSPACE);
  // Key sets the symbol alone, so the scancode is added by hand.
  back.key.keysym.scancode = SDL_SCANCODE_BACKSPACE;
  // Level starts as the single digit 1, so three presses are more than enough to empty the field.
  // Each press is lifted again with a frame in between, so that ImGui sees separate presses and
  // not one long one.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Send(back)) << "keys go to the field being edited";
    Frame();
    SDL_Event up = back;
    up.type = SDL_KEYUP;
    Send(up);
    Frame();
  }
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  // SDL's text buffer has a fixed size, and snprintf keeps the text within it and terminated.
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "123456");
  EXPECT_TRUE(Send(text));
  Frame();
  Frame();
  // No Enter was sent: the typed text alone carried 123456 to the setter, clamped to the range's
  // 9999.
  EXPECT_EQ(options.level, 9999) << "above the range: its maximum";

  // SelectTab only notes a request, so CurrentTab is checked after the frames below have been
  // drawn.
  console.SelectTab(DebugConsole::Tab::Console);
  Debug::SetConsoleOutput(false);
  Debug::LogError("the cart fell over");
  Debug::SetConsoleOutput(true);
  console.SetLevelFilter(ConsoleLog::Level::Error);
  Frame();
  Frame();
  EXPECT_EQ(console.CurrentTab(), DebugConsole::Tab::Console);
  EXPECT_EQ(console.Log().Filtered(ConsoleLog::Level::Error).back()->text, "the cart fell over");
}

// Cuts a real font short at three lengths and expects Start to succeed each time, with a single
// logged error that names the file.
TEST(DebugConsoleFontTest, ADamagedFontIsOneErrorAndTheBuiltInFace) {
  auto* ctx = &testing_support::OffscreenContext::Get(540, 1170);
  if (!ctx->window) GTEST_SKIP() << ctx->failure;
  std::ifstream in("assets/fonts/DejaVuSans.ttf", std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Guards the cases below: if the font weren't found, the vector would be empty and all three
  // files would be the same.
  ASSERT_GT(bytes.size(), 1000u);
  struct Case {
    const char* name;
    std::size_t keep;
  };
  for (const Case& c : {Case{"empty", 0}, Case{"header", 12}, Case{"half", bytes.size() / 2}}) {
    SCOPED_TRACE(c.name);
    const std::string path = ::testing::TempDir() + "/console_" + c.name + ".ttf";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before Start reads it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(c.keep));
    // Made before the console, so that it catches what Start logs.
    LogCapture log;
    DebugConsole console;
    std::string error;
    ASSERT_TRUE(console.Start(540, 1170, path, error)) << error;
    // Drawing a frame shows that the console is usable with the face it fell back to.
    console.Frame(1.0f / 60, 540, 1170);
    auto errors = log.OfType(LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find(path), std::string::npos) << errors[0].message;
  }
}

}  // namespace
}  // namespace engine
