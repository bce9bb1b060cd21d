#include "dev/roads/RoadSearch.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "game/track/LoadControl.h"

namespace dl {
namespace {

struct Line {
  DriveState state;
  float margin = 0;   // smallest so far
  float progress = 0;
  float across = 0;
  int ahead = 0;
  float now = 0;      // margin at the decision
  float off = -1;     // off the racing line (RoadBench::OffLine); negative: no line
};

// Better first: a line that kept the wanted margin beats one that did not
// (then by how much it kept), then the one nearer the racing line where the
// segments have one, then road ahead, then margin kept and margin now.
bool Better(const Line& a, const Line& b, float wanted) {
  const float ka = std::min(a.margin, wanted), kb = std::min(b.margin, wanted);
  if (ka != kb) return ka > kb;
  if (a.off >= 0 && b.off >= 0 && a.off != b.off) return a.off < b.off;
  if (a.ahead != b.ahead) return a.ahead > b.ahead;
  if (a.margin != b.margin) return a.margin > b.margin;
  return a.now > b.now;
}

}  // namespace

LineResult SearchLine(RoadBench& bench, const RoadCheckTuning& tuning, const LoadControl* first, float until,
                      const std::vector<SearchStart>& starts) {
  LineResult out;
  out.bestMargin = -tuning.marginReach;
  std::vector<Line> beam;
  for (const SearchStart& s : starts) {
    bench.Restore(s.state);
    beam.push_back({s.state, s.margin, RoadBench::Progress(first), RoadBench::Across(first), 0, 0});
  }
  // What the hands may do until the next decision: let go (or stay off), or
  // hold a side for a tap's frames or the whole time.
  struct Press {
    Hands hands;
    int frames;
  };
  std::vector<Press> presses{{Hands::Off, 0}};
  for (Hands h : {Hands::Left, Hands::Right}) {
    for (int f : tuning.tapFrames)
      if (f < tuning.decisionFrames) presses.push_back({h, f});
    presses.push_back({h, tuning.decisionFrames});
  }
  std::vector<Line> through, next;
  float farthestMargin = -tuning.marginReach;
  while (!beam.empty()) {
    next.clear();
    for (const Line& line : beam) {
      for (const Press& press : presses) {
        bench.Restore(line.state);
        float margin = line.margin;
        bool alive = true;
        if (press.frames > 0) {  // a side held for a while, let go of before the next decision unless held throughout
          bench.SetHands(press.hands);
          alive = bench.Drive(press.frames, first, until, margin);
        }
        if (alive && press.frames < tuning.decisionFrames && RoadBench::Progress(first) < until) {
          bench.SetHands(Hands::Off);
          alive = bench.Drive(tuning.decisionFrames - press.frames, first, until, margin);
        }
        ++out.drives;
        const float progress = RoadBench::Progress(first);
        if (progress > out.farthest) {
          out.farthest = progress;
          farthestMargin = margin;
        }
        if (!alive) continue;
        if (progress <= line.progress + 1e-3f) continue;  // not getting anywhere
        Line child{bench.Save(), margin, progress, RoadBench::Across(first), 0, 0};
        if (progress >= until) {
          through.push_back(std::move(child));
          continue;
        }
        child.ahead = bench.RoadAhead();
        child.now = bench.Margin();
        child.off = bench.OffLine();
        next.push_back(std::move(child));
      }
    }
    // The best line of each lane (and hands), then the best lanes.
    std::sort(next.begin(), next.end(), [&](const Line& a, const Line& b) { return Better(a, b, tuning.marginMin); });
    beam.clear();
    std::map<std::pair<long, int>, bool> taken;
    for (Line& l : next) {
      if (static_cast<int>(beam.size()) >= tuning.beamWidth) break;
      const long lane = std::lround(l.across / tuning.laneWidth);
      if (!taken.emplace(std::make_pair(lane, static_cast<int>(l.state.hands)), true).second) continue;
      beam.push_back(std::move(l));
    }
  }
  std::sort(through.begin(), through.end(), [](const Line& a, const Line& b) { return a.margin > b.margin; });
  out.through = !through.empty();
  out.bestMargin = out.through ? through.front().margin : farthestMargin;
  for (Line& l : through) {
    if (static_cast<int>(out.exits.size()) >= tuning.beamWidth) break;
    out.exits.push_back(std::move(l.state));
  }
  return out;
}

}  // namespace dl
