#include "engine/core/WallClock.h"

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
  gOffset += std::chrono::duration_cast<std::chrono::system_clock::duration>(by);
}

void WallClock::Freeze(TimePoint t) {
  gFrozen = true;
  gFrozenAt = t;
  gOffset = {};
}

void WallClock::Unfreeze() { gFrozen = false; }
void WallClock::ResetOffset() { gOffset = {}; }

}  // namespace dl
