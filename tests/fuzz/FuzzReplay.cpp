// Replay files, as --replay reads them: whatever the bytes, a verdict and a
// reason, never a crash; a file that reads writes back as it read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/replay/Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dl;
  Replay r;
  std::string error;
  const ReplayLoad got = ParseReplay(std::string(reinterpret_cast<const char*>(data), size), r, error);
  if (got != ReplayLoad::Ok && error.empty()) std::abort();  // every refusal says why
  if (got == ReplayLoad::Ok) {
    Replay again;
    if (ParseReplay(r.ToJson(), again, error) != ReplayLoad::Ok || again.ToJson() != r.ToJson()) std::abort();
  }
  return 0;
}
