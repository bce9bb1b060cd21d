// The road check's tuning: assets/Data/RoadCheck.json (each value with its
// unit). Read by RoadCheck before it drives anything.
#pragma once

#include <string>
#include <vector>

namespace dl {

struct RoadCheckTuning {
  int car = 1;                      // car ID
  float frameGameSeconds = 0.04f;   // scaled seconds per frame, whatever the time scale
  int decisionFrames = 8;           // frames between two decisions of the hands
  std::vector<int> tapFrames{2, 4}; // frames a tap (a press let go of before the next decision) lasts
  int beamWidth = 6;                // lines kept at each decision
  float laneWidth = 1.5f;           // world units
  float entry = 6;                  // world units past a lone segment's near end
  float joint = 150;                // world units driven into a pair's second segment
  float marginMin = 0.5f;           // world units a wheel keeps from the road's edge
  float marginReach = 3;            // world units: margins are measured up to this
  float marginStep = 0.125f;        // world units
  int marginFrames = 2;             // frames between two margin measurements
  int processes = 0;                // drives run side by side in this many processes; 0: one per usable CPU
  std::vector<float> lookAhead{15, 30, 45};  // world units
  std::vector<std::string> leftOut;          // scene objects switched off

  // Reads `path`; false with `error` naming the file and the fault.
  static bool Load(const std::string& path, RoadCheckTuning& out, std::string& error);
};

}  // namespace dl
