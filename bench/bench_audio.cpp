// The sound output's start-up and memory: opening the device (SDL's dummy
// driver unless SDL_AUDIODRIVER names another), loading every clip the game
// plays and starting the lobby music and the skid loop, as the first frame
// does. Counters: "heap_MB" and "rss_MB" the sound output holds while the
// music plays (a start-up measured from a closed device), and per iteration
// the wall time of that start-up.
//
//   build/release/bench/bench_audio
//   taskset -c 0,1 build/release/bench/bench_audio --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"

namespace {

using namespace dl;

// Every clip the sound manager and the screens load at the first frame.
constexpr const char* kGameClips[] = {"LobbyBGM", "RacingBGM", "Click", "Coin",  "Booster",
                                      "Skid",     "Tick",      "Jingle", "Engine"};

double HeapMB() {
  struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

double RssMB() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atof(line + 6);
  std::fclose(f);
  return kb / 1024.0;
}

// Opens the device, loads the clips (Init reloads those a previous start
// cached) and starts the lobby music and the silent skid loop.
bool StartSound() {
  AudioDevice::Init(false);
  if (AudioDevice::backend() != AudioDevice::Backend::Mixer) return false;
  for (const char* name : kGameClips) AudioDevice::LoadClip(name);
  AudioDevice::Play(AudioDevice::LoadClip("LobbyBGM"), true, 1, AudioDevice::Bus::Music);
  AudioDevice::Play(AudioDevice::LoadClip("Skid"), true, 0);
  return true;
}

void BM_SoundStart(benchmark::State& state) {
  Log::SetStderrLevel(LogLevel::Error);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (!StartSound()) {
    state.SkipWithError("no audio device (SDL's dummy driver missing?)");
    return;
  }
  AudioDevice::Shutdown();
  // What a start-up holds, measured from a closed device and after the
  // mixer has run a while (stream buffers filled).
  malloc_trim(0);
  const double heap0 = HeapMB(), rss0 = RssMB();
  StartSound();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const double heap = HeapMB() - heap0, rss = RssMB() - rss0;
  AudioDevice::Shutdown();

  for (auto _ : state) {
    StartSound();
    state.PauseTiming();
    AudioDevice::Shutdown();
    state.ResumeTiming();
  }
  state.counters["heap_MB"] = heap;
  state.counters["rss_MB"] = rss;
}
BENCHMARK(BM_SoundStart)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
