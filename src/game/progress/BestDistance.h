// The player's best distance in whole metres, kept under the plain key
// "BestDistance". A missing, non-numeric or negative stored value reads as
// no best yet; recording writes this key alone, so a bad value never costs
// other progress. Recorded by the result window at the end of each run and
// read by the result ("NEW BEST") and the lobby.
#pragma once

#include <cstdint>

namespace dl {

class BestDistance {
 public:
  static constexpr const char* kKey = "BestDistance";

  // The stored best in metres; 0 when there is none (or it cannot be read).
  static int Get();
  // A finished run of `metres`: true, and stored at once, when it beats the
  // stored best (any run longer than 0 m beats no best).
  static bool Record(int64_t metres);
  // Whether the last recorded run set the best (the lobby's "NEW BEST").
  static bool lastRunWasBest() { return lastRunWasBest_; }

 private:
  static inline bool lastRunWasBest_ = false;
};

}  // namespace dl
