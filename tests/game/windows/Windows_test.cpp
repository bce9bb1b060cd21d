// The lobby's read-outs and refill count-down, the result window's reward,
// read-outs and interstitial pacing, and the three popups, in the real scene.
//
// [SECTION] Lobby
// [SECTION] Result
// [SECTION] Popups
#include <algorithm>
#include <functional>

#include "engine/gameservices/LocalGameServices.h"
#include "game/progress/BestDistance.h"
#include "game/settings/PlayerSettings.h"
#include "game/sound/SoundManager.h"
#include "game/windows/UIADViewPopUp.h"
#include "game/windows/UILeaderboard.h"
#include "game/windows/UIReward.h"
#include "support/GameFixture.h"

namespace dl {
namespace {

using Screens = std::vector<std::string>;
using namespace std::chrono_literals;

// =============================================================================
// [SECTION] Lobby
// =============================================================================

TEST(LobbyWindow, CountDownTextIsMinutesAndSecondsOfTheWholeSecondsLeft) {
  // The fraction is dropped, not rounded: 125.7 becomes 125, which is 2 * 60 + 5, and 59.99 does
  // not turn into 01:00. Minutes run past 59 because there is no hours field: 3725 is 62 * 60 + 5.
  EXPECT_EQ(UIMainWin::CountDownText(125.7f), "02:05");
  EXPECT_EQ(UIMainWin::CountDownText(3725), "62:05");
  EXPECT_EQ(UIMainWin::CountDownText(59.99f), "00:59");
}

class Lobby : public ::testing::Test {
 protected:
  UIMainWin& lobby() { return *g.panel().mainUI; }
  // Spends down to `count` blue cubes, lets `elapsed` of the interval go by, and reopens the lobby.
  void Stand(int count, std::chrono::seconds elapsed) {
    // The cubes are spent before the clock moves, because it is the spending that starts the
    // interval. The visit to the shop makes the lobby open again and read the new state. With 4
    // and 290 s, one cube is missing and 10 s of its 300 s interval are left.
    float remain = 0;
    while (g.data().curBlueCube() > count) g.data().UseBlueCube(remain);
    WallClock::Advance(elapsed);
    ASSERT_TRUE(g.Click("ShopBtn"));
    ASSERT_TRUE(g.Click("ShopCloseBtn"));
  }
  test::GameWorld g;
};

TEST_F(Lobby, BalancesReadInTheCulturesFormatAndLargeOnesInThousands) {
  struct Case {
    int red;
    const char* text;
  };
  // 99,999 is the last balance written in full. From 100,000 on it is divided by a thousand and
  // cut off, so 2,345,678 reads 2,345k and not 2,346k.
  for (const Case c : {Case{99'999, "99,999"}, Case{100'000, "100k"}, Case{2'345'678, "2,345k"}}) {
    g.data().UseRedCube(g.data().curRedCube());
    g.data().PlusRedCube(c.red);
    // The balance was changed behind the window's back, so the lobby is told to draw it again.
    lobby().ResetGoods();
    EXPECT_EQ(lobby().redCubeText->text, c.text);
  }
  EXPECT_EQ(lobby().blueCubeText->text, "5");
  EXPECT_FALSE(lobby().timerObj->activeSelf());  // full: no count-down
}

TEST_F(Lobby, TheLastMissingCubeArrivesAndTheCountDownDisappears) {
  Stand(4, 290s);
  EXPECT_EQ(lobby().blueCubeText->text, "4");
  EXPECT_TRUE(lobby().timerObj->activeSelf());
  EXPECT_EQ(lobby().timerText->text, "00:10");
  Time::SetTimeScale(1.3f);  // the lobby's clock may run fast; the count-down counts real seconds
  // 9.9 real seconds are 12.87 at a scale of 1.3, so a count-down on the scaled clock would have
  // ended by now. The next 0.2 s take it past the true end at 10 s.
  g.Seconds(9.9f);
  EXPECT_EQ(lobby().blueCubeText->text, "4");
  g.Seconds(0.2f);
  EXPECT_EQ(lobby().blueCubeText->text, "5");
  EXPECT_FALSE(lobby().timerObj->activeSelf());
  EXPECT_EQ(g.Screens(), Screens{"lobby"});
}

// With two cubes missing, the first arrives after the remaining 10 s and one is still to come, so
// the marker stays and a new 300 s interval begins. A little under 300 is cut to whole seconds,
// hence 04:59.
TEST_F(Lobby, AnotherMissingCubeStartsAFullCountDown) {
  Stand(3, 290s);
  g.Seconds(10.1f);
  EXPECT_EQ(lobby().blueCubeText->text, "4");
  EXPECT_TRUE(lobby().timerObj->activeSelf());
  EXPECT_GT(lobby().blueCubeTimer, 299.5f);  // a whole interval, begun a few frames ago
  EXPECT_EQ(lobby().timerText->text, "04:59");
}

TEST_F(Lobby, PausingTheApplicationBringsTheCountUpToDate) {
  Stand(3, 0s);
  // 650 s cover two intervals of 300 s, which takes 3 cubes to the full 5. The 50 s left over
  // count for nothing, as no further cube is missing.
  WallClock::Advance(650s);  // two intervals and 50 s while away
  // No frame runs between the clock's jump and this call, so it must be the pause message itself
  // that updates the count and the read-outs.
  g.world().SendApplicationPause(true);
  EXPECT_EQ(lobby().blueCubeText->text, "5");
  EXPECT_FALSE(lobby().timerObj->activeSelf());
}

TEST_F(Lobby, ALobbyWithoutANoticeMarkerStillOpens) {
  // The marker is optional: leaving for the shop and coming back runs the lobby's opening code
  // with no marker to show or hide.
  lobby().alarmObj = nullptr;
  ASSERT_TRUE(g.Click("ShopBtn"));
  ASSERT_TRUE(g.Click("ShopCloseBtn"));
  EXPECT_EQ(g.Screens(), Screens{"lobby"});
}

// =============================================================================
// [SECTION] Result
// =============================================================================

TEST(ResultReward, EachProductIsTruncatedOnItsOwn) {
  EXPECT_EQ(UIResult::Reward(0.999f, 0.5f, 100, 250), 224);  // 99 + 125
  EXPECT_EQ(UIResult::Reward(0, 0, 100, 250), 0);
  // This case tells the two ways of rounding apart: adding first would give 2.965 and pay 2, while
  // cutting each product first pays 1 + 0. In the first case both ways give 224.
  EXPECT_EQ(UIResult::Reward(0.0199f, 0.0039f, 100, 250), 1);  // 1.99 -> 1, 0.975 -> 0
}

// Each test begins inside a running race, and EndWith then ends it with chosen distances, without
// having to drive them.
class Result : public ::testing::Test {
 protected:
  void SetUp() override { g.StartRace(); }
  // A run of these distances (thousands of world units) ends now.
  void EndWith(float dis, float drift, bool timeLeft) {
    // The pause comes before the distances are set, so that the car adds nothing to them before
    // the reward is worked out.
    g.car().OnGamePause(true);  // the distances stand still
    g.car().runningDistance = dis;
    g.car().runningDriftDistance = drift;
    // With the timer at 0 the result comes up directly; with time left the continue count-down
    // plays first.
    if (!timeLeft) g.hud().timer = 0;
    g.panel().ShowGameEnd(false);
    g.Frames(1);
  }
  test::GameWorld g;
};

TEST_F(Result, TheRewardIsPaidAtOnceAndTheReadOutsShowTheRun) {
  const int red = g.data().curRedCube();
  EndWith(0.999f, 0.5f, false);
  // The read-out rounds 0.999 to 1.00, but the reward is worked out from the distance itself: 99 +
  // 125 = 224.
  EXPECT_EQ(g.result().disText->text, "1.00km");
  EXPECT_EQ(g.result().driftText->text, "0.50km");
  EXPECT_EQ(g.data().curRedCube(), red + 224);
  EXPECT_TRUE(g.result().resultShown());
  EXPECT_EQ(Time::timeScale(), 1);
  g.Seconds(1.5f);  // the reward counts up to what was paid
  EXPECT_EQ(g.result().redCubeText->text, "224");
}

// A run that goes on after a watched advert ends twice, and the second ending pays only what the
// first has not.
TEST_F(Result, AContinuedRunPaysEachMetreOnce) {
  test::FakeAdNetwork& ads = g.Ads();
  ads.rewardedReady = true;
  const int red = g.data().curRedCube();
  EndWith(0.5f, 0.1f, true);  // 50 + 25
  ASSERT_EQ(g.data().curRedCube(), red + 75);
  g.Frames(2);
  ASSERT_TRUE(g.Click("TimerAddAdverBtn"));
  test::FakeAdNetwork::WatchToTheEnd();
  g.Frames(2);
  ASSERT_EQ(g.Screens(), Screens{"hud"});
  // The distances are those of the whole run, not of the part after the continuation. 224 less the
  // 75 already paid leaves 149, which is also what the window counts up to.
  EndWith(0.999f, 0.5f, false);  // the whole run is worth 224, of which 75 was paid
  EXPECT_EQ(g.data().curRedCube(), red + 224);
  EXPECT_EQ(g.result().lastReward(), 149);
  g.Seconds(1.5f);
  EXPECT_EQ(g.result().redCubeText->text, "149");

  // The next run starts from nothing paid.
  ASSERT_TRUE(g.Click("ReplayBtn"));
  g.race().Settle();
  // The same distances as the first ending pay the full 75 again, so the amount already paid was
  // cleared by the replay.
  EndWith(0.5f, 0.1f, false);
  EXPECT_EQ(g.result().lastReward(), 75);
}

TEST_F(Result, TheContinueCountDownPlaysOnlyWithTimeLeftAndTheBackKeyWaitsForTheResult) {
  EndWith(0.1f, 0, true);
  EXPECT_FALSE(g.result().resultShown());
  // During the count-down the back key must do nothing; leaving is possible once the result is
  // shown.
  g.Key(Key::Escape);
  EXPECT_EQ(g.Screens(), Screens{"result"});
  // The count-down lasts five seconds, and the extra 0.2 s carries it past its end.
  g.Seconds(5.2f);  // the count-down runs out by itself
  EXPECT_TRUE(g.result().resultShown());
  g.Key(Key::Escape);
  EXPECT_EQ(g.Screens(), Screens{"lobby"});
}

TEST(ResultPacing, FromTheTwelfthFinishedCountDownEachShowsAnInterstitial) {
  test::GameWorld g;
  test::FakeAdNetwork& ads = g.Ads();
  ads.interstitialReady = true;
  // Starting the stored count at 10 saves ten runs: the next finished count-down takes it to 11.
  PrefsStore::SetInt(UIResult::kCountKey, 10);
  g.StartRace();
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    g.Crash();
    ASSERT_TRUE(g.WaitForResult());
    g.Seconds(5.2f);
    ASSERT_TRUE(g.result().resultShown());
    // The count stops at 11, so it stays there in the later runs while each of them shows an
    // advert. The totals after the three runs are 0, 1 and 2.
    EXPECT_EQ(PrefsStore::GetInt(UIResult::kCountKey, 0), 11);
    EXPECT_EQ(ads.interstitialsShown, run);  // 10 -> 11 shows none; then one each
    ASSERT_TRUE(g.Click("ReplayBtn"));
    g.race().Settle();
    g.Frames(10);
  }
  // Closing the count-down early is not a finished one.
  g.Crash();
  ASSERT_TRUE(g.WaitForResult());
  g.Frames(2);
  ASSERT_TRUE(g.Click("ADCntCloseBtn"));
  // Waits out the full five seconds even though the count-down was closed, so one that was still
  // running underneath would show up as a third advert.
  g.Seconds(5.2f);
  EXPECT_EQ(ads.interstitialsShown, 2);
}

// An online board's standing of the race, as the service's client reports it.
class OnlineStanding final : public GameServices {
 public:
  // The test writes these two fields directly and the window reads them through the overrides
  // below. All other calls go on to the local services, so the rest of the game behaves as it does
  // without an online board.
  RaceStanding standing;
  bool reachable = true;
  GameServices& local = LocalGameServices::Instance();
  void Activate() override { local.Activate(); }
  bool authenticated() const override { return local.authenticated(); }
  std::string userName() const override { return local.userName(); }
  void Authenticate(Answer done) override { local.Authenticate(std::move(done)); }
  void ShowLeaderboardUI() override { local.ShowLeaderboardUI(); }
  void ReportScore(int64_t score, const std::string& board, Answer done) override {
    local.ReportScore(score, board, std::move(done));
  }
  void Pump() override { local.Pump(); }
  bool HasOnlineBoard() const override { return true; }
  bool BoardReachable() const override { return reachable; }
  RaceStanding LastRaceStanding() const override { return standing; }
};

TEST_F(Result, TheWindowFollowsTheRaceOnTheOnlineBoardFromVerifyingToItsRank) {
  ASSERT_NE(g.result().onlineText, nullptr);
  EndWith(1.5f, 0.2f, false);
  EXPECT_EQ(g.result().onlineText->text, "") << "the local board has no standing to show";

  OnlineStanding online;
  // The services are swapped while the result is already open, so the window has to ask for the
  // standing as it runs and not once on opening.
  GameServices::Install(&online);
  using State = RaceStanding::State;
  struct Step {
    RaceStanding standing;
    bool reachable;
    const char* text;
  };
  // The two queued steps have the same standing and differ only in whether the board can be
  // reached, which decides between the offline text and the sending one. The rank is written with
  // a thousands separator, and a rejection carries its reason along.
  const Step steps[] = {
      {{State::Queued, 0, 0, ""}, false, "offline: sent when the board is back"},
      {{State::Queued, 0, 0, ""}, true, "sending\xE2\x80\xA6"},
      {{State::Verifying, 0, 0, ""}, true, "verifying\xE2\x80\xA6"},
      {{State::Verified, 1234, 1500, ""}, true, "verified: rank #1,234"},
      {{State::Rejected, 0, 0, "replay distance differs"}, true, "not ranked: replay distance differs"},
  };
  for (const Step& s : steps) {
    online.standing = s.standing;
    online.reachable = s.reachable;
    g.Frames(1);
    EXPECT_EQ(g.result().onlineText->text, s.text);
  }
  // The installed pointer refers to a local variable, so it is taken out before that variable goes
  // out of scope. The checks in the loop do not leave the test early, so this line is reached.
  GameServices::Install(nullptr);
}

TEST(LeaderboardWindow, TheBestLineSaysWhichBoardItShowsAndOfflineFallsBackToTheLocalBest) {
  ScoreEntry local;
  local.user = "Player";
  local.score = 2682;
  OnlineBoard board;
  // The first argument says whether there is an online board at all. Without one the line is the
  // plain local best, with no word about being offline.
  EXPECT_EQ(UILeaderboard::BestLine(false, board, local), "YOUR BEST  2,682 m");
  EXPECT_EQ(UILeaderboard::BestLine(true, board, local), "OFFLINE: LOCAL BOARD  \xC2\xB7  YOUR BEST  2,682 m");
  // Being reachable is not enough: until a board has been fetched there is no rank to show, so the
  // local best stays.
  board.online = true;
  EXPECT_EQ(UILeaderboard::BestLine(true, board, local), "OFFLINE: LOCAL BOARD  \xC2\xB7  YOUR BEST  2,682 m")
      << "reachable, but no board fetched yet";
  board.fetched = true;
  // A fetched board with the rank still at 0 means that no race of the player stands on it, and
  // the local best is not put in its place.
  EXPECT_EQ(UILeaderboard::BestLine(true, board, local), "ONLINE  \xC2\xB7  NO VERIFIED RACE YET");
  board.rank = 12;
  board.best = 1981;
  EXPECT_EQ(UILeaderboard::BestLine(true, board, local), "YOUR RANK  #12  \xC2\xB7  1,981 m");
}

TEST_F(Result, TheAdvertButtonsCanBeSwitchedOffAndTheWindowSwitchesThemOnAgain) {
  EndWith(0.1f, 0, false);
  GameObject* bonus = g.panel().resultUI->adverPlusBtnObj;
  g.result().AdverPlusBtnEnable(false);
  EXPECT_FALSE(bonus->GetComponent<Button>()->interactable);
  EXPECT_FALSE(bonus->GetComponent<Image>()->enabled());
  // The click's answer is left unchecked on purpose; what counts is that no further window
  // appears.
  g.Click("BonusAdverBtn");  // switched off: no answer, not even the no-advert notice
  EXPECT_EQ(g.Screens(), Screens{"result"});
  ASSERT_TRUE(g.Click("HomeBtn"));
  // Switching the buttons on again is the window's own task when it opens for the next run, as
  // nothing in this test does it.
  g.StartRace();
  EndWith(0.1f, 0, false);
  EXPECT_TRUE(bonus->GetComponent<Button>()->interactable);
  EXPECT_TRUE(bonus->GetComponent<Image>()->enabled());
}

// The result's sounds and count: a tick for each number of the continue
// count-down, the jingle as the result comes up, and the reward counting up
// from 0 with ticks as it goes (at once under reduced motion).
TEST_F(Result, TheCountDownTicksTheJingleGreetsTheResultAndTheRewardCountsUp) {
  // The play counts are running totals that may already be above 0, so the checks use differences
  // from these values.
  const int ticks0 = test::ReadoutInt("sound.plays.tick"), jingles0 = test::ReadoutInt("sound.plays.jingle");
  EndWith(0.999f, 0.5f, true);
  // The five numbers come a second apart, the first at once, so after 4.5 s all five ticks have
  // played but the count-down has not ended. The next 0.7 s take it past five seconds.
  g.Seconds(4.5f);
  EXPECT_EQ(test::ReadoutInt("sound.plays.tick") - ticks0, 5) << "5, 4, 3, 2, 1";
  EXPECT_EQ(test::ReadoutInt("sound.plays.jingle"), jingles0);
  g.Seconds(0.7f);
  ASSERT_TRUE(g.result().resultShown());
  EXPECT_EQ(test::ReadoutInt("sound.plays.jingle") - jingles0, 1);
  const int ticksAtResult = test::ReadoutInt("sound.plays.tick");
  std::vector<int> shown;
  for (int i = 0; i < 120; ++i) {
    // The text is read before the frame runs, so the first entry is what the window shows right at
    // this point; being below 224, it proves that the count does not start at its end.
    shown.push_back(std::stoi(g.result().redCubeText->text));
    g.Frames(1);
  }
  EXPECT_LT(shown.front(), 224);
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << "it only counts up";
  EXPECT_EQ(shown.back(), 224);
  const int countTicks = test::ReadoutInt("sound.plays.tick") - ticksAtResult;
  EXPECT_GE(countTicks, 5);
  // The bound allows one tick per 0.07 s over 1.2 s, about 17, plus 2 for the edges. One tick per
  // frame would exceed it.
  EXPECT_LE(countTicks, 1.2f / 0.07f + 2) << "ticks are spaced, not one per frame";
  EXPECT_EQ(test::ReadoutInt("sound.plays.jingle") - jingles0, 1) << "one jingle per result";

  // Reduced motion: the reward stands at once, and the jingle still plays.
  ASSERT_TRUE(g.Click("ReplayBtn"));
  g.race().Settle();
  // Set before the run ends, because the window chooses between counting up and showing the amount
  // at once when the result comes up.
  PlayerSettings::SetReducedMotion(true);
  EndWith(0.999f, 0.5f, false);
  EXPECT_EQ(g.result().redCubeText->text, "224");
  EXPECT_EQ(test::ReadoutInt("sound.plays.jingle") - jingles0, 2);
  // The setting is reached through static calls and not through this test's world, so it is put
  // back here.
  PlayerSettings::SetReducedMotion(false);
}

// "NEW BEST" on the result, and the best in the lobby, from the plain key
// "BestDistance": a missing or unreadable best is no best and costs nothing else.
TEST_F(Result, ARunBeyondTheStoredBestShowsNewBestHereAndInTheLobby) {
  struct Case {
    const char* what;
    std::function<void()> stored;
    float km;
    bool newBest;
    int bestAfter;  // metres
    const char* lobby;
  };
  // The run is compared in whole metres and must be longer, not equal: 1.5 km against 1500 is no
  // new best, against 1499 it is. A text or a negative number counts as no best, so even 250 m
  // beats it.
  const Case cases[] = {
      {"no best yet", [] { PrefsStore::DeleteKey(BestDistance::kKey); }, 0.999f, true, 999, "NEW BEST 999m"},
      {"a longer best", [] { PrefsStore::SetInt(BestDistance::kKey, 2000); }, 1.5f, false, 2000, "BEST 2,000m"},
      {"an equal best", [] { PrefsStore::SetInt(BestDistance::kKey, 1500); }, 1.5f, false, 1500, "BEST 1,500m"},
      {"beaten", [] { PrefsStore::SetInt(BestDistance::kKey, 1499); }, 1.5f, true, 1500, "NEW BEST 1,500m"},
      {"a text", [] { PrefsStore::SetString(BestDistance::kKey, "far"); }, 0.25f, true, 250, "NEW BEST 250m"},
      {"negative", [] { PrefsStore::SetInt(BestDistance::kKey, -40); }, 0.25f, true, 250, "NEW BEST 250m"},
  };
  g.data().PlusBlueCube(10);  // a race for each case
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The best is written while the race is already running, so the ending has to compare with
    // what is stored then and not with a value remembered from the start.
    c.stored();
    const int red = g.data().curRedCube(), blue = g.data().curBlueCube();
    EndWith(c.km, 0, false);
    EXPECT_EQ(g.result().newBest(), c.newBest);
    EXPECT_EQ(g.result().newBestObj->activeInHierarchy(), c.newBest);
    EXPECT_EQ(PrefsStore::GetInt(BestDistance::kKey, -1), c.bestAfter);
    // With no drift the reward is the distance part alone, cut to a whole number: 99 for 0.999 km,
    // 150 for 1.5 and 25 for 0.25.
    EXPECT_EQ(g.data().curRedCube(), red + static_cast<int>(c.km * 100)) << "the rest of the progress stands";
    EXPECT_EQ(g.data().curBlueCube(), blue);
    ASSERT_TRUE(g.Click("HomeBtn"));
    EXPECT_TRUE(g.panel().mainUI->bestText->gameObject().activeInHierarchy());
    EXPECT_EQ(g.panel().mainUI->bestText->text, c.lobby);
    g.StartRace();
  }
  // The last race is left by the pause menu and not by a result, so no new best is written and the
  // lobby opens with the key missing.
  PrefsStore::DeleteKey(BestDistance::kKey);
  ASSERT_TRUE(g.Click("GamePauseBtn"));
  ASSERT_TRUE(g.Click("ExitBtn"));
  EXPECT_FALSE(g.panel().mainUI->bestText->gameObject().activeInHierarchy()) << "no best, no read-out";
}

// =============================================================================
// [SECTION] Popups
// =============================================================================

class Popups : public ::testing::Test {
 protected:
  test::GameWorld g;
};

TEST_F(Popups, TheRewardPopupShowsTheAmountInTheCubesColourAndClosesOnTheBackKey) {
  g.panel().ShowRewardWindow(1500, false);
  UIReward& reward = *g.panel().rewardUI;
  EXPECT_EQ(reward.rewardText->text, "1,500");
  EXPECT_EQ(reward.rewardText->color, UIReward::kBlueCubeColor);
  EXPECT_EQ(reward.rewardIconImg->sprite, "blue_cube");
  // The popup is still open, so this call has to replace its contents. The single back key below
  // then leads to the lobby, which shows that no second window was stacked.
  g.panel().ShowRewardWindow(300, true);
  EXPECT_EQ(reward.rewardText->color, UIReward::kRedCubeColor);
  EXPECT_EQ(reward.rewardIconImg->sprite, "red_cube");
  g.Frames(1);
  g.Key(Key::Escape);
  EXPECT_EQ(g.Screens(), Screens{"lobby"});
}

TEST_F(Popups, TheOfferWithoutAVideoClosesAndTheNoticeShowsForThreeSeconds) {
  const int red = g.data().curRedCube(), blue = g.data().curBlueCube();
  ASSERT_TRUE(g.Click("PPLBtn"));
  ASSERT_TRUE(g.Click("ADViewBtn"));
  EXPECT_EQ(g.Screens(), (Screens{"lobby", "noad"}));
  const double t0 = Time::time();
  // Two of the three seconds pass before the second call. If that call began the time again, the
  // notice would last until 5 s and still be there at 3.05.
  g.RunUntil([&] { return Time::time() >= t0 + 2.0; });
  g.panel().ShowNoAdPopUp();  // already shown: its three seconds go on
  g.RunUntil([&] { return Time::time() >= t0 + 3.05; });
  EXPECT_EQ(g.Screens(), Screens{"lobby"});
  g.panel().ShowNoAdPopUp();  // shown again: three new seconds
  const double t1 = Time::time();
  // 2.9 s is just short of the new three seconds, so the notice must still be up; time left over
  // from the first showing would have closed it earlier.
  g.RunUntil([&] { return Time::time() >= t1 + 2.9; });
  EXPECT_EQ(g.Screens(), (Screens{"lobby", "noad"}));
  EXPECT_EQ(g.data().curRedCube(), red);
  EXPECT_EQ(g.data().curBlueCube(), blue);
}

TEST_F(Popups, AWatchedOfferPaysOneBlueAndThreeHundredRedAndRefreshesTheLobby) {
  g.Ads().rewardedReady = true;
  float remain = 0;
  // Spends a blue cube first, so the lobby is below its full five and the paid cube brings it back
  // there.
  g.data().UseBlueCube(remain);
  const int red = g.data().curRedCube(), blue = g.data().curBlueCube();
  ASSERT_TRUE(g.Click("PPLBtn"));
  ASSERT_TRUE(g.Click("ADViewBtn"));
  // The offer closes as the video starts, and the lobby stands alone until the reward arrives.
  EXPECT_EQ(g.Screens(), Screens{"lobby"});
  test::FakeAdNetwork::WatchToTheEnd();
  g.Frames(2);
  EXPECT_EQ(g.data().curRedCube(), red + 300);
  EXPECT_EQ(g.data().curBlueCube(), blue + 1);
  EXPECT_EQ(g.panel().mainUI->redCubeText->text, Culture::FormatN0(red + 300));
  EXPECT_EQ(g.panel().mainUI->blueCubeText->text, std::to_string(blue + 1));
  EXPECT_EQ(g.Screens(), (Screens{"lobby", "reward"}));
  // Both kinds of cube are paid, but the popup shows just the red amount.
  EXPECT_EQ(g.panel().rewardUI->rewardText->text, "300");
}

}  // namespace
}  // namespace dl
