// The benchmarks' entry point: registers every component type a scene may
// name (as the runner does), then runs the benchmarks of the program.
#include <benchmark/benchmark.h>

#include "dev/DevComponents.h"

int main(int argc, char** argv) {
  dl::RegisterDevComponents();
  ::benchmark::Initialize(&argc, argv);
  if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
