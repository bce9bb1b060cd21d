// Frame cost of the renderer under a real GL ES context (Xvfb + llvmpipe in
// CI): the smoke scene, the same with a few hundred more blocks (about a
// race's worth of scenery), and start-up to the first frame on screen.
// Needs DISPLAY; run as
//   LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -s "-screen 0 540x960x24" build/release/bench/bench_render
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>

#include "engine/core/Log.h"
#include "engine/mesh/Mesh.h"
#include "engine/os/Window.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "support/RenderSmokeScene.h"

namespace {

using namespace dl;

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
  void Frame() {
    window.PollEvents();
    world.Tick(1.0f / 60);
    window.Swap();
    glFinish();
  }
  ~Session() {
    if (renderer) world.RemoveSystem(renderer.get());
    renderer.reset();
  }
};

void Frames(benchmark::State& state, int extra) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no DISPLAY (run under xvfb-run)");
    return;
  }
  Session s;
  if (!s.Open(extra)) {
    state.SkipWithError("no GL ES 3.0 window");
    return;
  }
  for (int i = 0; i < 30; ++i) s.Frame();  // uploads done, particles flowing
  for (auto _ : state) s.Frame();
  state.counters["drawn"] = s.renderer->stats().meshesDrawn;
  state.counters["triangles"] = s.renderer->stats().triangles;
  state.counters["particles"] = s.renderer->stats().particles;
}

void BM_SmokeSceneFrame(benchmark::State& state) { Frames(state, 0); }
void BM_DenseSceneFrame(benchmark::State& state) { Frames(state, 400); }

void BM_StartupToFirstFrame(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no DISPLAY (run under xvfb-run)");
    return;
  }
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

BENCHMARK(BM_SmokeSceneFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DenseSceneFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
