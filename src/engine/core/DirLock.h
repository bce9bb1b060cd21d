// The data dir's lock: one copy of the game at a time on one data dir. An
// advisory lock (flock) on "driftline.lock" in the dir, held until the
// process ends (the system lets it go on any exit, kill -9 included); the
// file holds the holder's process id for the message of the next copy.
// Taken by the runner once the data dir is known.
#pragma once

#include <string>

namespace dl {

class DirLock {
 public:
  static constexpr const char* kFileName = "driftline.lock";

  enum class Result {
    Held,        // this process holds the dir now
    Taken,       // another process holds it (its id in `holder`, when known)
    Unavailable  // no lock file could be made (the dir is unusable); `why` says so
  };

  // Takes the lock of `dir` for the rest of the process (a second call for
  // the same dir answers Held). Never waits.
  static Result Acquire(const std::string& dir, std::string& holder, std::string& why);
  // Lets the lock go (tests; exit does it anyway).
  static void Release();
};

}  // namespace dl
