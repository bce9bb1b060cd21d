// The game-services platform: signing the player in, the leaderboard screen,
// score reports. Answers come later, on the frame loop (Pump), as a real
// SDK's callbacks do. One process-wide instance: LocalGameServices (scores
// in a database in the data dir, no network) unless a test installs another.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dl {

struct ScoreEntry {
  std::string user;
  int64_t score = 0;  // metres
  std::string time;   // when it was reported, UTC, "YYYY-MM-DD HH:MM:SS"
  std::string replay; // the race's replay file in the data dir's replays/ ("" for none)
};

// Where a race sent to an online score service stands.
struct RaceStanding {
  enum class State { None, Queued, Verifying, Verified, Rejected } state = State::None;
  int64_t rank = 0;    // the player's place on the board once verified (1 = first)
  int64_t metres = 0;  // the verified distance
  std::string reason;  // why the service rejected it
};

// The online board as last fetched.
struct OnlineBoard {
  bool online = false;   // the service answered at the last try
  bool fetched = false;  // one has worked since start
  std::vector<ScoreEntry> top;  // best first
  int64_t rank = 0, best = 0;   // the player's (0: no verified race yet)
};

class GameServices {
 public:
  using Answer = std::function<void(bool success)>;
  virtual ~GameServices() = default;

  // Builds the client configuration with default settings, initialises the
  // platform with it and makes it the active social platform.
  virtual void Activate() = 0;
  virtual bool authenticated() const = 0;
  virtual std::string userName() const = 0;
  virtual void Authenticate(Answer done) = 0;
  virtual void ShowLeaderboardUI() = 0;
  virtual void ReportScore(int64_t score, const std::string& leaderboard, Answer done) = 0;
  // Delivers the answers that are due; called every frame by the game's manager.
  virtual void Pump() = 0;

  // An online score service: the race's replay (a file) sent to be verified
  // and ranked; its standing; the service's board. A backend without one
  // ignores the race and has no board.
  virtual void SubmitRace(const std::string& replayFile) {}
  virtual RaceStanding Standing(const std::string& replayFile) const { return {}; }
  virtual RaceStanding LastRaceStanding() const { return {}; }  // of the race submitted last
  virtual bool HasOnlineBoard() const { return false; }
  virtual bool BoardReachable() const { return false; }  // the service answered at the last try
  virtual void RefreshBoard() {}
  virtual OnlineBoard Board() const { return {}; }

  static GameServices& Get();
  static void Install(GameServices* services);  // not owned; nullptr: the local one
};

}  // namespace dl
