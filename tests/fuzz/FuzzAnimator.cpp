// Animator states files (the result window's animations and the like).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/ui/Animator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dl;
  // The static initializer turns stderr logging off once, on the first input, rather than on every
  // call.
  static const bool quiet = (Log::SetStderrLevel(LogLevel::Off), true);
  (void)quiet;
  std::string def;
  std::vector<std::string> problems;
  const auto states =
      Animator::ParseStates(std::string(reinterpret_cast<const char*>(data), size), "Fuzz/Anim", &def, &problems);
  // Samples every parsed track at half its state's length, so a length of 3 evaluates at 1.5.
  for (const AnimatorState& s : states)
    for (const AnimatorTrack& t : s.tracks) t.Evaluate(s.length * 0.5f);
  return 0;
}
