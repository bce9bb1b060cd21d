/*
 * Plans which segments and pairs to drive, has each driven on a bench through SearchLine, and
 * gathers faults, counts and the tightest margin into one report. With one process the work runs
 * in place. Otherwise forked children each plan the same list, take the units whose index falls to
 * them, and send their report back as text through a pipe for the parent to merge. The plan must
 * therefore come out in the same order in each process, because a unit's index both shares out the
 * work and orders the faults.
 */
#include "dev/roads/RoadCheck.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>

#include "dev/roads/RoadBench.h"
#include "dev/roads/RoadSearch.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "game/GameConstants.h"
#include "game/track/GroundManager.h"
#include "game/track/LoadControl.h"

namespace dl {
namespace {

// The lc pointer is borrowed and is the segment's identity, for the memo as for the plan; the
// strings serve the report.
struct Seg {
  LoadControl* lc = nullptr;
  std::string name;  // "City/Mid1"
  std::string set;   // "City"
  bool lobby = false;
};

// "Prefabs/Segments/City/Mid1" becomes "City/Mid1"; a path without the prefix comes back whole.
std::string SegmentName(const std::string& prefab) {
  const std::string prefix = "Prefabs/Segments/";
  return prefab.rfind(prefix, 0) == 0 ? prefab.substr(prefix.size()) : prefab;
}

std::string SetName(const std::string& segment) {
  const size_t slash = segment.find('/');
  return slash == std::string::npos ? segment : segment.substr(0, slash);
}

// Rounded for reading alone: a margin of 0.498 prints as 0.50 and still fails a wanted 0.5,
// because Judge compares the unrounded floats.
std::string Units(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", static_cast<double>(v));
  return b;
}

class Checker {
 public:
  Checker(RoadBench& bench, const RoadCheckTuning& t, RoadReport& r) : bench_(bench), t_(t), r_(r) {}
  int unit = 0;  // the piece of work under way, for the order of the report

  // Drives a segment alone once and remembers the result, so that the pairs it begins can start
  // from its exits. The returned reference stays good while more results are added, because
  // std::map does not move its nodes.
  const LineResult& Segment(const Seg& s) {
    auto it = memo_.find(s.lc);
    if (it != memo_.end()) return it->second;
    bench_.LayAlone(s.lc, s.lobby);
    // The goal lies half a car and one unit short of the far end, as no road follows a lone
    // segment: 100 units of road and a 4 unit car give 100 - 2 - 1 = 97.
    const float until = s.lc->lenth() - bench_.carLength() * 0.5f - 1.0f;
    LineResult res = SearchLine(bench_, t_, s.lc, until, {{bench_.Save(), t_.marginReach}});
    ++r_.segments;
    Judge(res, s.set, s.name, s.lc->lenth());
    return memo_.emplace(s.lc, std::move(res)).first->second;
  }

  // Continues from the states in which the first segment's best lines left it, instead of driving
  // that segment again.
  void Pair(const Seg& a, const Seg& b, const std::string& set, const char* note) {
    const LineResult& ra = Segment(a);
    if (!ra.through) return;  // the first segment's own fault is named (the second is a unit of its own)
    std::vector<SearchStart> starts;
    for (const DriveState& exit : ra.exits) {
      // Restoring comes first, since LayAfter needs the first segment live. The margin starts
      // again at marginReach, so the pair is judged from the exit onwards and not for the first
      // segment's own tight spots.
      bench_.Restore(exit);
      bench_.LayAfter(a.lc, b.lc);
      starts.push_back({bench_.Save(), t_.marginReach});
    }
    // Into the second segment, but not so far that the first is recycled.
    const float into = std::min({t_.joint, b.lc->lenth() - bench_.carLength() * 0.5f - 1.0f,
                                 a.lc->lenth() * 0.5f + constants::kRecycleBehind - 1.0f});
    // Progress is still counted from the first segment's near end: with 100 units of it and 60
    // into the second, the goal is 160.
    const LineResult res = SearchLine(bench_, t_, a.lc, a.lc->lenth() + into, starts);
    ++r_.pairs;
    Judge(res, set, a.name + " -> " + b.name + note, a.lc->lenth() + into);
  }

 private:
  void Judge(const LineResult& res, const std::string& set, const std::string& where, float length) {
    r_.drives += res.drives;
    Log::Info("road check: %s: %d drives, %s, best margin %.3f units", where.c_str(), res.drives,
              res.through ? "through" : "no line", static_cast<double>(res.bestMargin));
    // The arrow that Pair puts into the name is what tells a pair from a segment here.
    const std::string head = "road check: set " + set + ", " + (where.find(" -> ") != std::string::npos ? "pair " : "segment ") + where + ": ";
    if (!res.through) {
      r_.faults.push_back({set, where,
                           head + "no line gets through (the farthest falls or crashes " + Units(res.farthest) +
                               " units in, of " + Units(length) + "; best margin until then " +
                               Units(res.bestMargin) + " units)",
                           unit});
      return;
    }
    // The test for an empty name is needed because tightestMargin starts at 0, which no positive
    // margin would undercut. Results without a line have returned above and do not count here.
    if (r_.tightest.empty() || res.bestMargin < r_.tightestMargin) {
      r_.tightest = where;
      r_.tightestMargin = res.bestMargin;
    }
    // A margin exactly equal to marginMin passes.
    if (res.bestMargin < t_.marginMin)
      r_.faults.push_back({set, where,
                           head + "the best line keeps " + Units(res.bestMargin) +
                               " units from the road's edge at its closest (best margin), under the " +
                               Units(t_.marginMin) + " wanted",
                           unit});
  }

  RoadBench& bench_;
  const RoadCheckTuning& t_;
  RoadReport& r_;
  std::map<const LoadControl*, LineResult> memo_;
};

// One piece of the work: a segment driven alone, then every pair it begins.
struct Unit {
  Seg first;
  struct Next {
    Seg second;
    std::string set;
    const char* note;
  };
  std::vector<Next> next;
};

// Lists the units in the order in which their first segments turn up. There must be at least one
// set when a lobby is given, since the lobby is paired with starts[0]; CheckPart returns early
// when there is none.
std::vector<Unit> PlanUnits(const GroundManager& gm, LoadControl* lobby) {
  const size_t n = gm.loadMaps.size();
  auto seg = [](LoadControl* lc, const std::string& prefab) {
    const std::string name = SegmentName(prefab);
    return Seg{lc, name, SetName(name), false};
  };
  std::vector<Seg> starts, ends;
  std::vector<std::vector<Seg>> mids(n);
  for (size_t k = 0; k < n; ++k) {
    const LoadST& s = gm.loadMaps[k];
    starts.push_back(seg(s.startLoadControl, s.startPrefab));
    ends.push_back(seg(s.endLoadControl, s.endPrefab));
    // Middle segments that cannot be loaded are left out of the instances.
    const bool matched = s.loopingLoadControls.size() == s.loopingPrefabs.size();
    for (size_t j = 0; j < s.loopingLoadControls.size(); ++j) {
      LoadControl* lc = s.loopingLoadControls[j];
      // When the counts differ, index j no longer tells which prefab an instance came from, so the
      // object's own name and the start's set are used instead.
      mids[k].push_back(matched ? seg(lc, s.loopingPrefabs[j]) : Seg{lc, lc->gameObject().name(), starts[k].set, false});
    }
  }
  std::vector<Unit> units;
  // Finds the unit that a segment begins or adds one, so a segment shared by several sets has a
  // single unit. The reference may dangle after the next call, because units can grow and move.
  auto unitOf = [&](const Seg& a) -> Unit& {
    for (Unit& u : units)
      if (u.first.lc == a.lc) return u;
    units.push_back({a, {}});
    return units.back();
  };
  if (lobby) unitOf(Seg{lobby, "Lobby", starts[0].set, true}).next.push_back({starts[0], starts[0].set, ""});
  for (size_t k = 0; k < n; ++k) {
    const LoadST& s = gm.loadMaps[k];
    const bool last = k + 1 == n;
    const std::string& set = starts[k].set;
    if (s.loopingCnt == 0 && !last) {
      unitOf(starts[k]).next.push_back({ends[k], set, ""});
    } else {
      for (const Seg& m : mids[k]) unitOf(starts[k]).next.push_back({m, set, ""});
    }
    // A replay lays one middle segment more than loopingCnt in the first set.
    const bool midToMid = s.loopingCnt >= 2 || last || (k == 0 && s.loopingCnt >= 1);
    // For example, a set that is neither first nor last, with loopingCnt 1 and middles A and B,
    // gives A to end and B to end but not A to B. With loopingCnt 2 it gives A to B and B to A as
    // well.
    for (const Seg& a : mids[k]) {
      Unit& u = unitOf(a);
      if (midToMid)
        for (const Seg& b : mids[k])
          if (a.lc != b.lc) u.next.push_back({b, set, ""});
      if (!last && s.loopingCnt >= 1) u.next.push_back({ends[k], set, ""});
    }
    if (!last) unitOf(ends[k]).next.push_back({starts[k + 1], starts[k + 1].set, ""});
    if (k > 0 && !mids[k].empty()) unitOf(starts[0]).next.push_back({mids[k][0], set, " (a continue)"});
  }
  // A segment that only ends pairs is still driven alone.
  std::vector<Seg> seconds;
  // Collected into a list of their own first, because unitOf may add to units, which must not
  // happen while units is being walked.
  for (const Unit& u : units)
    for (const Unit::Next& x : u.next) seconds.push_back(x.second);
  for (const Seg& b : seconds) unitOf(b);
  return units;
}

// Drives the units whose index is `part` modulo `parts`.
RoadReport CheckPart(const RoadCheckTuning& t, int part, int parts) {
  RoadReport r;
  r.marginMin = t.marginMin;
  RoadBench bench;
  if (!bench.Open(t, r.error)) return r;
  const GroundManager& gm = *GroundManager::instance;
  r.sets = static_cast<int>(gm.loadMaps.size());
  // Part 0 alone reports this, or each process would repeat it. Unit -1 sorts it ahead of the
  // faults from driving.
  if (part == 0 && gm.loadMaps.size() != gm.loadMapTexts.size())
    r.faults.push_back({"", "", "road check: scene D: " + std::to_string(gm.loadMapTexts.size() - gm.loadMaps.size()) +
                                    " of its road map sets cannot be laid (--check-assets names the fault)", -1});
  if (gm.loadMaps.empty()) {
    r.error = "scene D has no road map set that can be laid";
    return r;
  }
  Checker check(bench, t, r);
  const std::vector<Unit> units = PlanUnits(gm, bench.lobby());
  for (size_t i = 0; i < units.size(); ++i) {
    // With 3 parts, part 1 takes units 1, 4, 7 and so on. A unit is never split, since its pairs
    // need the first segment's exits from this process's memo.
    if (static_cast<int>(i % static_cast<size_t>(parts)) != part) continue;
    check.unit = static_cast<int>(i);
    check.Segment(units[i].first);
    for (const Unit::Next& x : units[i].next) check.Pair(units[i].first, x.second, x.set, x.note);
  }
  return r;
}

// A part's report as tab-separated lines, and back.
std::string Serialise(const RoadReport& r) {
  std::string out;
  if (!r.error.empty()) out += "E\t" + r.error + "\n";
  for (const RoadFault& f : r.faults)
    out += "F\t" + std::to_string(f.unit) + "\t" + f.set + "\t" + f.where + "\t" + f.line + "\n";
  char stats[160];
  // Nine significant digits bring a float back unchanged. The name is appended outside the buffer,
  // so its length cannot cut the line short.
  std::snprintf(stats, sizeof stats, "S\t%d\t%d\t%d\t%ld\t%.9g\t", r.sets, r.segments, r.pairs, r.drives,
                static_cast<double>(r.tightestMargin));
  out += stats + r.tightest + "\n";
  return out;
}

// Adds one part's report to the total. Segments can be summed because each begins just one unit
// and so is driven alone in one process; the number of sets is the same scene's in each part and
// is overwritten.
void MergeInto(const std::string& text, RoadReport& r) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t nl = text.find('\n', at);
    const std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    at = nl == std::string::npos ? text.size() : nl + 1;
    std::vector<std::string> f;
    // Empty fields are kept: a fault with no set or place still splits into five, as "F", "-1",
    // "", "" and the line.
    for (size_t p = 0;;) {
      const size_t tab = line.find('\t', p);
      f.push_back(line.substr(p, tab == std::string::npos ? std::string::npos : tab - p));
      if (tab == std::string::npos) break;
      p = tab + 1;
    }
    if (f[0] == "E" && f.size() >= 2 && r.error.empty()) r.error = f[1];
    if (f[0] == "F" && f.size() >= 5) r.faults.push_back({f[2], f[3], f[4], std::atoi(f[1].c_str())});
    if (f[0] == "S" && f.size() >= 7) {
      r.sets = std::atoi(f[1].c_str());
      r.segments += std::atoi(f[2].c_str());
      r.pairs += std::atoi(f[3].c_str());
      r.drives += std::atol(f[4].c_str());
      const float m = std::strtof(f[5].c_str(), nullptr);
      // A part that found no line sends an empty name with margin 0, which must not pass for the
      // tightest.
      if (!f[6].empty() && (r.tightest.empty() || m < r.tightestMargin)) {
        r.tightest = f[6];
        r.tightestMargin = m;
      }
    }
  }
}

// Counts the CPUs this process may run on, which can be fewer than the machine has; 1 when the
// mask cannot be read.
int UsableCpus() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

}  // namespace

RoadReport CheckRoads() {
  RoadReport r;
  RoadCheckTuning t;
  const std::string tuningFile = Paths::AssetDir() + "/Data/RoadCheck.json";
  if (!RoadCheckTuning::Load(tuningFile, t, r.error)) return r;
  r.marginMin = t.marginMin;
  const int parts = t.processes > 0 ? t.processes : UsableCpus();
  if (parts == 1) return CheckPart(t, 0, 1);
  // Each part in a process of its own, started before any world exists: a
  // world is one per process, and its singletons with it.
  std::fflush(nullptr);
  std::vector<std::pair<pid_t, int>> children;
  for (int k = 0; k < parts; ++k) {
    int fds[2];
    if (pipe(fds) != 0) break;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      const std::string text = Serialise(CheckPart(t, k, parts));
      // A pipe may accept less than the whole text at once, so writing goes on from where it
      // stopped.
      for (size_t done = 0; done < text.size();) {
        const ssize_t w = write(fds[1], text.data() + done, text.size() - done);
        if (w <= 0) _exit(1);
        done += static_cast<size_t>(w);
      }
      // _exit skips the exit handlers and stream buffers inherited from the parent.
      _exit(0);
    }
    // The parent must drop its write end, or its read below would never see the end of the data.
    close(fds[1]);
    if (pid < 0) {
      close(fds[0]);
      break;
    }
    children.emplace_back(pid, fds[0]);
  }
  if (static_cast<int>(children.size()) != parts) r.error = "cannot start the road check's processes";
  // Each pipe is read to its end before waiting for its child: a child with more text than the
  // pipe holds blocks in write, and waiting first would hang both.
  for (auto [pid, fd] : children) {
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      text.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The text of a child that failed is dropped, and the first error is the one kept.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      if (r.error.empty())
        r.error = WIFSIGNALED(status) ? "a road check process died of signal " + std::to_string(WTERMSIG(status))
                                      : "a road check process failed";
      continue;
    }
    MergeInto(text, r);
  }
  // A unit's faults come from one child in the order found, and the stable sort keeps them so,
  // whatever the number of processes.
  std::stable_sort(r.faults.begin(), r.faults.end(),
                   [](const RoadFault& a, const RoadFault& b) { return a.unit < b.unit; });
  return r;
}

int RunRoadCheck(std::ostream& report) {
  const auto t0 = std::chrono::steady_clock::now();
  const RoadReport r = CheckRoads();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // An error takes precedence: faults already merged are not printed.
  if (!r.error.empty()) {
    report << "road check: cannot run: " << r.error << "\n";
    return kRoadCheckFailed;
  }
  for (const RoadFault& f : r.faults) report << f.line << "\n";
  char tail[96];
  std::snprintf(tail, sizeof tail, " (%ld drives in %.1f s)", r.drives, seconds);
  if (!r.faults.empty()) {
    report << "road check: " << r.faults.size() << (r.faults.size() == 1 ? " fault" : " faults") << " in "
           << r.segments << " segments and " << r.pairs << " pairs of " << r.sets << " sets" << tail << "\n";
    return kRoadCheckFailed;
  }
  report << "road check: " << r.sets << " sets, " << r.segments << " segments and " << r.pairs
         << " pairs have a line; the tightest, " << r.tightest << ", keeps " << Units(r.tightestMargin)
         << " units from the road's edge (" << Units(r.marginMin) << " wanted)" << tail << "\n";
  return 0;
}

}  // namespace dl
