// The local game services' leaderboard screen: the ten best distances of the
// game's leaderboard and the player's own best. Shown by the platform when
// the game asks for the ranking (LocalServicesUI installs it); closed by its
// close button or the back key. Rows are the children "Row0".."Row9". A
// score whose race's replay is still kept in the data dir's replays/ is
// marked with a play sign (driftline --replay plays it).
#pragma once

#include <string>

#include "engine/scene/Behaviour.h"

namespace dl {

class Text;
struct ScoreEntry;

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
  void CloseBtnOnClick();
  // One row's text: "1. Player   2,682 m" ("—" past the last score), then
  // " ▶" when `replayKept`.
  static std::string RowText(int rank, const ScoreEntry* entry, bool replayKept = false);
  // Whether the entry's replay file is still in the data dir's replays/.
  static bool ReplayKept(const ScoreEntry& entry);
};

}  // namespace dl
