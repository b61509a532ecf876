// The UI's per-event and per-frame costs: one pointer event's raycast over a
// screen of 500 graphics, a whole press (down and up with their callbacks),
// and filling the draw list for 200 elements.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/debug.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/render/ui_draw_list.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

using namespace engine;

namespace {

// Scene shared by the benchmarks below. The world owns the objects, so the raw pointers are good
// only while this struct lives.
struct Screenful {
  World world;
  GameObject* canvas = nullptr;
  EventSystem* events = nullptr;

  // `panels` panels in a grid, each with `perPanel` images in a row; every
  // fifth panel is masked, every image a raycast target.
  Screenful(int panels, int perPanel, int texts = 0) {
    // Console logging is off so that messages do not mix with the benchmark's results.
    Debug::SetConsoleOutput(false);
    Screen::SetSize(1125, 2436);
    canvas = world.CreateGameObject("Canvas");
    canvas->AddComponent<Canvas>();
    events = world.CreateGameObject("EventSystem")->AddComponent<EventSystem>();
    for (int p = 0; p < panels; ++p) {
      GameObject* panel = world.CreateGameObject("panel" + std::to_string(p), canvas->GetTransform());
      panel->AddComponent<Image>();
      // Five panels fill a row, so the masked ones are exactly the column at x = 0.
      if (p % 5 == 0) panel->AddComponent<Mask>();
      auto* rt = RectTransform::Ensure(panel);
      rt->SetAnchors({0, 0}, {0, 0});
      rt->SetPivot({0, 0});
      rt->SetSizeDelta({200, 200});
      // Column is p % 5 and row is p / 5, on a pitch of 220 for panels of 200. Panel 7 sits at
      // (440, 220). With 50 panels the last one ends at (1080, 2180), inside the 1125 by 2436 set
      // above.
      rt->SetAnchoredPosition({static_cast<float>((p % 5) * 220), static_cast<float>((p / 5) * 220)});
      for (int i = 0; i < perPanel; ++i) {
        GameObject* go = world.CreateGameObject("item", panel->GetTransform());
        go->AddComponent<Image>()->SetColor(Color(0.5f, 0.5f, 0.5f, 1));
        // One button per panel, on its first item; the other items are plain images.
        if (i == 0) go->AddComponent<Button>();
        auto* irt = RectTransform::Ensure(go);
        irt->SetAnchors({0, 0}, {0, 0});
        irt->SetSizeDelta({18, 18});
        // A pitch of 20 leaves 2 units between items 18 wide. Nine items run from x = 10 to x =
        // 170.
        irt->SetAnchoredPosition({static_cast<float>(10 + i * 20), 100});
      }
    }
    for (int t = 0; t < texts; ++t) {
      GameObject* go = world.CreateGameObject("label", canvas->GetTransform());
      auto* text = go->AddComponent<Text>();
      // The number makes each label's string different, and the tags give each one bold and
      // coloured runs to lay out.
      text->SetText("<b>Level</b> " + std::to_string(t + 1) + " <color=#FFCC00>+1.2K</color>");
      text->SetFontSize(32);
      auto* rt = RectTransform::Ensure(go);
      rt->SetSizeDelta({400, 60});
      rt->SetAnchoredPosition({0, static_cast<float>(t * 30 - 600)});
    }
    // One frame runs here, outside the timed loops, so that first-frame work is not measured.
    world.Frame(1.0f / 60);
  }
};

void BM_RaycastOver500Graphics(benchmark::State& state) {
  Screenful s(50, 9);  // 50 panels + 450 images
  // The last point lies beyond the screen's size. The loop cycles through all four, so the
  // reported time is a mix of them.
  Vector2 points[] = {{15, 205}, {500, 1200}, {1000, 2300}, {2000, 3000}};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.events->RaycastTop(points[i++ % 4]));
  }
}
BENCHMARK(BM_RaycastOver500Graphics);

void BM_PressAndReleaseOver500Graphics(benchmark::State& state) {
  Screenful s(50, 9);
  int clicks = 0;
  // Listeners are added before the loop, so only the press itself is timed.
  for (auto* b : s.world.FindObjectsOfType<Button>()) b->OnClick().AddListener([&] { ++clicks; });
  for (auto _ : state) {
    s.events->PointerDown(0, {15, 205});
    s.events->PointerUp(0, {15, 205});
  }
  benchmark::DoNotOptimize(clicks);
}
BENCHMARK(BM_PressAndReleaseOver500Graphics);

void BM_DrawList200Elements(benchmark::State& state) {
  Screenful s(30, 4, 50);  // 150 images + 50 rich-text labels
  UiSystem& ui = UiSystem::For(s.world);
  UiDrawList list;
  for (auto _ : state) {
    // Clearing first in each pass keeps the list from growing, and the "quads" counter read after
    // the loop is the size of one fill.
    list.Clear();
    ui.Emit(list);
    benchmark::DoNotOptimize(list.Size());
  }
  state.counters["quads"] = static_cast<double>(list.Size());
}
BENCHMARK(BM_DrawList200Elements);

}  // namespace

BENCHMARK_MAIN();
