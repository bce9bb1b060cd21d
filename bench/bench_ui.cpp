// Interface frame cost: building the triangles of a HUD-sized tree (about
// 150 widgets, 20 texts) with texts unchanged, with one text changing every
// frame (the run timer), and ray casts for pointer presses. The counter
// "allocs/frame" must read 0: the frame loop does not allocate.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "engine/core/Log.h"
#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiEvents.h"
#include "engine/ui/UiRenderer.h"

namespace {
std::atomic<long> gAllocs{0};
}  // namespace

// Counting replacements of the global allocator. GCC sees free() meet an
// inlined operator new and warns of a mismatch that is not there.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  ++gAllocs;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace dl;

struct Hud {
  World world;
  GameObject* canvas = nullptr;
  Text* timer = nullptr;
  Hud() {
    Log::SetStderrLevel(LogLevel::Off);
    Screen::SetSize(1080, 1920);
    canvas = world.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    for (int i = 0; i < 130; ++i) {
      GameObject* g = world.CreateChild(*canvas, "Img");
      auto* rt = g->AddComponent<RectTransform>();
      rt->anchoredPosition = {static_cast<float>((i % 10) * 100 - 450), static_cast<float>((i / 10) * 130 - 850)};
      rt->sizeDelta = {90, 90};
      auto* img = g->AddComponent<Image>();
      img->sprite = (i % 3 == 0) ? "rounded" : "coin";
      img->type = (i % 3 == 0) ? ImageType::Sliced : ImageType::Simple;
    }
    for (int i = 0; i < 20; ++i) {
      GameObject* g = world.CreateChild(*canvas, "Txt");
      auto* rt = g->AddComponent<RectTransform>();
      rt->anchoredPosition = {0, static_cast<float>(i * 90 - 900)};
      rt->sizeDelta = {900, 80};
      auto* t = g->AddComponent<Text>();
      t->text = "Read-out " + std::to_string(i * 1234);
      if (i == 0) timer = t;
    }
  }
};

void BM_UiBuildUnchanged(benchmark::State& state) {
  Hud hud;
  UiRenderer r;
  r.Build(1080, 1920);  // first layout and glyphs
  const long before = gAllocs.load();
  for (auto _ : state) benchmark::DoNotOptimize(r.Build(1080, 1920).vertices().data());
  state.counters["allocs/frame"] = static_cast<double>(gAllocs.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UiBuildUnchanged);

void BM_UiBuildTimerText(benchmark::State& state) {
  Hud hud;
  UiRenderer r;
  // Every digit's glyph is made once; then a changing timer costs layout only.
  for (int s = 0; s < 100; ++s) {
    hud.timer->text.assign(std::to_string(s));
    r.Build(1080, 1920);
  }
  char buf[16];
  int sec = 0;
  const long before = gAllocs.load();
  for (auto _ : state) {
    std::snprintf(buf, sizeof buf, "%d", sec++ % 100);
    hud.timer->text.assign(buf);  // within the string's capacity
    benchmark::DoNotOptimize(r.Build(1080, 1920).vertices().data());
  }
  state.counters["allocs/frame"] = static_cast<double>(gAllocs.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UiBuildTimerText);

void BM_UiRaycast(benchmark::State& state) {
  Hud hud;
  float x = 0;
  const long before = gAllocs.load();
  for (auto _ : state) {
    x = x > 1000 ? 0 : x + 7;
    benchmark::DoNotOptimize(UiEvents::Raycast({x, 960}));
  }
  state.counters["allocs/frame"] = static_cast<double>(gAllocs.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UiRaycast);

}  // namespace
