// Frame cost of the renderer under a real GL ES context (Xvfb + llvmpipe in
// CI), each frame drawn, shown and finished (glFinish):
//   - the game itself in a 540 x 960 window: a race of scene "D" driven by
//     the autopilot (after 30 s of driving, so the city is on screen) and the
//     lobby, with the interface, with and without 4x anti-aliasing and at
//     render scales that pay for it;
//   - the tests' smoke scene, the same with a few hundred more blocks, and
//     start-up to the first frame on screen.
// Counters: meshes drawn, triangles, samples per pixel, the worst frame and
// the share of frames over a 60 fps frame (16.7 ms).
// Needs DISPLAY; run as
//   LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -s "-screen 0 540x960x24" build/release/bench/bench_render
#include <benchmark/benchmark.h>

#include "BenchGame.h"
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "dev/bots/RaceSandbox.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Settings.h"
#include "engine/mesh/Mesh.h"
#include "engine/os/Display.h"
#include "engine/os/Window.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/services/PrefsStore.h"
#include "engine/ui/UiRenderer.h"
#include "engine/ui/UiSprites.h"
#include "support/RenderSmokeScene.h"

namespace {

using namespace dl;
using Clock = std::chrono::steady_clock;

constexpr float kDt = 1.0f / 60;    // game seconds per frame
constexpr double kFrameBudgetMs = 1000.0 / 60;

bool HaveDisplay(benchmark::State& state) {
  if (std::getenv("DISPLAY")) return true;
  state.SkipWithError("no DISPLAY (run under xvfb-run)");
  return false;
}

// Frame times of a run: the worst and the share over the 60 fps budget.
struct FrameTimes {
  double worstMs = 0;
  long long frames = 0, over = 0;
  void Add(double ms) {
    worstMs = std::max(worstMs, ms);
    ++frames;
    if (ms > kFrameBudgetMs) ++over;
  }
  void Report(benchmark::State& state, const Renderer& r) const {
    state.counters["drawn"] = r.stats().meshesDrawn;
    state.counters["triangles"] = r.stats().triangles;
    state.counters["samples"] = r.stats().samples;
    state.counters["worst_ms"] = worstMs;
    state.counters["over_16.7ms_pct"] = frames ? 100.0 * static_cast<double>(over) / static_cast<double>(frames) : 0;
  }
};

// =============================================================================
// The game: scene "D" in a 540 x 960 window with the interface.
// =============================================================================

class Game {
 public:
  // race: the autopilot drives the race sandbox; else the lobby.
  bool Open(bool race, bool antiAliasing, float renderScale) {
    if (!bench::PrepareGame("dl_bench_render")) return false;
    std::string error;
    // The player's settings, as the game panel applies them at its creation.
    Settings::Set("anti_aliasing", antiAliasing);
    Settings::Set("render_scale_percent", static_cast<int>(std::lround(renderScale * 100)));
    Settings::Set("frame_cap_fps", 0);
    WindowConfig cfg;
    cfg.maxFps = 0;
    if (!window_.Open(cfg)) return false;
    world_ = std::make_unique<World>();
    scenes_ = std::make_unique<SceneManager>(*world_);
    physics_ = std::make_unique<Physics>(*world_);
    if (!scenes_->LoadScene("D", LoadSceneMode::Single, &error)) return false;
    if (race) {
      SetupRaceSandbox(*world_, true);
      for (int i = 0; i < 30 * 60; ++i) world_->Tick(kDt);  // drive into the city, nothing drawn
    } else {
      for (int i = 0; i < 60; ++i) world_->Tick(kDt);
    }
    renderer_ = std::make_unique<Renderer>();
    (void)UiSprites::all();
    renderer_->AddOverlay(&ui_);
    world_->AddSystem(renderer_.get());
    for (int i = 0; i < 60; ++i) Frame();  // uploads done, shaders built
    return renderer_->ok();
  }
  double Frame() {
    const auto start = Clock::now();
    window_.PollEvents();
    world_->Tick(kDt);
    window_.Present();
    glFinish();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  const Renderer& renderer() const { return *renderer_; }
  ~Game() {
    if (renderer_) {
      renderer_->RemoveOverlay(&ui_);
      ui_.ReleaseGl();
      world_->RemoveSystem(renderer_.get());
    }
    renderer_.reset();
    physics_.reset();
    scenes_.reset();
    world_.reset();
    PrefsStore::Close();
    Display::Reset();
  }

 private:
  Window window_;
  UiRenderer ui_;
  std::unique_ptr<World> world_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<Physics> physics_;
  std::unique_ptr<Renderer> renderer_;
};

// Args: anti-aliasing (0/1), render scale in percent.
void GameFrames(benchmark::State& state, bool race) {
  if (!HaveDisplay(state)) return;
  Game game;
  if (!game.Open(race, state.range(0) != 0, static_cast<float>(state.range(1)) / 100.0f)) {
    state.SkipWithError("no GL ES 3.0 window or no scene D");
    return;
  }
  FrameTimes times;
  for (auto _ : state) times.Add(game.Frame());
  times.Report(state, game.renderer());
}

void BM_RaceFrame(benchmark::State& state) { GameFrames(state, true); }
void BM_LobbyFrame(benchmark::State& state) { GameFrames(state, false); }

// =============================================================================
// The smoke scene
// =============================================================================

// Extra scenery: rows of blocks down the road, sharing a few meshes.
void AddScenery(World& w, int count) {
  std::shared_ptr<Mesh> boxes[3] = {MakeSmokeBox(3, 6, 3, 0.2f, 0.6f, 0.65f), MakeSmokeBox(4, 10, 4, 0.9f, 0.6f, 0.2f),
                                    MakeSmokeBox(1, 1, 1, 0.9f, 0.9f, 0.9f)};
  for (int i = 0; i < count; ++i) {
    GameObject* g = w.CreateObject("bg");
    const float side = (i % 2 == 0) ? -1.0f : 1.0f;
    g->transform.SetPosition({side * (16.0f + static_cast<float>(i % 7) * 4.0f), 3, -20.0f + static_cast<float>(i) * 1.5f});
    g->AddComponent<SmokeMesh>()->mesh = boxes[i % 3];
    g->AddComponent<MeshRenderer>()->material = "bg_A";
  }
}

struct Session {
  Window window;
  std::unique_ptr<Renderer> renderer;
  World world;
  bool Open(int extra) {
    Log::SetStderrLevel(LogLevel::Warn);
    WindowConfig cfg;
    cfg.maxFps = 0;
    if (!window.Open(cfg)) return false;
    renderer = std::make_unique<Renderer>();
    world.AddSystem(renderer.get());
    RenderSmokeScene(world);
    AddScenery(world, extra);
    return renderer->ok();
  }
  double Frame() {
    const auto start = Clock::now();
    window.PollEvents();
    world.Tick(kDt);
    window.Present();
    glFinish();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  ~Session() {
    if (renderer) world.RemoveSystem(renderer.get());
    renderer.reset();
  }
};

void Frames(benchmark::State& state, int extra) {
  if (!HaveDisplay(state)) return;
  Session s;
  if (!s.Open(extra)) {
    state.SkipWithError("no GL ES 3.0 window");
    return;
  }
  for (int i = 0; i < 30; ++i) s.Frame();  // uploads done, particles flowing
  FrameTimes times;
  for (auto _ : state) times.Add(s.Frame());
  times.Report(state, *s.renderer);
  state.counters["particles"] = s.renderer->stats().particles;
}

void BM_SmokeSceneFrame(benchmark::State& state) { Frames(state, 0); }
void BM_DenseSceneFrame(benchmark::State& state) { Frames(state, 400); }

void BM_StartupToFirstFrame(benchmark::State& state) {
  if (!HaveDisplay(state)) return;
  for (auto _ : state) {
    Session s;
    if (!s.Open(0)) {
      state.SkipWithError("no GL ES 3.0 window");
      return;
    }
    s.Frame();
  }
}

}  // namespace

// {anti-aliasing, render scale %}
BENCHMARK(BM_RaceFrame)
    ->ArgNames({"aa", "scale"})
    ->Args({0, 100})
    ->Args({1, 100})
    ->Args({1, 80})
    ->Args({1, 70})
    ->Args({0, 70})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
BENCHMARK(BM_LobbyFrame)
    ->ArgNames({"aa", "scale"})
    ->Args({0, 100})
    ->Args({1, 100})
    ->Args({1, 70})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_SmokeSceneFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DenseSceneFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
