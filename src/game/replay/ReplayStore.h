// The data dir's replays/: one file per finished run, named by the time the
// race began ("race-<ms since 1970>.json", so names sort by age). After every
// save it keeps the last kKeepLast and the best kKeepBest by distance and
// removes the rest. Called by the RaceRecorder at a run end; a folder or file
// that cannot be used costs the replay, never the game.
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
  // Saves the replay; the file's name (in Dir()) or "" with a warning logged.
  static std::string Save(const Replay& replay);
  // Removes every replay that is neither among the last kKeepLast nor the
  // best kKeepBest by distance (a file that cannot be read counts only by age).
  static void Prune();
  // The names in Dir(), oldest first.
  static std::vector<std::string> List();
};

}  // namespace dl
