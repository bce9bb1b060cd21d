// The real-time refill of blue cubes (play energy) as plain arithmetic on
// 100 ns ticks of the local wall clock: no store, no clock. DataManager feeds
// it the stored count and stamp and writes back what it returns.
#pragma once

#include <cstdint>
#include <optional>

namespace dl {

using Ticks = std::int64_t;  // 100 ns units of the local wall clock

struct RefillRules {
  float blueCubeTime = 0.0f;  // T: seconds per refilled blue cube, whole and >= 1
  int blueCubeMax = 0;        // M: the count the refill fills up to
};

struct RefillResult {
  int count = 0;                  // the blue cube count now
  float remainTime = 0.0f;        // seconds to the next blue cube, 0 when none is pending
  bool writeCount = false;        // the count must be written back
  std::optional<Ticks> newStamp;  // a new start of the running interval to write, if any
};

class BlueCubeRefill {
 public:
  static constexpr Ticks kTicksPerSecond = 10'000'000;

  // Brings `count` up to date at `now` from the interval that started at
  // `stamp` (none: no interval has ever run, or the stored one is unreadable).
  static RefillResult Refresh(const RefillRules& rules, int count, std::optional<Ticks> stamp, Ticks now);

  // Elapsed ticks in seconds, in steps of one hundredth, single precision.
  static float ElapsedSeconds(Ticks elapsed);
  // `seconds` (single precision, as the rules compute it) in ticks.
  static Ticks SecondsToTicks(float seconds);
};

}  // namespace dl
