#include "game/windows/UILeaderboard.h"

#include <filesystem>

#include "engine/core/Paths.h"
#include "engine/gameservices/LocalGameServices.h"
#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/services/Culture.h"
#include "engine/ui/Text.h"
#include "game/services/GPGSManager.h"
#include "game/windows/ButtonBinding.h"

namespace dl {

DL_DEFINE_COMPONENT(UILeaderboard);

void UILeaderboard::DescribeFields(FieldTable<UILeaderboard>& t) { t.Add("bestText", &UILeaderboard::bestText); }

void UILeaderboard::Awake() { BindButton(gameObject(), "LeaderboardCloseBtn", [this] { CloseBtnOnClick(); }); }

void UILeaderboard::OnEnable() { Refresh(); }

void UILeaderboard::Update() {
  if (Input::TakeBackKey()) CloseBtnOnClick();
}

std::string UILeaderboard::RowText(int rank, const ScoreEntry* entry, bool replayKept) {
  if (!entry) return std::to_string(rank) + ".  \xE2\x80\x94";
  return std::to_string(rank) + ".  " + entry->user + "   " + Culture::FormatN0(entry->score) + " m" +
         (replayKept ? "  \xE2\x96\xB6" : "");
}

bool UILeaderboard::ReplayKept(const ScoreEntry& entry) {
  // A name from the database, used only if it is a plain file name.
  const std::string& n = entry.replay;
  if (n.empty() || n.find('/') != std::string::npos || n.find("..") != std::string::npos) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(Paths::DataDir() + "/replays/" + n, ec);
}

void UILeaderboard::Refresh() {
  LocalGameServices& gs = LocalGameServices::Instance();
  const auto top = gs.TopScores(GPGSIds::leaderboard_ranking, kRows);
  for (int i = 0; i < kRows; ++i) {
    GameObject* row = gameObject().FindDeep("Row" + std::to_string(i));
    Text* text = row ? row->GetComponent<Text>() : nullptr;
    const ScoreEntry* entry = i < static_cast<int>(top.size()) ? &top[static_cast<size_t>(i)] : nullptr;
    if (text) text->text = RowText(i + 1, entry, entry && ReplayKept(*entry));
  }
  if (bestText) {
    const ScoreEntry best = gs.BestOf(GPGSIds::leaderboard_ranking, gs.userName());
    bestText->text = best.user.empty() ? "YOUR BEST  \xE2\x80\x94" : "YOUR BEST  " + Culture::FormatN0(best.score) + " m";
  }
}

void UILeaderboard::CloseBtnOnClick() { gameObject().SetActive(false); }

}  // namespace dl
