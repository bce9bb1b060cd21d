// The search for a line: a beam over the player's hands (hold left, hold
// right, let go, or tap a side), re-chosen every few frames, on the bench's real drive, forked
// from saved states. Each decision keeps the best line of each lane across the
// road, ranked by the margin it has kept, then by road ahead of it. Called by
// RoadCheck; drives a RoadBench.
#pragma once

#include <vector>

#include "dev/roads/RoadBench.h"

namespace dl {

struct LineResult {
  bool through = false;    // some line reached the end
  float bestMargin = 0;    // world units: the largest smallest-margin of a line through (or of the farthest line)
  float farthest = 0;      // world units from the first segment's near end that a line reached
  int drives = 0;          // stretches of decisionFrames driven
  std::vector<DriveState> exits;  // the lines through, best first (at most beamWidth)
};

struct SearchStart {
  DriveState state;
  float margin;  // the smallest margin of the line so far
};

// Drives from every start until progress `until` past `first`'s near end.
LineResult SearchLine(RoadBench& bench, const RoadCheckTuning& tuning, const LoadControl* first, float until,
                      const std::vector<SearchStart>& starts);

}  // namespace dl
