/*
 * Keeps the best distance in PrefsStore; Record compares each run with Get and writes only when it
 * is beaten.
 */
#include "game/progress/BestDistance.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/core/Log.h"
#include "engine/services/PrefsStore.h"

namespace dl {

int BestDistance::Get() {
  if (!PrefsStore::HasKey(kKey)) return 0;
  const int best = PrefsStore::GetInt(kKey, -1);
  if (best < 0) {
    static bool warned = false;  // once: the lobby reads it each time it opens
    if (!std::exchange(warned, true))
      Log::Warn("progress: the stored \"%s\" is not a distance; it counts as no best until the next run's", kKey);
    return 0;
  }
  return best;
}

bool BestDistance::Record(int64_t metres) {
  // Clamped before the cast, so a value beyond int becomes the largest int and a negative one 0,
  // which never counts as a best.
  const int run = static_cast<int>(std::clamp<int64_t>(metres, 0, std::numeric_limits<int>::max()));
  lastRunWasBest_ = run > 0 && run > Get();
  if (lastRunWasBest_) PrefsStore::SetInt(kKey, run);
  return lastRunWasBest_;
}

}  // namespace dl
