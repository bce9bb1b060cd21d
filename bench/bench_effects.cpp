// The race's look and juice on scene "D", headless: a race that drifts left and
// right without pause (tyre marks laid, faded and reused), with a look fade and
// a crash's shake and flash every two seconds. Reports heap allocations per
// frame (goal: none) and the most marks alive at once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "AllocCounter.h"
#include "BenchGame.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Settings.h"
#include "engine/os/Application.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/services/PrefsStore.h"
#include "game/car/MyCarControl.h"
#include "game/car/SkidMarks.h"
#include "game/flow/UIGamePanel.h"
#include "game/track/CameraControl.h"
#include "game/track/GroundManager.h"
#include "game/track/LookFader.h"

namespace dl {
namespace {

constexpr float kDt = 1.0f / 60;  // unscaled seconds per frame
constexpr int kTurnFrames = 14;   // frames of a hold on one side, then the other
constexpr int kJuiceFrames = 120; // frames between look fades and crash effects

void BM_DriftMarksAndLook(benchmark::State& state) {
  bench::PrepareGame("dl_bench_effects");
  std::string error;
  Application::SetHeadless(true);
  auto world = std::make_unique<World>();
  auto scenes = std::make_unique<SceneManager>(*world);
  auto physics = std::make_unique<Physics>(*world);
  if (!scenes->LoadScene("D", LoadSceneMode::Single, &error)) Log::Error("scene D: %s", error.c_str());
  for (int i = 0; i < 30; ++i) world->Tick(kDt);
  MyCarControl* car = MyCarControl::instance;
  car->StartRunningCount();
  GroundManager::instance->StartRacing(GroundState::CHANGE);
  CameraControl::instance->SetGameCamera();
  if (UIGamePanel::instance) UIGamePanel::instance->SetTouchRaycast(true);

  long long frame = 0;
  int most = 0;
  auto step = [&] {
    // Half a hold first, so the weave stays centred on the road.
    const long long phase = (frame + kTurnFrames / 2) % (2 * kTurnFrames);
    if (frame == 0 || phase == 0) car->MyCarDrift(MyCarTurnState::Right);
    if (phase == kTurnFrames) car->MyCarDrift(MyCarTurnState::Left);
    if (frame % kJuiceFrames == 0) {
      LookFader::instance->ShowSet(static_cast<int>(frame / kJuiceFrames % 3), 1.0f);
      LookFader::instance->Flash();
      CameraControl::instance->Shake();
    }
    world->Tick(kDt);
    most = std::max(most, SkidMarks::instance->liveCount());
    ++frame;
  };
  for (int i = 0; i < 180; ++i) step();  // the mark pool nearly used up once
  // Counted only while the car races: the road's holes end a weave sooner or
  // later, and the fall is not this benchmark's business (racing_frames says how many).
  long long allocs = 0, frames = 0;
  for (auto _ : state) {
    const bool racing = car->gameState == MyGameState::None;
    const long long before = bench::gAllocations.load();
    step();
    if (racing && car->gameState == MyGameState::None) {
      allocs += bench::gAllocations.load() - before;
      ++frames;
    }
  }
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : -1.0;
  state.counters["racing_frames"] = static_cast<double>(frames);
  state.counters["most_marks"] = most;
  physics.reset();
  scenes.reset();
  world.reset();
  PrefsStore::Close();
}
BENCHMARK(BM_DriftMarksAndLook)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace
}  // namespace dl
