// The Java bridge: starting the VM to the house library's first answer, the
// resident memory the VM adds, and the cost of one call across the bridge.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>

#include "engine/android/JavaBridge.h"
#include "engine/core/Settings.h"
#include "game/ads/house/HouseLibrary.h"

namespace dl {
namespace {

// Both benchmarks start the VM with the house library's options and fetch its shared ads object,
// and a failed start skips the run with the bridge's error. The first then calls init and blocks
// until the Java listener reports onInit, taking clock and memory readings around the sequence.
// The second keeps setup outside its loop and times a single query.
double ResidentMb() {
  std::ifstream status("/proc/self/status");
  // The value is in kB and stod stops at the unit, so a line holding 204800 kB gives 200.
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// Once: the VM's start (the house library's settings), then init to onInit.
void BM_VmStartToOnInit(benchmark::State& state) {
  for (auto _ : state) {
    // Read before t0, so parsing the status file is not timed.
    const double before = ResidentMb();
    const auto t0 = std::chrono::steady_clock::now();
    std::string error;
    if (!JavaBridge::Start(HouseLibrary::VmOptions(), error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    const auto t1 = std::chrono::steady_clock::now();
    JavaClass lib("com.driftline.house.HouseAds");
    const JavaObject ads = lib.CallStatic("getInstance").AsObject();
    const JavaObject activity = JavaClass("com.driftline.player.PlayerActivity").GetStaticObject("currentActivity");
    // Declared before the listener, whose callback holds it by reference; it takes a value once,
    // so a second onInit would make set_value throw.
    std::promise<void> inited;
    JavaProxy listener("com.driftline.house.HouseAdsListener", [&](const std::string& m, const std::vector<JavaValue>&) {
      if (m == "onInit") inited.set_value();
    });
    ads.Call("init", {activity, listener.object()});
    inited.get_future().wait();
    const auto t2 = std::chrono::steady_clock::now();
    state.counters["vm_start_ms"] = std::chrono::duration<double, std::milli>(t1 - t0).count();
    // Counted from t0, so it includes the VM's start: 300 ms of start and 200 ms of init give 500.
    state.counters["to_onInit_ms"] = std::chrono::duration<double, std::milli>(t2 - t0).count();
    state.counters["vm_rss_mb"] = ResidentMb() - before;
  }
}
BENCHMARK(BM_VmStartToOnInit)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OneBridgeCall(benchmark::State& state) {
  std::string error;
  if (!JavaBridge::Start(HouseLibrary::VmOptions(), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const JavaObject ads = JavaClass("com.driftline.house.HouseAds").CallStatic("getInstance").AsObject();
  // The measured time includes building the argument list and unpacking the boolean.
  for (auto _ : state) benchmark::DoNotOptimize(ads.Call("isReadyAd", {2}).AsBool());
}
BENCHMARK(BM_OneBridgeCall);

}  // namespace
}  // namespace dl
