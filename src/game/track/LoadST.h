// One road map set: a start segment, middle segments drawn at random and an
// end segment, with the count of segments laid since the set began. A plain
// record owned by GroundManager (its loadMaps); applies moving and recycling
// to its segments and finds where the road currently ends.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace dl {

class LoadControl;

struct LoadST {
  // ---- scene settings (template paths) ----
  std::string startPrefab;                  // first segment of the set
  std::string endPrefab;                    // last segment, laid before the next set's start
  std::vector<std::string> loopingPrefabs;  // middle segments, drawn at random
  int loopingCnt = 0;                       // middle segments laid between start and end

  // ---- instances, made once by GroundManager ----
  LoadControl* startLoadControl = nullptr;
  LoadControl* endLoadControl = nullptr;
  std::vector<LoadControl*> loopingLoadControls;
  int loadCnt = 0;  // segments laid since the set began (its start counts 1); 0: not begun

  // Start, end, then each middle segment in list order.
  void UpdatePosition(const Vec3& newVel);
  void CheckDeadLoad();
  // The position of its first live segment (start, end, middles); false and
  // basePos untouched when none is live.
  bool GetBasePos(Vec3& basePos) const;

  // Parses one set from its scene text:
  //   "startPrefab=Prefabs/Segments/City/Start; loopingPrefabs=Prefabs/.../Mid1, Prefabs/.../Mid2;
  //    loopingCnt=3; endPrefab=Prefabs/Segments/City/End"
  // Keys in any order, ';' between pairs, ',' between list items. False with
  // `error` naming the problem.
  static bool Parse(const std::string& text, LoadST& out, std::string& error);
};

}  // namespace dl
