/*
 * Joins two back ends: sign-in, scores and the leaderboard screen are passed straight to the local
 * singleton, while replays and the online board go through client_. That pointer is null until
 * Activate() or the first SubmitRace() makes the client, so the other methods test it and answer
 * with an empty result. Races are known to the client by the replay's file name alone, whatever
 * folder the caller's path names.
 */
#include "engine/online/OnlineGameServices.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Settings.h"
#include "engine/gameservices/LocalGameServices.h"

namespace dl {

OnlineGameServices& OnlineGameServices::Instance() {
  static OnlineGameServices online;
  return online;
}

// Set up before this instance is complete, so TLS is torn down after it at exit.
OnlineGameServices::OnlineGameServices() { ScoreClient::GlobalInit(); }
OnlineGameServices::~OnlineGameServices() = default;

void OnlineGameServices::Reset() { client_.reset(); }

void OnlineGameServices::Activate() {
  LocalGameServices::Instance().Activate();
  // A running client is kept, so changed settings count only after Reset() and another Activate().
  if (client_) return;
  ScoreClient::Config c;
  c.url = Settings::GetString("services_url");
  c.ca = Settings::GetString("services_ca");
  c.name = Settings::GetString("services_user", "Player");
  c.dir = Paths::DataDir() + "/score-queue";
  // At least one second, so a setting of 0 gives tries one second apart instead of a loop without
  // pause.
  c.maxBackoff = std::max(1.0, Settings::GetDouble("services_retry_max", 300));
  c.minBackoff = std::min(c.minBackoff, c.maxBackoff);
  if (c.url.empty()) Log::Warn("game services: \"services_backend\" is online but \"services_url\" is empty: races stay queued");
  client_ = std::make_unique<ScoreClient>(c);
}

bool OnlineGameServices::authenticated() const { return LocalGameServices::Instance().authenticated(); }
std::string OnlineGameServices::userName() const { return LocalGameServices::Instance().userName(); }
void OnlineGameServices::Authenticate(Answer done) { LocalGameServices::Instance().Authenticate(std::move(done)); }
void OnlineGameServices::ShowLeaderboardUI() {
  // Only leaves a wish for the worker thread, so the screen opens without waiting for the answer.
  RefreshBoard();
  LocalGameServices::Instance().ShowLeaderboardUI();
}
void OnlineGameServices::ReportScore(int64_t score, const std::string& leaderboard, Answer done) {
  LocalGameServices::Instance().ReportScore(score, leaderboard, std::move(done));
}
void OnlineGameServices::Pump() { LocalGameServices::Instance().Pump(); }

void OnlineGameServices::SubmitRace(const std::string& replayFile) {
  if (!client_) Activate();
  std::ifstream in(replayFile, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // A file that does not open fails the first test; an empty one opens well and is caught by the
  // second.
  if (!in || text.str().empty()) {
    Log::Warn("game services: cannot read the race's replay %s to send it", replayFile.c_str());
    return;
  }
  // Kept for LastRaceStanding(), which looks the race up under this same name.
  lastRace_ = std::filesystem::path(replayFile).filename().string();
  client_->Enqueue(lastRace_, text.str());
}

RaceStanding OnlineGameServices::Standing(const std::string& replayFile) const {
  if (!client_ || replayFile.empty()) return {};
  return client_->Standing(std::filesystem::path(replayFile).filename().string());
}

void OnlineGameServices::RefreshBoard() {
  if (client_) client_->RequestBoard();
}

OnlineBoard OnlineGameServices::Board() const { return client_ ? client_->Board() : OnlineBoard{}; }

}  // namespace dl
