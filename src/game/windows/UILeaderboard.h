// The local game services' leaderboard screen: the ten best distances of the
// game's leaderboard and the player's own best. Shown by the platform when
// the game asks for the ranking (LocalServicesUI installs it); closed by its
// close button or the back key. Rows are the children "Row0".."Row9". A
// score whose race's replay is still kept in the data dir's replays/ is
// marked with a play sign (driftline --replay plays it). With an online
// score service it shows the service's ten best verified races and the
// player's rank there, fetched when it opens; offline it says so and shows
// the local board.
#pragma once

#include <string>

#include "engine/scene/Behaviour.h"

namespace dl {

class Text;
struct ScoreEntry;
struct OnlineBoard;

class UILeaderboard : public Behaviour {
  DL_COMPONENT(UILeaderboard)

 public:
  static constexpr int kRows = 10;

  Text* bestText = nullptr;  // the player's best

  static void DescribeFields(FieldTable<UILeaderboard>& t);

  void Awake() override;
  void OnEnable() override;
  void Update() override;

  void Refresh();
  // The best line: the player's best here, or their place on the online
  // board, or the local best when that board cannot be reached.
  static std::string BestLine(bool hasOnline, const OnlineBoard& board, const ScoreEntry& localBest);
  void CloseBtnOnClick();
  // One row's text: "1. Player   2,682 m" ("—" past the last score), then
  // " ▶" when `replayKept`.
  static std::string RowText(int rank, const ScoreEntry* entry, bool replayKept = false);
  // Whether the entry's replay file is still in the data dir's replays/.
  static bool ReplayKept(const ScoreEntry& entry);

 private:
  bool shownOnline_ = false;  // what the rows show: the online board (true) or the local one
  bool shownFetched_ = false;
  float sinceRefresh_ = 0;    // unscaled seconds
};

}  // namespace dl
