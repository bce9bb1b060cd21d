// A headless race on scene "D" driven by the autopilot (the race sandbox):
// time per frame (game logic and physics; the physics share apart), heap
// allocations per steady-state frame, and the wall time of a 60 s race.
// Goals: at most 50 µs per frame, no allocation (the physics library's
// included), a 60 s race in 250 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "AllocCounter.h"
#include "BenchGame.h"
#include "dev/bots/RaceSandbox.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Settings.h"
#include "engine/os/Application.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/services/PrefsStore.h"
#include "game/GameConstants.h"
#include "game/car/MyCarControl.h"

namespace dl {
namespace {

constexpr float kDt = 1.0f / 60;  // unscaled seconds per frame, as the headless runner

using Clock = std::chrono::steady_clock;

// Measures the physics step: one system before it, one after it.
struct StepClock final : EngineSystem {
  Clock::time_point* start;
  double* total;
  bool end;
  StepClock(Clock::time_point* s, double* t, bool e) : start(s), total(t), end(e) {}
  void Step(float) override {
    if (!end) *start = Clock::now();
    else *total += std::chrono::duration<double>(Clock::now() - *start).count();
  }
};

class Race {
 public:
  Race() {
    bench::PrepareGame("dl_bench_race");
    std::string error;
    Application::SetHeadless(true);
    world_ = std::make_unique<World>();
    scenes_ = std::make_unique<SceneManager>(*world_);
    world_->AddSystem(&before_);
    physics_ = std::make_unique<Physics>(*world_);
    world_->AddSystem(&after_);
    if (!scenes_->LoadScene("D", LoadSceneMode::Single, &error)) Log::Error("scene D: %s", error.c_str());
    SetupRaceSandbox(*world_, true);
  }
  ~Race() {
    physics_.reset();
    scenes_.reset();
    world_.reset();
    PrefsStore::Close();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world_->Tick(kDt);
  }
  double physicsSeconds = 0;

 private:
  Clock::time_point stepStart_;
  StepClock before_{&stepStart_, &physicsSeconds, false}, after_{&stepStart_, &physicsSeconds, true};
  std::unique_ptr<World> world_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<Physics> physics_;
};

// Steady driving after 30 s of warm-up (every pool sized, the first segments
// of each set laid at least once).
void BM_RaceFrame(benchmark::State& state) {
  Race race;
  race.Frames(30 * 60);
  const long long allocs = bench::gAllocations.load();
  const uint64_t engineAllocs = Physics::engineAllocationCount();
  race.physicsSeconds = 0;
  long long frames = 0;
  for (auto _ : state) {
    race.Frames(1);
    ++frames;
  }
  const double n = static_cast<double>(frames);
  state.counters["allocs_per_frame"] = static_cast<double>(bench::gAllocations.load() - allocs) / n;
  state.counters["physics_allocs_per_frame"] = static_cast<double>(Physics::engineAllocationCount() - engineAllocs) / n;
  state.counters["physics_us_per_frame"] = race.physicsSeconds * 1e6 / n;
  state.counters["metres"] =
      MyCarControl::instance ? MyCarControl::instance->runningDistance * constants::kDistanceUnit : 0;
}
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMicrosecond)->Iterations(3600);

// A whole 60 s race from its start, as `driftline --headless --sandbox race
// --autopilot --seconds 60` runs it (scene loading and teardown not counted).
void BM_Race60s(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto race = std::make_unique<Race>();
    state.ResumeTiming();
    race->Frames(60 * 60);
    state.PauseTiming();  // nor the scene's teardown
    state.counters["physics_s"] = race->physicsSeconds;
    race.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Race60s)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace dl
