// Scenario files, parsed and played against the input queue.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dev/Scenario.h"
#include "engine/core/WallClock.h"
#include "engine/os/Input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dl;
  Scenario s;
  std::string error;
  if (!s.Parse(std::string(reinterpret_cast<const char*>(data), size), "Fuzz/Scenario", error)) return 0;
  // Times only rise, so later calls play against a scenario already advanced by earlier ones.
  for (double t : {0.0, 1.0, 1e3, 1e9}) s.PlayDue(t);
  WallClock::Now();
  // Clock offset and input state are static and would otherwise carry into the next input.
  WallClock::ResetOffset();
  Input::Reset();
  return 0;
}
