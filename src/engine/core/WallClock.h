// The wall clock the game reads for real-time rules (the blue cube refill):
// the system clock plus an offset that a scenario's "clock" step moves, or a
// fixed time set by tests.
#pragma once

#include <chrono>

namespace dl {

class WallClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  // How far Advance can move the clock from the real time, either way.
  static constexpr std::chrono::hours kMaxOffset{24 * 36525};  // 100 years

  static TimePoint Now();
  // Moves the clock forward (positive) or back (negative), held within
  // kMaxOffset of the real time (a warning says so).
  static void Advance(std::chrono::duration<double> by);
  // Freezes the clock at `t` (tests); Unfreeze returns to the system clock.
  static void Freeze(TimePoint t);
  static void Unfreeze();
  static void ResetOffset();
};

}  // namespace dl
