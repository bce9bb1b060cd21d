#include "engine/core/WallClock.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace dl {
namespace {
std::chrono::system_clock::duration gOffset{0};
bool gFrozen = false;
WallClock::TimePoint gFrozenAt;
}  // namespace

WallClock::TimePoint WallClock::Now() {
  return (gFrozen ? gFrozenAt : std::chrono::system_clock::now()) + gOffset;
}

void WallClock::Advance(std::chrono::duration<double> by) {
  // The offset stays within a century either way: far beyond any real
  // clock change, far inside what the clock's 64-bit count can hold.
  const double now = std::chrono::duration<double>(gOffset).count();
  double want = now + by.count();
  if (std::isnan(want)) want = now;
  const double limit = std::chrono::duration<double>(kMaxOffset).count();
  if (want > limit || want < -limit) {
    Log::Warn("wall clock moved by %g s: held at %s100 years from the real time", by.count(), want > 0 ? "+" : "-");
    want = std::clamp(want, -limit, limit);
  }
  gOffset = std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(want));
}

void WallClock::Freeze(TimePoint t) {
  gFrozen = true;
  gFrozenAt = t;
  gOffset = {};
}

void WallClock::Unfreeze() { gFrozen = false; }
void WallClock::ResetOffset() { gOffset = {}; }

}  // namespace dl
