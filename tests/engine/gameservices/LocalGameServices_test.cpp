// The local game-services platform: delayed sign-in answers by the setting,
// the consent question, and scores in their own database.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Paths.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/gameservices/LocalGameServices.h"
#include "support/TempDir.h"

#include <sqlite3.h>

namespace dl::test {
namespace {

// Each test gets a fresh temporary data directory, a half-second answer delay and a user name with
// a quote in it. The data directory and the settings are shared by the whole process, so TearDown
// puts the directory back and empties the settings.
class LocalServices : public ::testing::Test {
 protected:
  void SetUp() override {
    oldData_ = Paths::DataDir();
    Paths::SetDataDir(dir_.str());
    Settings::SetJson({{"services_delay", 0.5}, {"services_user", "O'Hara"}, {"services_signin", "accept"}});
    // The directory and the settings are in place before Activate, so whatever it reads belongs to
    // the test.
    gs_.Activate();
  }
  void TearDown() override {
    gs_.Reset();
    Paths::SetDataDir(oldData_);
    Settings::SetJson(nlohmann::json::object());
  }
  // The small margin absorbs rounding. Ten additions of 0.1 give slightly less than 1, so without
  // it Wait(1) would run an eleventh frame. Pump follows BeginFrame so that it sees the advanced
  // clock.
  void Wait(double seconds) {  // frames of a tenth of a second
    for (double t = 0; t < seconds - 1e-9; t += 0.1) {
      Time::BeginFrame(0.1f);
      gs_.Pump();
    }
  }
  TempDir dir_;
  std::string oldData_;
  LocalGameServices gs_;
};

// An unknown mode such as "maybe" counts as a refusal and asks nobody, even though the player
// would have agreed.
TEST_F(LocalServices, SignInAnswersAfterTheDelayAsTheSettingSays) {
  struct Case {
    const char* mode;
    bool consent;  // the player's answer when asked
    bool expected;
  } cases[] = {{"accept", false, true}, {"refuse", false, false}, {"ask", true, true}, {"ask", false, false},
               {"maybe", true, false}};
  for (const auto& c : cases) {
    // Reset drops the previous case's sign-in, and the new mode is set before the service is
    // activated again.
    gs_.Reset();
    Settings::Set("services_signin", c.mode);
    gs_.Activate();
    int asked = 0;
    gs_.SetConsentPresenter([&](GameServices::Answer answer) {
      ++asked;
      answer(c.consent);
    });
    std::vector<bool> answers;
    gs_.Authenticate([&](bool ok) { answers.push_back(ok); });
    gs_.Authenticate([&](bool ok) { answers.push_back(ok); });  // a second caller while it runs
    // 0.2 s falls short of the 0.5 s delay; the next wait brings the total to 0.6 s and passes it.
    Wait(0.2);
    EXPECT_TRUE(answers.empty()) << c.mode << ": not before the delay";
    Wait(0.4);
    // Both callers get the same answer, and the count below shows that they shared one consent
    // question.
    EXPECT_EQ(answers, (std::vector<bool>{c.expected, c.expected})) << c.mode;
    EXPECT_EQ(gs_.authenticated(), c.expected) << c.mode;
    EXPECT_EQ(asked, std::string(c.mode) == "ask" ? 1 : 0) << c.mode;
  }
}

TEST_F(LocalServices, ScoresAreKeptPerReportAndListedBestFirst) {
  bool stored = false;
  gs_.ReportScore(100, "board", [&](bool ok) { stored = ok; });
  Wait(1);
  EXPECT_FALSE(stored) << "signed out: refused";
  gs_.Authenticate(nullptr);
  Wait(1);
  ASSERT_TRUE(gs_.authenticated());
  for (int64_t s : {2500, 900, 3100, 900}) gs_.ReportScore(s, "board", [&](bool ok) { stored = ok; });
  // The highest score of all goes to another board, so it would come first below if boards were
  // mixed.
  gs_.ReportScore(99999, "another board", nullptr);
  Wait(1);
  EXPECT_TRUE(stored);
  // Four rows exist, two of them 900. The limit of 3 keeps 3100, 2500 and one 900.
  const auto top = gs_.TopScores("board", 3);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].score, 3100);
  EXPECT_EQ(top[1].score, 2500);
  EXPECT_EQ(top[2].score, 900);
  EXPECT_EQ(top[0].user, "O'Hara") << "names are bound, not spliced into the SQL";
  EXPECT_EQ(gs_.TopScores("board", 10).size(), 4u) << "one row per report";
  EXPECT_EQ(gs_.BestOf("board", "O'Hara").score, 3100);
  // A user without a row gives an entry whose name is empty.
  EXPECT_TRUE(gs_.BestOf("board", "Nobody").user.empty());
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "scores.sqlite"));
}

TEST_F(LocalServices, AScoreTakesItsRacesReplayAndAnOlderDatabaseGainsTheColumn) {
  // A database from before replays: its rows stay and point to none.
  sqlite3* old = nullptr;
  ASSERT_EQ(sqlite3_open((dir_.path() / "scores.sqlite").c_str(), &old), SQLITE_OK);
  // The plain CREATE TABLE succeeds only if activation in SetUp has not made the table yet. The
  // doubled quote is SQL for O'Hara, the user of the settings.
  ASSERT_EQ(sqlite3_exec(old,
                         "CREATE TABLE scores (id INTEGER PRIMARY KEY, leaderboard TEXT NOT NULL, user TEXT NOT NULL,"
                         " score INTEGER NOT NULL, time TEXT NOT NULL DEFAULT (datetime('now')));"
                         "INSERT INTO scores (leaderboard, user, score) VALUES ('board', 'O''Hara', 1500);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(old);

  EXPECT_FALSE(gs_.AttachReplay("board", 1500, "race-1.json")) << "nothing stored by this process yet";
  gs_.Authenticate(nullptr);
  Wait(1);
  gs_.ReportScore(2200, "board", nullptr);
  // No Wait comes after the report, so a replay must attach before another Pump runs. Board and
  // score both have to match it.
  EXPECT_FALSE(gs_.AttachReplay("board", 2100, "race-2.json")) << "another score than the one just stored";
  EXPECT_FALSE(gs_.AttachReplay("other board", 2200, "race-2.json"));
  EXPECT_TRUE(gs_.AttachReplay("board", 2200, "race-2.json"));
  // A later report must not inherit the replay: its row is top[2], checked below to have none.
  gs_.ReportScore(900, "board", nullptr);
  Wait(1);

  const auto top = gs_.TopScores("board", 10);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].score, 2200);
  EXPECT_EQ(top[0].replay, "race-2.json");
  EXPECT_EQ(top[1].score, 1500);
  EXPECT_EQ(top[1].replay, "") << "the older row points to no replay";
  EXPECT_EQ(top[2].replay, "");
  EXPECT_EQ(gs_.BestOf("board", "O'Hara").replay, "race-2.json");
}

}  // namespace
}  // namespace dl::test
