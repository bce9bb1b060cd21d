// A paid race on scene "D" started with the lobby's Play and steered by
// presses on alternate halves, with the replay recorder taking every frame:
// time and heap allocations per race frame while it records, and the time to
// save the whole race's replay at its end; the same race unrecorded is the
// reference the frame time compares with. Goals: no allocation per frame,
// the recording's share of a frame too small to see beside the race, a save
// under 50 ms (it runs once, as the result window opens).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "AllocCounter.h"
#include "BenchGame.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Settings.h"
#include "engine/os/Application.h"
#include "engine/os/Input.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/services/PrefsStore.h"
#include "engine/ui/InputSystem.h"
#include "engine/ui/UiEvents.h"
#include "game/flow/UIGamePanel.h"
#include "game/replay/RaceRecorder.h"
#include "game/replay/ReplayStore.h"

namespace dl {
namespace {

constexpr float kDt = 1.0f / 60;  // unscaled seconds per frame, as the headless runner
constexpr int kPressEvery = 90;   // frames from one press to the next
constexpr int kPressFrames = 8;   // frames a press is held: a short turn, kept on the road

class RecordedRace {
 public:
  RecordedRace() {
    bench::PrepareGame("dl_bench_replay");
    std::string error;
    Application::SetHeadless(true);
    PrefsStore::SetInt("TutorialClear", 1);
    world_ = std::make_unique<World>();
    input_ = std::make_unique<InputSystem>(*world_);
    scenes_ = std::make_unique<SceneManager>(*world_);
    physics_ = std::make_unique<Physics>(*world_);
    events_ = std::make_unique<UiEvents>(*world_);
    if (!scenes_->LoadScene("D", LoadSceneMode::Single, &error)) Log::Error("scene D: %s", error.c_str());
    Frames(30);  // the lobby comes in and counts its blue cubes
    if (UIGamePanel::instance) UIGamePanel::instance->PlayBtnOnClick();
  }
  ~RecordedRace() {
    events_.reset();
    physics_.reset();
    scenes_.reset();
    input_.reset();
    world_.reset();
    Input::Reset();
    PrefsStore::Close();
  }
  // Short presses on the left and the right half by turns.
  void Frames(int n) {
    for (int i = 0; i < n; ++i, ++frame_) {
      const long long at = frame_ % kPressEvery;
      if (at == 0 || at == kPressFrames) {
        InputEvent e{at == 0 ? InputEventType::PointerDown : InputEventType::PointerUp};
        e.position = {(frame_ / kPressEvery) % 2 ? 800.0f : 250.0f, 900.0f};
        Input::Enqueue(e);
      }
      world_->Tick(kDt);
    }
  }

 private:
  long long frame_ = 0;
  std::unique_ptr<World> world_;
  std::unique_ptr<InputSystem> input_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<Physics> physics_;
  std::unique_ptr<UiEvents> events_;
};

// Arg 1: recorded; 0: the same race with the recorder off (the reference).
void BM_RecordedRaceFrame(benchmark::State& state) {
  RaceRecorder::enabled = state.range(0) != 0;
  RecordedRace race;
  race.Frames(5 * 60);  // every pool sized
  const long long allocs = bench::gAllocations.load();
  long long frames = 0;
  for (auto _ : state) {
    race.Frames(1);
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(bench::gAllocations.load() - allocs) / static_cast<double>(frames);
  const RaceRecorder* rec = RaceRecorder::instance;
  state.counters["recording"] = rec && rec->recording() ? 1 : 0;
  state.counters["inputs"] = rec ? static_cast<double>(rec->replay().inputs.size()) : 0;
  state.counters["saved"] = rec ? rec->saves() : 0;  // 0: the run was still going
  RaceRecorder::enabled = true;
}
BENCHMARK(BM_RecordedRaceFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(600);

// Saving a 12 s race's replay (the file, the keeping rule over the folder).
void BM_ReplaySave(benchmark::State& state) {
  RecordedRace race;
  race.Frames(12 * 60);
  const RaceRecorder* rec = RaceRecorder::instance;
  if (!rec || !rec->recording()) {
    state.SkipWithError("no race is being recorded");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(ReplayStore::Save(rec->replay()));
  state.counters["frames"] = static_cast<double>(rec->replay().frameTimes.size());
}
BENCHMARK(BM_ReplaySave)->Unit(benchmark::kMillisecond)->Iterations(25);

}  // namespace
}  // namespace dl
