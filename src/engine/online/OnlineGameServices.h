// Game services with the online score service beside the local ones
// (setting "services_backend": "online"): sign-in, the local scores and the
// local leaderboard screen stay LocalGameServices' (offline, the game shows
// the local board); every finished race's replay also goes to the service
// through a ScoreClient (setting "services_url", "services_ca" for a CA of
// its own, "services_retry_max" for the longest pause between tries, in
// seconds), queued in the data dir's "score-queue". Installed by the game's
// services manager at start.
#pragma once

#include <memory>

#include "engine/gameservices/GameServices.h"
#include "engine/online/ScoreClient.h"

namespace dl {

class OnlineGameServices final : public GameServices {
 public:
  OnlineGameServices();
  ~OnlineGameServices() override;

  void Activate() override;
  bool authenticated() const override;
  std::string userName() const override;
  void Authenticate(Answer done) override;
  void ShowLeaderboardUI() override;
  void ReportScore(int64_t score, const std::string& leaderboard, Answer done) override;
  void Pump() override;

  void SubmitRace(const std::string& replayFile) override;
  RaceStanding Standing(const std::string& replayFile) const override;
  RaceStanding LastRaceStanding() const override { return Standing(lastRace_); }
  bool HasOnlineBoard() const override { return true; }
  bool BoardReachable() const override { return client_ && client_->reachable(); }
  void RefreshBoard() override;
  OnlineBoard Board() const override;

  // Stops the client (its thread) and starts afresh at the next Activate (tests, a new data dir).
  void Reset();
  ScoreClient* client() { return client_.get(); }
  static OnlineGameServices& Instance();

 private:
  std::unique_ptr<ScoreClient> client_;
  std::string lastRace_;
};

}  // namespace dl
