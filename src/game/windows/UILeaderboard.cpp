/*
 * Fills the score rows and the best line from either the online board or the local scores.
 * OnEnable asks for a fresh online board and draws at once with what is there; Update then looks
 * for the answer and redraws. Refresh is the one place that picks the source, and it records the
 * pick in shownOnline_ and shownFetched_, which Update compares with the next board it reads.
 */
#include "game/windows/UILeaderboard.h"

#include <filesystem>

#include "engine/core/Paths.h"
#include "engine/core/Time.h"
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

void UILeaderboard::OnEnable() {
  GameServices::Get().RefreshBoard();
  Refresh();
}

void UILeaderboard::Update() {
  if (Input::TakeBackKey()) CloseBtnOnClick();
  const GameServices& gs = GameServices::Get();
  if (!gs.HasOnlineBoard()) return;
  // The service's answer comes later, from the client's thread: looked for twice a second.
  sinceRefresh_ += Time::unscaledDeltaTime();
  if (sinceRefresh_ < 0.5f) return;
  sinceRefresh_ = 0;
  const OnlineBoard b = gs.Board();
  // A board that is online is redrawn at each check, since its scores can change while both flags
  // stay the same; an offline one is redrawn only when a flag differs.
  if (b.online != shownOnline_ || b.fetched != shownFetched_ || b.online) Refresh();
}

std::string UILeaderboard::BestLine(bool hasOnline, const OnlineBoard& board, const ScoreEntry& best) {
  const std::string local = best.user.empty() ? "YOUR BEST  \xE2\x80\x94" : "YOUR BEST  " + Culture::FormatN0(best.score) + " m";
  if (!hasOnline) return local;
  if (!board.online || !board.fetched) return "OFFLINE: LOCAL BOARD  \xC2\xB7  " + local;
  if (board.rank <= 0) return "ONLINE  \xC2\xB7  NO VERIFIED RACE YET";
  return "YOUR RANK  #" + Culture::FormatN0(board.rank) + "  \xC2\xB7  " + Culture::FormatN0(board.best) + " m";
}

std::string UILeaderboard::RowText(int rank, const ScoreEntry* entry, bool replayKept) {
  if (!entry) return std::to_string(rank) + ".  \xE2\x80\x94";
  return std::to_string(rank) + ".  " + entry->user + "   " + Culture::FormatN0(entry->score) + " m" +
         (replayKept ? "  \xE2\x96\xB6" : "");
}

bool UILeaderboard::ReplayKept(const ScoreEntry& entry) {
  // A name from the database, used only if it is a plain file name.
  const std::string& n = entry.replay;
  // An empty name, or one with a slash or two dots in a row, counts as no replay and the disk is
  // not asked.
  if (n.empty() || n.find('/') != std::string::npos || n.find("..") != std::string::npos) return false;
  std::error_code ec;
  // With the error code passed in, a file that cannot be looked up gives false instead of
  // throwing.
  return std::filesystem::is_regular_file(Paths::DataDir() + "/replays/" + n, ec);
}

void UILeaderboard::Refresh() {
  LocalGameServices& gs = LocalGameServices::Instance();
  const GameServices& services = GameServices::Get();
  const OnlineBoard board = services.Board();
  const bool online = services.HasOnlineBoard() && board.online && board.fetched;
  shownOnline_ = online;
  shownFetched_ = board.fetched;
  const auto top = online ? board.top : gs.TopScores(GPGSIds::leaderboard_ranking, kRows);
  for (int i = 0; i < kRows; ++i) {
    GameObject* row = gameObject().FindDeep("Row" + std::to_string(i));
    Text* text = row ? row->GetComponent<Text>() : nullptr;
    // Past the last score the entry is null: with three scores, i = 3 draws "4." and a dash. The
    // pointer refers into top, which outlives the loop.
    const ScoreEntry* entry = i < static_cast<int>(top.size()) ? &top[static_cast<size_t>(i)] : nullptr;
    // The order of the tests keeps ReplayKept from being called on a null entry or on an online
    // one.
    if (text) text->text = RowText(i + 1, entry, !online && entry && ReplayKept(*entry));
  }
  if (bestText)
    bestText->text = BestLine(services.HasOnlineBoard(), board, gs.BestOf(GPGSIds::leaderboard_ranking, gs.userName()));
}

void UILeaderboard::CloseBtnOnClick() { gameObject().SetActive(false); }

}  // namespace dl
