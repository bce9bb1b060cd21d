// The road check behind `driftline --check-roads`: for every segment that a
// race can lay, and every pair of segments that can follow each other (within
// a set, a set's end and the next set's start, the lobby road and the first
// start, a continue's first start and a set's first middle segment), searches
// the player's presses for a line that the first car, at cruising speed, drives
// through on the game itself, and names each segment or pair with no line, or
// whose best line comes closer to the road's edge than the tuning allows.
// Reads assets/Data/RoadCheck.json and scene D with its road sets; the player's
// progress is never touched. The segments are shared out among the tuning's
// number of processes (0: one per usable CPU), each with its own world.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "game/ExitStatus.h"

namespace dl {

constexpr int kRoadCheckFailed = kExitBadContent;

struct RoadFault {
  std::string set;    // the road map set, by its folder name
  std::string where;  // "City/Mid2", or "City/Mid1 -> City/Mid2"
  std::string line;   // the whole report line
  int unit = 0;       // the order of the report: the piece of work that found it
};

struct RoadReport {
  std::string error;  // the check could not run (broken tuning or scene)
  std::vector<RoadFault> faults;
  int sets = 0, segments = 0, pairs = 0;
  long drives = 0;          // stretches of decision frames driven
  std::string tightest;     // the segment or pair with the smallest best margin
  float tightestMargin = 0; // world units
  float marginMin = 0;      // world units wanted
};

RoadReport CheckRoads();

// Writes each fault, or a one-line summary when every road is fair; returns 0,
// or kRoadCheckFailed on a fault or when the check cannot run.
int RunRoadCheck(std::ostream& report);

}  // namespace dl
