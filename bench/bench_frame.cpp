// One engine frame over 1,000 objects with behaviours, routines and value
// animations: time per frame and heap allocations per steady-state frame.
#include <benchmark/benchmark.h>

#include "AllocCounter.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Tween.h"
#include "engine/scene/World.h"

namespace dl {

// A typical small behaviour: moves its object, restarts a ramp now and then,
// runs a routine that waits, and toggles a child.
class Spinner : public Behaviour {
 public:
  DL_COMPONENT(Spinner)
  float angle = 0;
  float value = 0;
  int frames = 0;
  void Start() override { StartRoutine(Pulse()); }
  void Update() override {
    angle += 90.0f * 0.016f;
    transform().SetLocalEulerAngles({0, angle, 0});
    if (++frames % 30 == 0) {
      Tweens::Kill(ramp);
      ramp = Tweens::Float(gameObject(), value, value + 1, 0.25f, Ease::InQuad, [this](float v) { value = v; });
    }
  }
  void LateUpdate() override { transform().Translate({0, 0, -0.01f}); }
  Routine Pulse() {
    for (;;) {
      co_await WaitSeconds(0.1f);
      if (GameObject* c = gameObject().childCount() ? gameObject().child(0) : nullptr) c->SetActive(!c->activeSelf());
      co_await NextFrame();
    }
  }
  TweenHandle ramp;
};
DL_REGISTER_COMPONENT(Spinner);

static void BM_Frame1000Objects(benchmark::State& state) {
  World world;
  for (int i = 0; i < 1000; ++i) {
    GameObject* g = world.CreateObject("obj");
    world.CreateChild(*g, "fx");
    g->AddComponent<Spinner>();
  }
  for (int i = 0; i < 120; ++i) world.Tick(1.0f / 60);  // warm up pools
  const long long before = bench::gAllocations.load();
  long long frames = 0;
  for (auto _ : state) {
    world.Tick(1.0f / 60);
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(bench::gAllocations.load() - before) / static_cast<double>(frames));
  state.counters["behaviours"] = world.liveBehaviourCount();
}
BENCHMARK(BM_Frame1000Objects)->Unit(benchmark::kMicrosecond);

static void BM_HeadlessMinuteOfEmptyGame(benchmark::State& state) {
  for (auto _ : state) {
    World world;
    for (int i = 0; i < 3600; ++i) world.Tick(1.0f / 60);
  }
}
BENCHMARK(BM_HeadlessMinuteOfEmptyGame)->Unit(benchmark::kMillisecond);

}  // namespace dl
