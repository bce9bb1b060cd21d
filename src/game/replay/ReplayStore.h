// The data dir's replays/: one file per finished run, named by the time the
// race began ("race-<ms since 1970>.json", so names sort by age). After every
// save it keeps the last kKeepLast and the best kKeepBest by distance and
// removes the rest, on a thread of its own so that the race's end never waits
// on reading old files (each is read at most once a session for its
// distance; a file too large to be a replay counts only by age, unread).
// Called by the RaceRecorder at a run end; a folder or file that cannot be
// used costs the replay, never the game. At start-up the temporary files a
// kill left behind are removed (CleanUp).
#pragma once

#include <string>
#include <vector>

namespace dl {

struct Replay;

class ReplayStore {
 public:
  static constexpr int kKeepLast = 20;
  static constexpr int kKeepBest = 5;

  static std::string Dir();  // <data dir>/replays
  // Saves the replay and starts pruning; the file's name (in Dir()) or "" with
  // a warning logged.
  static std::string Save(const Replay& replay);
  // Removes every replay that is neither among the last kKeepLast nor the
  // best kKeepBest by distance (a file that cannot be read counts only by
  // age), here and now (tests; Save runs it on its own thread).
  static void Prune();
  // Waits for a prune under way (tests, exit).
  static void WaitPruned();
  // Removes "*.json.tmp" files in Dir(): a write cut off by a kill.
  static void CleanUp();
  // The names in Dir(), oldest first.
  static std::vector<std::string> List();
};

}  // namespace dl
