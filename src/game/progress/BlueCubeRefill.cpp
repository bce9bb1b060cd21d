#include "game/progress/BlueCubeRefill.h"

#include <algorithm>
#include <cmath>

namespace dl {

float BlueCubeRefill::ElapsedSeconds(Ticks elapsed) {
  return static_cast<float>(elapsed / 100'000) / 100.0f;
}

Ticks BlueCubeRefill::SecondsToTicks(float seconds) {
  return std::llround(static_cast<double>(seconds) * static_cast<double>(kTicksPerSecond));
}

RefillResult BlueCubeRefill::Refresh(const RefillRules& rules, int count, std::optional<Ticks> stamp, Ticks now) {
  const float T = rules.blueCubeTime;
  const int M = rules.blueCubeMax;
  // The game never spends below 0; a negative stored count reads as 0, which
  // also keeps the interval arithmetic below bounded.
  const bool negative = count < 0;
  count = std::max(count, 0);
  RefillResult out;
  out.count = count;
  out.writeCount = negative;

  // Fill: no interval to count from, or the whole deficit has gone by. A
  // count above the maximum (rewards, purchases) is never cut back to it.
  auto fill = [&] {
    out.count = std::max(count, M);
    out.remainTime = 0.0f;
    out.writeCount = true;
    return out;
  };

  if (!stamp) return fill();
  if (count >= M) return out;  // full: no interval runs, nothing is written

  // The stamp plus the time the whole deficit takes; the product is single precision.
  const float deficitSeconds = T * static_cast<float>(static_cast<std::int64_t>(M) - count);
  if (*stamp + SecondsToTicks(deficitSeconds) < now) return fill();

  const Ticks elapsed = now - *stamp;
  if (elapsed <= 0) {
    // The stamp lies in the future (the clock was set back) or exactly now:
    // a whole interval starts again and the count stays.
    out.remainTime = T;
    out.newStamp = now;
    return out;
  }

  const float c = ElapsedSeconds(elapsed);
  const int gained = static_cast<int>(c) / static_cast<int>(T);
  out.count = count + gained;
  out.writeCount = true;

  float r = c;
  while (r > T) r -= T;
  // An exact multiple of T leaves r = T. At the maximum that is right (no
  // count-down); below it the interval that just ended is counted, so the
  // next one starts now and the count-down shows a whole interval.
  if (r == T && out.count < M) r = 0.0f;
  out.remainTime = T - r;
  out.newStamp = now - SecondsToTicks(r);
  return out;
}

}  // namespace dl
