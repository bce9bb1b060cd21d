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

// These tests drive the local score and sign-in services against a temporary data directory, with
// time advanced by hand instead of by a real clock. SetUp points the data directory and the
// settings at test values before it activates the services, and each test then makes a request,
// pumps frames through Wait and looks at the callbacks, the queries or the database file. Several
// tests open that file directly through SQLite to plant an older schema, damage or a lock. The
// data directory and settings are global, so TearDown puts the directory back and empties the
// settings for whichever test runs next.
class LocalServices : public ::testing::Test {
 protected:
  void SetUp() override {
    oldData_ = Paths::DataDir();
    Paths::SetDataDir(dir_.str());
    Settings::SetJson({{"services_delay", 0.5}, {"services_user", "O'Hara"}, {"services_signin", "accept"}});
    gs_.Activate();
  }
  void TearDown() override {
    // Reset comes before the directory is restored, so the services finish while the data
    // directory is still the temporary one.
    gs_.Reset();
    Paths::SetDataDir(oldData_);
    Settings::SetJson(nlohmann::json::object());
  }
  void Wait(double seconds) {  // frames of a tenth of a second
    // The small margin absorbs rounding: ten additions of 0.1 give slightly less than 1, so
    // without it Wait(1) would run an eleventh frame. Wait(0.2) runs two frames.
    for (double t = 0; t < seconds - 1e-9; t += 0.1) {
      Time::BeginFrame(0.1f);
      gs_.Pump();
    }
  }
  // Declared before gs_, so it is destroyed after it and the directory outlasts the services that
  // keep their file there.
  TempDir dir_;
  std::string oldData_;
  LocalGameServices gs_;
};

// With a delay of 0.5 s, the first wait ends at 0.2 s with no answer and the second at 0.6 s with
// both. The unknown mode "maybe" refuses without asking, even though the player would have
// consented.
TEST_F(LocalServices, SignInAnswersAfterTheDelayAsTheSettingSays) {
  struct Case {
    const char* mode;
    bool consent;  // the player's answer when asked
    bool expected;
  } cases[] = {{"accept", false, true}, {"refuse", false, false}, {"ask", true, true}, {"ask", false, false},
               {"maybe", true, false}};
  for (const auto& c : cases) {
    gs_.Reset();
    Settings::Set("services_signin", c.mode);
    gs_.Activate();
    int asked = 0;
    gs_.SetConsentPresenter([&](GameServices::Answer answer) {
      ++asked;
      answer(c.consent);
    });
    // Collecting the answers in a list, not a flag, also catches a caller that is answered twice
    // or not at all. Both callers share one sign-in, so the consent question is asked once.
    std::vector<bool> answers;
    gs_.Authenticate([&](bool ok) { answers.push_back(ok); });
    gs_.Authenticate([&](bool ok) { answers.push_back(ok); });  // a second caller while it runs
    Wait(0.2);
    EXPECT_TRUE(answers.empty()) << c.mode << ": not before the delay";
    Wait(0.4);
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
  // The repeated 900 must make a row of its own, giving four on this board. The 99999 below goes
  // to another board and would head the list if boards were mixed.
  for (int64_t s : {2500, 900, 3100, 900}) gs_.ReportScore(s, "board", [&](bool ok) { stored = ok; });
  gs_.ReportScore(99999, "another board", nullptr);
  Wait(1);
  EXPECT_TRUE(stored);
  const auto top = gs_.TopScores("board", 3);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].score, 3100);
  EXPECT_EQ(top[1].score, 2500);
  EXPECT_EQ(top[2].score, 900);
  EXPECT_EQ(top[0].user, "O'Hara") << "names are bound, not spliced into the SQL";
  EXPECT_EQ(gs_.TopScores("board", 10).size(), 4u) << "one row per report";
  EXPECT_EQ(gs_.BestOf("board", "O'Hara").score, 3100);
  // A user without scores yields an entry whose user is empty, which is how callers recognise that
  // nothing was found.
  EXPECT_TRUE(gs_.BestOf("board", "Nobody").user.empty());
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "scores.sqlite"));
}

TEST_F(LocalServices, AScoreTakesItsRacesReplayAndAnOlderDatabaseGainsTheColumn) {
  // A database from before replays: its rows stay and point to none.
  sqlite3* old = nullptr;
  // SetUp has already activated the services, yet this plain CREATE TABLE succeeds only if they
  // have not made the table so far. The old file must therefore be in place before the first score
  // is reported.
  ASSERT_EQ(sqlite3_open((dir_.path() / "scores.sqlite").c_str(), &old), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(old,
                         "CREATE TABLE scores (id INTEGER PRIMARY KEY, leaderboard TEXT NOT NULL, user TEXT NOT NULL,"
                         " score INTEGER NOT NULL, time TEXT NOT NULL DEFAULT (datetime('now')));"
                         "INSERT INTO scores (leaderboard, user, score) VALUES ('board', 'O''Hara', 1500);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(old);

  // The planted row has this very board and score, so the refusal shows that a replay is matched
  // against the last report, not against rows found in the table.
  EXPECT_FALSE(gs_.AttachReplay("board", 1500, "race-1.json")) << "nothing stored by this process yet";
  gs_.Authenticate(nullptr);
  Wait(1);
  gs_.ReportScore(2200, "board", nullptr);
  EXPECT_FALSE(gs_.AttachReplay("board", 2100, "race-2.json")) << "another score than the one just stored";
  EXPECT_FALSE(gs_.AttachReplay("other board", 2200, "race-2.json"));
  // No frames pass between the report and this call: a score can take its replay as soon as
  // ReportScore returns.
  EXPECT_TRUE(gs_.AttachReplay("board", 2200, "race-2.json"));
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

// A damaged database is kept aside and a fresh one started, the player
// told once; scores then go on being stored.
TEST_F(LocalServices, ADamagedScoreDatabaseIsKeptAsideAndAFreshOneTakesTheScores) {
  const auto db = dir_.path() / "scores.sqlite";
  const std::string garbage(8192, 'x');
  struct Case {
    const char* name;
    std::string bytes;  // the file's content; a whole database when empty
    bool cutPages;      // a database whose pages are overwritten in the middle
  } cases[] = {{"not a database", garbage, false}, {"pages overwritten", "", true}};
  for (const auto& c : cases) {
    gs_.Reset();
    // Emptying the directory keeps the first case's set-aside file out of the second case's count.
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) std::filesystem::remove(e.path());
    if (c.cutPages) {
      sqlite3* d = nullptr;
      ASSERT_EQ(sqlite3_open(db.c_str(), &d), SQLITE_OK);
      std::string sql = "CREATE TABLE scores (id INTEGER PRIMARY KEY, leaderboard TEXT NOT NULL, user TEXT NOT NULL,"
                        " score INTEGER NOT NULL, time TEXT NOT NULL DEFAULT (datetime('now')), replay TEXT);"
                        "CREATE INDEX scores_by_board ON scores (leaderboard, score DESC); BEGIN;";
      for (int i = 0; i < 400; ++i) sql += "INSERT INTO scores (leaderboard, user, score) VALUES ('board', 'u', " + std::to_string(i) + ");";
      sql += "COMMIT;";
      ASSERT_EQ(sqlite3_exec(d, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(d);
      // Opened for update because "wb" would truncate the file. The 8192 bytes cover offsets 4096
      // to 12287, leaving the first page with its header and schema intact, so the file still
      // looks like a database and the damage shows only further in.
      std::FILE* f = std::fopen(db.c_str(), "r+b");
      ASSERT_NE(f, nullptr);
      std::fseek(f, 4096, SEEK_SET);  // the second page on: the tables' pages
      std::fwrite(garbage.data(), 1, garbage.size(), f);
      std::fclose(f);
    } else {
      std::FILE* f = std::fopen(db.c_str(), "wb");
      std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
      std::fclose(f);
    }
    gs_.Activate();
    gs_.Authenticate(nullptr);
    Wait(1);
    bool stored = false;
    gs_.ReportScore(1234, "board", [&](bool ok) { stored = ok; });
    gs_.ReportScore(1500, "board", nullptr);
    Wait(1);
    EXPECT_TRUE(stored) << c.name;
    EXPECT_EQ(gs_.unsavedWrites(), 0) << c.name;
    const auto top = gs_.TopScores("board", 10);
    // Just the two new reports: none of the 400 planted rows is carried into the fresh database.
    ASSERT_EQ(top.size(), 2u) << c.name;
    EXPECT_EQ(top[0].score, 1500) << c.name;
    int aside = 0;
    // The -wal and -shm companions may share the prefix, so they are skipped to count one damaged
    // database once.
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      if (e.path().filename().string().rfind("scores.sqlite.damaged-", 0) == 0 &&
          e.path().string().find("-wal") == std::string::npos && e.path().string().find("-shm") == std::string::npos)
        ++aside;
    EXPECT_EQ(aside, 1) << c.name << ": the damaged file is kept, never deleted";
    EXPECT_NE(gs_.TakePlayerNotice().find("damaged"), std::string::npos) << c.name;
    EXPECT_EQ(gs_.TakePlayerNotice(), "") << c.name << ": said once";
  }
}

// Another process holding the database (a write lock) only delays scores:
// each is kept and written once the lock goes, in order, with its replay.
TEST_F(LocalServices, ALockedScoreDatabaseKeepsTheScoresAndWritesThemOnceFree) {
  gs_.Authenticate(nullptr);
  Wait(1);
  // Stored before the lock is taken, so the database and its table already exist when the second
  // connection opens them.
  gs_.ReportScore(100, "board", nullptr);
  ASSERT_EQ(gs_.TopScores("board", 10).size(), 1u);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir_.path() / "scores.sqlite").c_str(), &other), SQLITE_OK);
  // SQLite locks work between connections, so a second one in this process stands in for another
  // process.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  bool stored = false;
  gs_.ReportScore(700, "board", [&](bool ok) { stored = ok; });
  EXPECT_TRUE(gs_.AttachReplay("board", 700, "race-7.json"));
  gs_.ReportScore(300, "board", nullptr);
  Wait(3);
  EXPECT_TRUE(stored) << "kept counts as taken";
  // Two, not three: the replay attached to 700 travels with its waiting score instead of counting
  // as a separate write.
  EXPECT_EQ(gs_.unsavedWrites(), 2) << "nothing written while locked";
  EXPECT_NE(gs_.TakePlayerNotice().find("cannot be saved right now"), std::string::npos);
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  // The frames pumped here give the services time to write what they kept, leaving 700, 300 and
  // the earlier 100 on the board.
  Wait(3);
  EXPECT_EQ(gs_.unsavedWrites(), 0);
  const auto top = gs_.TopScores("board", 10);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].score, 700);
  EXPECT_EQ(top[0].replay, "race-7.json");
  EXPECT_EQ(gs_.TakePlayerNotice(), "") << "said once";
}

}  // namespace
}  // namespace dl::test
