/*
 * Advances the frame clocks; the step is limited to 0 to 1/3 s before scaling, so at scale 2
 * delta_ can reach 2/3 s.
 */
#include "engine/core/Time.h"

namespace dl {

void Time::BeginFrame(float unscaledDt) {
  if (!(unscaledDt >= 0)) unscaledDt = 0;  // NaN or negative
  if (unscaledDt > kMaxDeltaTime) unscaledDt = kMaxDeltaTime;
  unscaledDelta_ = unscaledDt;
  delta_ = unscaledDt * scale_;
  unscaledTime_ += unscaledDt;
  time_ += delta_;
  ++frame_;
}

void Time::Reset() {
  delta_ = unscaledDelta_ = 0;
  scale_ = 1;
  time_ = unscaledTime_ = 0;
  frame_ = 0;
}

}  // namespace dl
