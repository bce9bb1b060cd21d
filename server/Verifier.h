// Runs the game's own verifier on one replay in a child process:
// `<game> --headless --replay FILE --verify`, with a CPU-time, memory and
// wall-clock limit, its own process group, no network (a network namespace
// of its own when the kernel lets us make one) and a scratch data dir, and
// turns its exit into a verdict. Called by the Worker; reads the game's exit
// codes (4 differs, 5 damaged file, 6 another version or content).
#pragma once

#include <cstdint>
#include <string>

namespace dl::server {

struct VerifierLimits {
  int cpuSeconds = 30;     // RLIMIT_CPU of the child
  int wallSeconds = 60;    // killed after this long, however idle
  int64_t memoryMb = 2048; // RLIMIT_AS of the child; 0: none (a sanitizer build needs its shadow memory)
  bool requireNoNetwork = true;  // refuse to run when no network namespace can be made
};

struct Verdict {
  enum Kind { Verified, Rejected, OtherVersion, Failed } kind = Failed;  // Failed: the worker's own fault, try again
  std::string reason;  // the verifier's words (or the limit it hit)
  int64_t metres = 0;  // from the verifier's own re-run
};

class Verifier {
 public:
  Verifier(std::string game, std::string scratch, VerifierLimits limits);
  Verdict Run(const std::string& replay);

  // Whether children get a network namespace of their own (probed once).
  static bool NetworkIsolationAvailable();

 private:
  std::string game_, scratch_;
  VerifierLimits limits_;
};

}  // namespace dl::server
