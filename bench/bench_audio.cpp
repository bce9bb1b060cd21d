// The sound output's start-up and memory, and the effects mixer's cost.
// BM_SoundStart: opening the device (SDL's dummy driver unless
// SDL_AUDIODRIVER names another), loading every clip the game plays and
// starting the lobby music and the skid loop, as the first frame does; per
// iteration the wall time of that start-up, and as counters the "heap_MB" and
// "rss_MB" the sound output holds while the music plays (measured from a
// closed device). BM_MixEffects: one audio callback's worth (1024 frames of
// 44.1 kHz stereo) of a race's effects: the pitched engine, the silent skid
// and overlapping coins, with the game steering the engine every frame;
// "allocs" must read 0.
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
#include <vector>

#include "AllocCounter.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/VoiceMixer.h"
#include "engine/core/Log.h"

namespace {

using namespace dl;

// Every clip the sound manager and the screens load at the first frame: the
// effects decoded, the music streamed.
constexpr const char* kEffects[] = {"Click", "Coin", "Booster", "Skid", "Tick", "Jingle", "Engine"};
constexpr const char* kMusic[] = {"LobbyBGM", "RacingBGM"};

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
  for (const char* name : kEffects) AudioDevice::LoadClip(name);
  for (const char* name : kMusic) AudioDevice::LoadStream(name);
  AudioDevice::Play(AudioDevice::LoadStream("LobbyBGM"), true, 1, AudioDevice::Bus::Music);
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

void BM_MixEffects(benchmark::State& state) {
  // Clip-like signals at 22.05 kHz: a 1 s engine loop, a 2 s skid, a 0.6 s coin.
  auto clip = [](size_t frames, int seed) {
    std::vector<int16_t> s(frames);
    uint32_t x = static_cast<uint32_t>(seed);
    for (int16_t& v : s) v = static_cast<int16_t>((x = x * 1664525u + 1013904223u) >> 20);
    return s;
  };
  const auto engine = clip(22050, 1), skid = clip(44100, 2), coin = clip(13230, 3);
  const MixClip engineClip{engine.data(), 22050, 22050}, skidClip{skid.data(), 44100, 22050},
      coinClip{coin.data(), 13230, 22050};
  VoiceMixer mixer;
  mixer.SetOutput(44100, 2);
  mixer.Start(0, &engineClip, true, 0.45f, 1.1f);
  mixer.Start(1, &skidClip, true, 0, 1);
  std::vector<int16_t> out(2 * 1024);
  long long callbacks = 0;
  const long long allocs0 = bench::gAllocations.load();
  for (auto _ : state) {
    mixer.SetPitch(0, 0.9f + 0.2f * float(callbacks % 10) / 10);  // the game's frame
    if (callbacks % 20 == 0) mixer.Start(2 + int(callbacks / 20 % 4), &coinClip, false, 1, 1);
    mixer.Mix(out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
    ++callbacks;
  }
  state.counters["allocs"] = double(bench::gAllocations.load() - allocs0);
}
BENCHMARK(BM_MixEffects)->Unit(benchmark::kMicrosecond);

}  // namespace
