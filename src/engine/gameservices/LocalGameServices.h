// Game services with no network. Sign-in answers after a short delay,
// accepted or refused by the setting "services_signin" ("accept", "refuse",
// or "ask": the consent presenter asks the player); the user is the setting
// "services_user". Scores go to their own SQLite database in the data dir
// ("scores.sqlite", WAL, one row per reported score with the user and the
// time); the leaderboard screen is shown by the presenter the game installs.
// As the preference store does, a score the database refuses for now
// (locked by another process, a full disk) is kept and written again from
// Pump with a growing pause, and a damaged database is kept aside under a
// timestamped name and a fresh one started, the player told once.
#pragma once

#include <deque>
#include <vector>
#include <memory>

#include "engine/gameservices/GameServices.h"

struct sqlite3;

namespace dl {

class LocalGameServices final : public GameServices {
 public:
  static constexpr double kDefaultDelay = 0.4;  // seconds before an answer

  LocalGameServices();
  ~LocalGameServices() override;

  void Activate() override;
  bool authenticated() const override { return authenticated_; }
  std::string userName() const override { return authenticated_ ? user_ : std::string(); }
  void Authenticate(Answer done) override;
  void ShowLeaderboardUI() override;
  void ReportScore(int64_t score, const std::string& leaderboard, Answer done) override;
  void Pump() override;

  // The best `count` scores of a leaderboard, highest first, and the best of
  // the signed-in user (score 0 and no user when there is none).
  std::vector<ScoreEntry> TopScores(const std::string& leaderboard, int count);
  ScoreEntry BestOf(const std::string& leaderboard, const std::string& user);
  // Points the score this process stored last to the replay of its race
  // (a file name in the data dir's replays/), when that score is `score` on
  // `leaderboard`. False when no such score was stored (signed out, refused).
  bool AttachReplay(const std::string& leaderboard, int64_t score, const std::string& replay);

  // Who shows the platform's screens: the leaderboard, and the sign-in
  // question (it calls the answer with the player's choice).
  using ConsentPresenter = std::function<void(Answer answer)>;
  void SetLeaderboardPresenter(std::function<void()> show) { showBoard_ = std::move(show); }
  void SetConsentPresenter(ConsentPresenter ask) { askConsent_ = std::move(ask); }

  // The next message for the player about the scores ("" for none): each
  // kind of trouble once a session.
  std::string TakePlayerNotice();
  // Scores (and replay links) waiting for the database to take them.
  int unsavedWrites() const { return static_cast<int>(unsaved_.size()); }

  // Forgets the sign-in and closes the database (tests, a new data dir).
  void Reset();
  static LocalGameServices& Instance();

 private:
  struct Pending {
    double due = 0;  // unscaled seconds (the frame clock)
    std::function<void()> run;
  };
  void Later(std::function<void()> run);
  bool OpenDatabase();
  bool OpenFile(const std::string& path, std::string& error, int& code);
  void SetAside(const std::string& path, const std::string& why);
  // A score to insert (id 0) or a stored row to point at its replay.
  struct Write {
    int64_t id = 0;
    std::string leaderboard, user;
    int64_t score = 0;
    std::string replay;
    bool last = false;  // the score this process reported last
  };
  bool Apply(Write& w);
  void WriteUnsaved();
  struct Stored {
    int64_t id = 0;  // 0: none yet
    int64_t score = 0;
    std::string leaderboard;
    bool written = false;  // false: still among the unsaved writes
  };
  Stored lastStored_;
  std::deque<Write> unsaved_;
  double retryAt_ = 0;   // unscaled seconds
  int backoffMs_ = 0;
  bool toldDamaged_ = false, toldLocked_ = false;
  std::vector<std::string> notices_;
  double delay_ = kDefaultDelay;
  bool activated_ = false;
  bool authenticated_ = false;
  bool signingIn_ = false;
  std::vector<Answer> waiting_;  // callers of a sign-in under way
  std::string user_;
  std::deque<Pending> pending_;
  sqlite3* db_ = nullptr;
  std::string dbPath_;
  std::function<void()> showBoard_;
  ConsentPresenter askConsent_;
};

}  // namespace dl
