// The leaderboard manager against a scripted game-services platform: sign-in
// at start, the ranking button, score reports and the metres of a run.
#include <gtest/gtest.h>

#include "engine/gameservices/GameServices.h"
#include "engine/scene/GameObject.h"
#include "game/services/GPGSManager.h"
#include "support/EngineFixture.h"

namespace dl::test {
namespace {

// Drives GPGSManager against a platform whose answers arrive late, as real ones do. Sign-in and
// score requests are noted at once, but their callbacks wait in a queue until Pump runs, so a test
// must advance frames before it can expect a sign-in to have taken effect. The fixture installs
// this platform before the manager is made, and the tests steer it through acceptSignIn and read
// its counters.
class ScriptedServices final : public GameServices {
 public:
  bool signedIn = false;
  bool acceptSignIn = true;
  int signIns = 0, screens = 0;
  std::vector<int64_t> reported;
  std::vector<Answer> due;

  void Activate() override {}
  bool authenticated() const override { return signedIn; }
  std::string userName() const override { return signedIn ? "Tester" : ""; }
  void Authenticate(Answer done) override {
    ++signIns;
    // The closure ignores the value Pump passes and reads acceptSignIn when it is answered, not
    // when sign-in was asked for. signedIn is set before done runs, so the callback already sees
    // the new state.
    due.push_back([this, done](bool) {
      signedIn = acceptSignIn;
      done(acceptSignIn);
    });
  }
  void ShowLeaderboardUI() override { ++screens; }
  void ReportScore(int64_t score, const std::string&, Answer done) override {
    reported.push_back(score);
    due.push_back(done);
  }
  void Pump() override {
    std::vector<Answer> now;
    // Swapping the queue out first means a callback can make a new request without changing the
    // vector being walked; that request is answered by the next Pump.
    now.swap(due);
    for (Answer& a : now) a(true);
  }
};

class Leaderboard : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    GameServices::Install(&services);
  }
  void TearDown() override { GameServices::Install(nullptr); }
  GPGSManager& Make() { return *world.CreateObject("GameServices")->AddComponent<GPGSManager>(); }
  ScriptedServices services;
};

// Kilometres become metres by dropping the fraction: 12.0019 km is 12001.9 m and must give 12001,
// where rounding would give 12002.
TEST(LeaderboardScore, ARunsDistanceIsCutToWholeMetresInSinglePrecision) {
  const std::pair<float, int64_t> cases[] = {
      {2.5f, 2500}, {0.000999f, 0}, {0.0f, 0}, {1.2345f, 1234}, {0.999999f, 999}, {12.0019f, 12001}};
  for (const auto& [km, metres] : cases) EXPECT_EQ(GPGSManager::ScoreOf(km), metres) << km;
}

TEST_F(Leaderboard, SignsInOneFrameAfterTheFirstUnlessAlreadySignedIn) {
  Make();
  Frames(1);
  EXPECT_EQ(services.signIns, 0) << "the routine waits a frame";
  Frames(2);
  EXPECT_EQ(services.signIns, 1);
  EXPECT_TRUE(services.signedIn);

  // Only the manager goes; the services object keeps signedIn true, which is what the second
  // manager must notice.
  world.Destroy(&GPGSManager::insinstance->gameObject());
  Frames(1);
  Make();  // a player already signed in is not asked again
  Frames(3);
  EXPECT_EQ(services.signIns, 1);
}

TEST_F(Leaderboard, TheRankingButtonSignsInFirstAndOpensTheScreenOnlyOnSuccess) {
  services.acceptSignIn = false;
  GPGSManager& m = Make();
  Frames(3);  // the start-up sign-in fails
  ASSERT_FALSE(services.signedIn);
  m.ShowGoogleRanking();
  Frames(1);
  EXPECT_EQ(services.signIns, 2);
  EXPECT_EQ(services.screens, 0) << "a refused sign-in opens nothing";
  services.acceptSignIn = true;
  m.ShowGoogleRanking();
  Frames(1);
  EXPECT_EQ(services.screens, 1);
  m.ShowGoogleRanking();  // signed in now: straight to the screen
  // Three sign-ins are the start-up one, the refused press and the accepted press. No frame runs
  // after the last press, so its screen must open within the call itself.
  EXPECT_EQ(services.signIns, 3);
  EXPECT_EQ(services.screens, 2);
}

TEST_F(Leaderboard, ARunWhileSignedOutIsNeverReportedAndEveryRunWhileSignedInIs) {
  services.acceptSignIn = false;
  GPGSManager& m = Make();
  Frames(3);
  m.RecordGoogleRanking(1200);
  services.acceptSignIn = true;
  m.GPGSLogIn();
  Frames(2);
  ASSERT_TRUE(services.signedIn);
  EXPECT_TRUE(services.reported.empty()) << "nothing queued while signed out";
  m.RecordGoogleRanking(900);  // not a best: reported all the same
  m.RecordGoogleRanking(1500);
  // No frame is needed here, since ReportScore notes the score during the call and only its answer
  // waits.
  EXPECT_EQ(services.reported, (std::vector<int64_t>{900, 1500}));
}

}  // namespace
}  // namespace dl::test
