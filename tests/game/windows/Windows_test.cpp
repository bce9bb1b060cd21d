// The lobby's read-outs and refill count-down, the result window's reward,
// read-outs and interstitial pacing, and the three popups, in the real scene.
//
// [SECTION] Lobby
// [SECTION] Result
// [SECTION] Popups
#include "game/windows/UIADViewPopUp.h"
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
  EXPECT_EQ(UIMainWin::CountDownText(125.7f), "02:05");
  EXPECT_EQ(UIMainWin::CountDownText(3725), "62:05");
  EXPECT_EQ(UIMainWin::CountDownText(59.99f), "00:59");
}

class Lobby : public ::testing::Test {
 protected:
  UIMainWin& lobby() { return *g.panel().mainUI; }
  // Spends down to `count` blue cubes, lets `elapsed` of the interval go by, and reopens the lobby.
  void Stand(int count, std::chrono::seconds elapsed) {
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
  for (const Case c : {Case{99'999, "99,999"}, Case{100'000, "100k"}, Case{2'345'678, "2,345k"}}) {
    g.data().UseRedCube(g.data().curRedCube());
    g.data().PlusRedCube(c.red);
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
  g.Seconds(9.9f);
  EXPECT_EQ(lobby().blueCubeText->text, "4");
  g.Seconds(0.2f);
  EXPECT_EQ(lobby().blueCubeText->text, "5");
  EXPECT_FALSE(lobby().timerObj->activeSelf());
  EXPECT_EQ(g.Screens(), Screens{"lobby"});
}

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
  WallClock::Advance(650s);  // two intervals and 50 s while away
  g.world().SendApplicationPause(true);
  EXPECT_EQ(lobby().blueCubeText->text, "5");
  EXPECT_FALSE(lobby().timerObj->activeSelf());
}

TEST_F(Lobby, ALobbyWithoutANoticeMarkerStillOpens) {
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
  EXPECT_EQ(UIResult::Reward(0.0199f, 0.0039f, 100, 250), 1);  // 1.99 -> 1, 0.975 -> 0
}

class Result : public ::testing::Test {
 protected:
  void SetUp() override { g.StartRace(); }
  // A run of these distances (thousands of world units) ends now.
  void EndWith(float dis, float drift, bool timeLeft) {
    g.car().OnGamePause(true);  // the distances stand still
    g.car().runningDistance = dis;
    g.car().runningDriftDistance = drift;
    if (!timeLeft) g.hud().timer = 0;
    g.panel().ShowGameEnd(false);
    g.Frames(1);
  }
  test::GameWorld g;
};

TEST_F(Result, TheRewardIsPaidAtOnceAndTheReadOutsShowTheRun) {
  const int red = g.data().curRedCube();
  EndWith(0.999f, 0.5f, false);
  EXPECT_EQ(g.result().disText->text, "1.00km");
  EXPECT_EQ(g.result().driftText->text, "0.50km");
  EXPECT_EQ(g.result().redCubeText->text, "224");
  EXPECT_EQ(g.data().curRedCube(), red + 224);
  EXPECT_TRUE(g.result().resultShown());
  EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(Result, TheContinueCountDownPlaysOnlyWithTimeLeftAndTheBackKeyWaitsForTheResult) {
  EndWith(0.1f, 0, true);
  EXPECT_FALSE(g.result().resultShown());
  g.Key(Key::Escape);
  EXPECT_EQ(g.Screens(), Screens{"result"});
  g.Seconds(5.2f);  // the count-down runs out by itself
  EXPECT_TRUE(g.result().resultShown());
  g.Key(Key::Escape);
  EXPECT_EQ(g.Screens(), Screens{"lobby"});
}

TEST(ResultPacing, FromTheTwelfthFinishedCountDownEachShowsAnInterstitial) {
  test::GameWorld g;
  test::FakeAdNetwork& ads = g.Ads();
  ads.interstitialReady = true;
  PrefsStore::SetInt(UIResult::kCountKey, 10);
  g.StartRace();
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    g.Crash();
    ASSERT_TRUE(g.WaitForResult());
    g.Seconds(5.2f);
    ASSERT_TRUE(g.result().resultShown());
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
  g.Seconds(5.2f);
  EXPECT_EQ(ads.interstitialsShown, 2);
}

TEST_F(Result, TheAdvertButtonsCanBeSwitchedOffAndTheWindowSwitchesThemOnAgain) {
  EndWith(0.1f, 0, false);
  GameObject* bonus = g.panel().resultUI->adverPlusBtnObj;
  g.result().AdverPlusBtnEnable(false);
  EXPECT_FALSE(bonus->GetComponent<Button>()->interactable);
  EXPECT_FALSE(bonus->GetComponent<Image>()->enabled());
  g.Click("BonusAdverBtn");  // switched off: no answer, not even the no-advert notice
  EXPECT_EQ(g.Screens(), Screens{"result"});
  ASSERT_TRUE(g.Click("HomeBtn"));
  g.StartRace();
  EndWith(0.1f, 0, false);
  EXPECT_TRUE(bonus->GetComponent<Button>()->interactable);
  EXPECT_TRUE(bonus->GetComponent<Image>()->enabled());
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
  g.RunUntil([&] { return Time::time() >= t0 + 2.0; });
  g.panel().ShowNoAdPopUp();  // already shown: its three seconds go on
  g.RunUntil([&] { return Time::time() >= t0 + 3.05; });
  EXPECT_EQ(g.Screens(), Screens{"lobby"});
  g.panel().ShowNoAdPopUp();  // shown again: three new seconds
  const double t1 = Time::time();
  g.RunUntil([&] { return Time::time() >= t1 + 2.9; });
  EXPECT_EQ(g.Screens(), (Screens{"lobby", "noad"}));
  EXPECT_EQ(g.data().curRedCube(), red);
  EXPECT_EQ(g.data().curBlueCube(), blue);
}

TEST_F(Popups, AWatchedOfferPaysOneBlueAndThreeHundredRedAndRefreshesTheLobby) {
  g.Ads().rewardedReady = true;
  float remain = 0;
  g.data().UseBlueCube(remain);
  const int red = g.data().curRedCube(), blue = g.data().curBlueCube();
  ASSERT_TRUE(g.Click("PPLBtn"));
  ASSERT_TRUE(g.Click("ADViewBtn"));
  EXPECT_EQ(g.Screens(), Screens{"lobby"});
  test::FakeAdNetwork::WatchToTheEnd();
  g.Frames(2);
  EXPECT_EQ(g.data().curRedCube(), red + 300);
  EXPECT_EQ(g.data().curBlueCube(), blue + 1);
  EXPECT_EQ(g.panel().mainUI->redCubeText->text, Culture::FormatN0(red + 300));
  EXPECT_EQ(g.panel().mainUI->blueCubeText->text, std::to_string(blue + 1));
  EXPECT_EQ(g.Screens(), (Screens{"lobby", "reward"}));
  EXPECT_EQ(g.panel().rewardUI->rewardText->text, "300");
}

}  // namespace
}  // namespace dl
