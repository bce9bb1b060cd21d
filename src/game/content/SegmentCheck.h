// The road segment templates (Prefabs/Segments/Lobby and
// Prefabs/Segments/<Set>/Start, End, Mid<N>): each road centred, pivoted at
// its far end, with waypoints and coins over it; then the sets as a whole,
// whose ends must join and whose lengths must keep road ahead of the car
// when the track manager recycles the segment behind it. Called by the
// content check's entry point with the templates it built.
#pragma once

#include <string>
#include <vector>

namespace dl {

class ContentProblems;
class GameObject;

struct SegmentInfo {
  std::string file;
  std::string set;   // "" for the lobby road
  std::string part;  // Start, End, Mid<N>, Lobby
  float length = 0;        // world units along z
  float recycleAfter = 0;  // world units behind the car at which the track manager recycles it
  float width[2] = {0, 0};   // near end, far end
  float height[2] = {0, 0};  // crown height at the near and far end
  float roadAtCentre = 0;    // from the near end, how far road lies under a car at x = 0
  bool measured = false;
};

// Checks one segment template and measures it into `info` (whose file, set and part are set).
void CheckSegment(GameObject& root, SegmentInfo& info, ContentProblems& out);
// Checks the segments together: a lobby road, sets of one Start, one End and two or more Mid<N>.
void CheckSegmentSets(const std::vector<SegmentInfo>& segs, const std::string& segDir, ContentProblems& out);

}  // namespace dl
