// The screen flow through the game panel, played as a player plays it: clicks
// on the named buttons, the back key, runs that end by time, fall or crash.
#include "engine/ads/AdSim.h"
#include "game/windows/UIReward.h"
#include "support/GameFixture.h"

namespace dl {
namespace {

using Screens = std::vector<std::string>;

// Plays the game through a GameWorld: clicks, keys and touches go in, frames run, and the open
// windows, the road, the car and the cube counts are read back. The test framework builds a new
// fixture for each test, so every test begins in the lobby with nothing carried over. Screens
// lists the windows from the bottom up, so a pause over the race reads hud, pause. After a run
// ends, the tests first wait for the result window and then give it two frames before they judge
// which of its views is showing.
class GameFlow : public ::testing::Test {
 protected:
  test::GameWorld g;
};

TEST_F(GameFlow, FirstPlayIsTheFreeTutorialEvenWithoutBlueCubes) {
  EXPECT_EQ(g.Screens(), Screens{"lobby"});
  // Emptied before the click, so a tutorial that cost a cube could not open. The count of 0
  // afterwards shows that nothing was taken below zero either.
  g.SpendAllBlueCubes();
  ASSERT_TRUE(g.Click("PlayBtn"));
  EXPECT_EQ(g.Screens(), Screens{"hud"});
  EXPECT_EQ(g.ground().groundState(), GroundState::TUTORIAL);
  EXPECT_TRUE(g.hud().tuto1Obj->activeSelf());
  EXPECT_EQ(g.data().curBlueCube(), 0);
  EXPECT_TRUE(g.panel().touchRaycast());
  // The readout gives strings in their quotes, so the quotes are part of the expected text.
  EXPECT_EQ(Readouts::ValueOf("sound.bgm"), "\"RacingBGM\"");
}

TEST_F(GameFlow, ClearedTutorialWithoutBlueCubesOpensTheShopOverTheLobbyRoad) {
  // Needed first: with the tutorial still open, the play button would start the free run and never
  // ask for a cube.
  g.ClearTutorial();
  g.SpendAllBlueCubes();
  ASSERT_TRUE(g.Click("PlayBtn"));
  EXPECT_EQ(g.Screens(), Screens{"shop"});
  EXPECT_EQ(g.ground().groundState(), GroundState::LOBBY);
  EXPECT_FALSE(g.panel().touchRaycast());
  g.Key(Key::Escape);  // the back key closes the shop like its button
  EXPECT_EQ(g.Screens(), Screens{"lobby"});
  ASSERT_TRUE(g.Click("ShopBtn"));
  ASSERT_TRUE(g.Click("ShopCloseBtn"));
  EXPECT_EQ(g.Screens(), Screens{"lobby"});
}

TEST_F(GameFlow, TheTutorialPagesEndInTheLobbyAndTheNextPlayIsAPaidRace) {
  ASSERT_TRUE(g.Click("PlayBtn"));
  for (const char* page : {"Tuto1Btn", "Tuto2Btn", "Tuto3Btn"}) ASSERT_TRUE(g.Click(page)) << page;
  EXPECT_TRUE(g.hud().tuto4Obj->activeSelf());
  // Reaching page four is not enough. The flag is stored only when that page is closed, so a
  // player who leaves here gets the tutorial again.
  EXPECT_EQ(PrefsStore::GetInt("TutorialClear", 0), 0);
  ASSERT_TRUE(g.Click("Tuto4Btn"));
  EXPECT_EQ(g.Screens(), Screens{"lobby"});
  EXPECT_EQ(PrefsStore::GetInt("TutorialClear", 0), 1);
  EXPECT_EQ(g.ground().groundState(), GroundState::LOBBY);
  EXPECT_EQ(Readouts::ValueOf("sound.bgm"), "\"LobbyBGM\"");

  // Read after the tutorial, so the difference below is the price of this one race.
  const int blue = g.data().curBlueCube();
  ASSERT_TRUE(g.Click("PlayBtn"));
  // A play from the lobby goes through CHANGE, while a replay, already on the race road, is INGAME
  // at once.
  EXPECT_EQ(g.ground().groundState(), GroundState::CHANGE);
  EXPECT_EQ(g.data().curBlueCube(), blue - 1);
  EXPECT_FALSE(g.hud().tuto1Obj->activeSelf());
}

TEST_F(GameFlow, AFallInTheTutorialRestartsItOnPageOne) {
  ASSERT_TRUE(g.Click("PlayBtn"));
  g.race().Settle();
  ASSERT_TRUE(g.Click("Tuto1Btn"));
  g.Crash();
  ASSERT_TRUE(g.RunUntil([&] { return test::ReadoutInt("tutorial.restarts") > 0; }, 60));
  EXPECT_EQ(g.Screens(), Screens{"hud"});
  EXPECT_TRUE(g.hud().tuto1Obj->activeSelf());
  EXPECT_FALSE(g.hud().tuto2Obj->activeSelf());
  EXPECT_FLOAT_EQ(g.hud().timer, g.hud().maxTimer);
}

// A finger still down when the run ends: its turn marker goes with the race,
// not over the result's "CONTINUE?"; its release then steers nothing.
TEST_F(GameFlow, ATurnMarkerHeldAtACrashLeavesWithTheRace) {
  g.StartRace();
  // 200 left of the panel's dividing position, so the touch counts as the left side.
  const Vec2 at(g.panel().lrBasePos - 200, 900);
  g.Pointer(InputEventType::PointerDown, at);
  g.Frames(2);
  // The marker has to be up before the crash, or its absence afterwards would prove nothing.
  ASSERT_TRUE(g.panel().touchLeftUI->activeSelf());
  g.Crash();
  ASSERT_TRUE(g.WaitForResult());
  // Asks for the hierarchy, not the marker's own flag: it also counts as gone when a parent is
  // switched off.
  EXPECT_FALSE(g.panel().touchLeftUI->activeInHierarchy());
  EXPECT_FALSE(g.panel().touchRightUI->activeInHierarchy());
  g.Pointer(InputEventType::PointerUp, at);
  g.Frames(1);
  EXPECT_EQ(g.car().gameState, MyGameState::Drop);
}

TEST_F(GameFlow, PauseHoldsTheRunAndContinueOrTheBackKeyResumesIt) {
  g.StartRace();
  ASSERT_TRUE(g.Click("GamePauseBtn"));
  EXPECT_EQ(g.Screens(), (Screens{"hud", "pause"}));
  // The pause hides the race display by scaling it to zero and leaves it open, which is why hud
  // stays in the list.
  EXPECT_EQ(g.hud().transform().localScale().x, 0);
  EXPECT_TRUE(g.car().isPause);
  const float t = g.hud().timer;
  g.Seconds(2);
  EXPECT_FLOAT_EQ(g.hud().timer, t);

  g.Key(Key::Escape);
  EXPECT_EQ(g.Screens(), Screens{"hud"});
  EXPECT_EQ(g.hud().transform().localScale().x, 1);
  EXPECT_FALSE(g.car().isPause);
  g.Seconds(1);
  // One second has run; 0.9 leaves room for frame steps. From 30 the timer must be below 29.1.
  EXPECT_LT(g.hud().timer, t - 0.9f);

  g.Key(Key::Escape);  // the back key pauses too
  EXPECT_EQ(g.Screens(), (Screens{"hud", "pause"}));
  ASSERT_TRUE(g.Click("ContinueBtn"));
  EXPECT_EQ(g.Screens(), Screens{"hud"});
}

TEST_F(GameFlow, ExitFromThePauseGoesBackToTheLobbyRoad) {
  g.StartRace();
  ASSERT_TRUE(g.Click("GamePauseBtn"));
  ASSERT_TRUE(g.Click("ExitBtn"));
  EXPECT_EQ(g.Screens(), Screens{"lobby"});
  EXPECT_FALSE(g.car().isPause);
  EXPECT_FALSE(g.panel().touchRaycast());
  EXPECT_EQ(Readouts::ValueOf("sound.bgm"), "\"LobbyBGM\"");
  // The frames give a road change left over from the race time to show itself; the lobby road must
  // still stand after them.
  g.Frames(30);
  EXPECT_EQ(g.ground().groundState(), GroundState::LOBBY);
}

TEST_F(GameFlow, ARunOutOfTimeShowsTheResultViewAndReplaySpendsABlueCube) {
  g.StartRace();
  g.RunOutOfTime();
  ASSERT_TRUE(g.WaitForResult());
  EXPECT_EQ(g.Screens(), Screens{"result"});
  g.Frames(2);
  EXPECT_TRUE(g.result().resultShown());  // no time left: no continue offer

  const int blue = g.data().curBlueCube();
  ASSERT_TRUE(g.Click("ReplayBtn"));
  EXPECT_EQ(g.Screens(), Screens{"hud"});
  EXPECT_EQ(g.data().curBlueCube(), blue - 1);
  EXPECT_FLOAT_EQ(g.hud().timer, g.hud().maxTimer);
  EXPECT_TRUE(g.hud().canContinue);
  // A replay is a new run, so distance and coins go back to zero, unlike a continue, which keeps
  // the distance.
  EXPECT_EQ(g.car().runningDistance, 0);
  EXPECT_EQ(g.car().runningAcquireCoin, 0);
  EXPECT_EQ(g.ground().groundState(), GroundState::INGAME);
  EXPECT_TRUE(g.panel().touchRaycast());
}

TEST_F(GameFlow, ReplayWithoutBlueCubesOpensTheShopOverTheLobbyRoad) {
  g.StartRace();
  // Spent only after the start, so the run itself does not depend on there being any cubes.
  g.SpendAllBlueCubes();
  g.RunOutOfTime();
  ASSERT_TRUE(g.WaitForResult());
  g.Frames(2);
  ASSERT_TRUE(g.Click("ReplayBtn"));
  EXPECT_EQ(g.Screens(), Screens{"shop"});
  EXPECT_EQ(g.data().curBlueCube(), 0);
  EXPECT_EQ(Readouts::ValueOf("sound.bgm"), "\"LobbyBGM\"");
  EXPECT_FALSE(g.panel().touchRaycast());
  g.Frames(30);
  EXPECT_EQ(g.ground().groundState(), GroundState::LOBBY);
  ASSERT_TRUE(g.Click("ShopCloseBtn"));
  EXPECT_EQ(g.Screens(), Screens{"lobby"});
}

TEST_F(GameFlow, HomeFromTheResultAndTheBackKeyOnlyOnceTheResultIsOnScreen) {
  g.StartRace();
  g.Fall();
  ASSERT_TRUE(g.WaitForResult());
  g.Frames(2);
  ASSERT_FALSE(g.result().resultShown());  // time was left: the continue count-down plays
  g.Key(Key::Escape);
  EXPECT_EQ(g.Screens(), Screens{"result"});
  // Turning the offer down brings the result view, and from then on the back key works.
  ASSERT_TRUE(g.Click("ADCntCloseBtn"));
  g.Frames(1);
  EXPECT_TRUE(g.result().resultShown());
  g.Key(Key::Escape);
  EXPECT_EQ(g.Screens(), Screens{"lobby"});
  EXPECT_FALSE(g.panel().touchRaycast());
}

TEST_F(GameFlow, AContinueResumesWithTheTimeLeftAndOnlyOnce) {
  test::FakeAdNetwork& ads = g.Ads();
  // Without a ready video the same click would open the notice and show no advert.
  ads.rewardedReady = true;
  g.StartRace();
  g.Seconds(3);
  g.Crash();
  ASSERT_TRUE(g.WaitForResult());
  // Taken at the result window, as the value the timer must hold through the advert and resume
  // from.
  const float left = g.hud().timer;
  ASSERT_GT(left, 0);
  ASSERT_TRUE(g.hud().canContinue);
  const float distance = g.car().runningDistance;
  g.Frames(2);
  ASSERT_TRUE(g.Click("TimerAddAdverBtn"));
  EXPECT_EQ(ads.rewardedShown, 1);
  g.Frames(1);
  EXPECT_EQ(Time::timeScale(), 0);  // the advert stops the game clock
  EXPECT_FLOAT_EQ(g.hud().timer, left);
  EXPECT_EQ(g.Screens(), Screens{"result"});  // nothing until the network pays out
  test::FakeAdNetwork::WatchToTheEnd();
  g.Frames(2);
  EXPECT_EQ(g.Screens(), Screens{"hud"});
  EXPECT_GT(Time::timeScale(), 0);  // the clock that the advert stopped runs again
  // Not an exact match, because the race may already have counted down for a frame or two.
  EXPECT_NEAR(g.hud().timer, left, 0.05f);
  EXPECT_FALSE(g.hud().canContinue);
  EXPECT_GE(g.car().runningDistance, distance);  // the run's distance is kept
  EXPECT_TRUE(g.panel().touchRaycast());

  g.race().Settle();
  g.Frames(10);
  // Time is left at this crash as at the first one, so the used-up continue is what keeps the
  // offer away.
  g.Crash();
  ASSERT_TRUE(g.WaitForResult());
  g.Frames(2);
  EXPECT_TRUE(g.result().resultShown());  // no second continue offer
}

TEST_F(GameFlow, RewardedButtonsWithoutAVideoShowTheNoticeAndGrantNothing) {
  g.StartRace();
  g.Fall();
  ASSERT_TRUE(g.WaitForResult());
  g.Frames(2);
  const int red = g.data().curRedCube(), blue = g.data().curBlueCube();
  ASSERT_TRUE(g.Click("TimerAddAdverBtn"));
  EXPECT_EQ(g.Screens(), (Screens{"result", "noad"}));
  // Closes the continue offer under the notice, so that the bonus button can be reached.
  ASSERT_TRUE(g.Click("ADCntCloseBtn"));
  g.Frames(1);
  ASSERT_TRUE(g.Click("BonusAdverBtn"));
  EXPECT_EQ(g.data().curRedCube(), red);
  EXPECT_EQ(g.data().curBlueCube(), blue);
  // Nobody closes the notice; it has to leave by itself within this time.
  g.Seconds(3.1f);
  EXPECT_EQ(g.Screens(), Screens{"result"});
}

TEST_F(GameFlow, TheBonusPaysOneBlueAndThreeHundredRedCubesOnce) {
  test::FakeAdNetwork& ads = g.Ads();
  ads.rewardedReady = true;
  g.StartRace();
  // With no time left the result view comes up directly, so no continue offer stands before the
  // bonus button.
  g.RunOutOfTime();
  ASSERT_TRUE(g.WaitForResult());
  g.Frames(2);
  const int red = g.data().curRedCube(), blue = g.data().curBlueCube();
  ASSERT_TRUE(g.Click("BonusAdverBtn"));
  test::FakeAdNetwork::WatchToTheEnd();
  g.Frames(2);
  EXPECT_EQ(g.data().curRedCube(), red + 300);
  EXPECT_EQ(g.data().curBlueCube(), blue + 1);
  EXPECT_EQ(g.Screens(), (Screens{"result", "reward"}));
  auto* reward = g.panel().rewardUI;
  EXPECT_EQ(reward->rewardText->text, "300");
  test::FakeAdNetwork::WatchToTheEnd();  // a second report finds no pending reward
  g.Frames(2);
  EXPECT_EQ(g.data().curRedCube(), red + 300);
  ASSERT_TRUE(g.Click("CloseBtn"));
  EXPECT_EQ(g.Screens(), Screens{"result"});
}

// A reward the network reports after the player has moved on (home from the
// result, a new race) pays nothing where it would land: no continue in the
// lobby, no bonus in the middle of the next race.
TEST(GameFlowLateReward, ARewardForAWindowNoLongerShownPaysNothing) {
  struct Case {
    const char* asked;  // the rewarded button
    const char* then;   // where the player went while the video ran
    std::vector<std::string> screens;
  };
  const std::vector<Case> cases = {
      {"TimerAddAdverBtn", "HomeBtn", {"lobby"}},
      {"BonusAdverBtn", "HomeBtn", {"lobby"}},
      {"BonusAdverBtn", "ReplayBtn", {"hud"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.asked) + " then " + c.then);
    test::GameWorld w;
    test::FakeAdNetwork& ads = w.Ads();
    ads.rewardedReady = true;
    w.StartRace();
    w.Seconds(1);
    const bool continuing = std::string(c.asked) == "TimerAddAdverBtn";
    if (continuing) w.Crash();  // a run that can go on
    else w.RunOutOfTime();
    ASSERT_TRUE(w.WaitForResult());
    w.Frames(2);
    ASSERT_TRUE(w.Click(c.asked));
    ASSERT_EQ(ads.rewardedShown, 1);
    // Home and Replay wait for the result view.
    if (!w.result().resultShown()) {
      ASSERT_TRUE(w.Click("ADCntCloseBtn"));
    }
    ASSERT_TRUE(w.RunUntil([&] { return w.result().resultShown(); }));
    ASSERT_TRUE(w.Click(c.then));
    w.Frames(2);
    const int red = w.data().curRedCube(), blue = w.data().curBlueCube();
    const int continues = w.panel().continueCalls;
    test::FakeAdNetwork::WatchToTheEnd();
    w.Frames(3);
    EXPECT_EQ(w.Screens(), c.screens);
    EXPECT_EQ(w.panel().continueCalls, continues);
    EXPECT_EQ(w.data().curRedCube(), red);
    EXPECT_EQ(w.data().curBlueCube(), blue);
  }
}

// Paused while the continue's video plays (the app sent to the background),
// the continue paid meanwhile waits: the run goes on only once the game is
// back on screen, not unseen behind it.
TEST_F(GameFlow, AContinuePaidWhilePausedStartsOnlyOnResume) {
  test::FakeAdNetwork& ads = g.Ads();
  ads.rewardedReady = true;
  g.StartRace();
  g.Seconds(2);
  g.Crash();
  ASSERT_TRUE(g.WaitForResult());
  g.Frames(2);
  ASSERT_TRUE(g.Click("TimerAddAdverBtn"));
  InputEvent pause{InputEventType::Pause};
  pause.flag = true;
  Input::Enqueue(pause);
  g.Frames(1);
  test::FakeAdNetwork::WatchToTheEnd();
  g.Seconds(30);
  EXPECT_EQ(g.Screens(), Screens{"result"});
  EXPECT_EQ(g.panel().continueCalls, 0);
  const float distance = g.car().runningDistance;
  pause.flag = false;
  Input::Enqueue(pause);
  g.Frames(2);
  EXPECT_EQ(g.Screens(), Screens{"hud"});
  EXPECT_EQ(g.panel().continueCalls, 1);
  EXPECT_NEAR(g.car().runningDistance, distance, 1e-3f) << "the run did not go on in the background";
}

// The back key while a full-screen advert is up belongs to the advert: it
// skips or closes it as the advert's own buttons do (nothing before they
// show), and the result window beneath stays.
TEST_F(GameFlow, TheBackKeyDuringAFullScreenAdvertActsOnTheAdvertOnly) {
  struct Case {
    ads::AdKind kind;
    float after;  // seconds on screen before the back key
    bool stillUp;
    ads::AdOutcome outcome;  // when it went
  };
  const std::vector<Case> cases = {
      {ads::AdKind::Interstitial, 1, true, {}},  // no close button yet
      {ads::AdKind::Interstitial, 4, false, ads::AdOutcome::Closed},
      {ads::AdKind::Rewarded, 1, true, {}},
      {ads::AdKind::Rewarded, 4, false, ads::AdOutcome::Skipped},
  };
  g.StartRace();
  g.RunOutOfTime();
  ASSERT_TRUE(g.WaitForResult());
  ASSERT_TRUE(g.RunUntil([&] { return g.result().resultShown(); }));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ads::AdKindName(c.kind)) + " after " + std::to_string(c.after) + " s");
    ads::Presentation p;
    p.network = ads::AdNetworkId::House;
    p.kind = c.kind;
    bool closed = false;
    ads::AdOutcome outcome{};
    p.onClosed = [&](ads::AdOutcome o) {
      closed = true;
      outcome = o;
    };
    ASSERT_TRUE(ads::AdService::Get().Present(std::move(p)));
    g.Seconds(c.after);
    g.Key(Key::Escape);
    EXPECT_EQ(g.Screens(), Screens{"result"}) << "the window under the advert took the back key";
    EXPECT_EQ(ads::AdService::Get().presenting(), c.stillUp);
    if (!c.stillUp) {
      EXPECT_TRUE(closed);
      EXPECT_EQ(outcome, c.outcome);
    }
    if (ads::AdService::Get().presenting()) {
      g.Seconds(3);
      ads::AdService::Get().ViewerClose();
    }
    g.Frames(2);
  }
  g.Key(Key::Escape);  // no advert: the result window's own back key
  EXPECT_EQ(g.Screens(), Screens{"lobby"});
}

TEST_F(GameFlow, TheBoosterButtonNeedsAFullGaugeAndNoRunningBoost) {
  g.StartRace();
  const int need = g.data().boosterCoin();
  g.car().runningAcquireCoin = need - 1;
  g.panel().BoosterBtnOnClick();
  EXPECT_NE(g.car().carDriftState, MyCarDriftState::Boost);
  g.car().runningAcquireCoin = need;
  g.panel().BoosterBtnOnClick();
  EXPECT_EQ(g.car().carDriftState, MyCarDriftState::Boost);
  g.car().runningAcquireCoin = 2 * need;
  const int uses = test::ReadoutInt("booster.uses");
  g.panel().BoosterBtnOnClick();  // during a boost: nothing
  EXPECT_EQ(test::ReadoutInt("booster.uses"), uses);
}

TEST_F(GameFlow, TheAdvertOfferButtonRestsForTwoSeconds) {
  ASSERT_TRUE(g.Click("PPLBtn"));
  EXPECT_EQ(g.Screens(), (Screens{"lobby", "adview"}));
  EXPECT_FALSE(g.panel().mainUI->pplBtn->interactable);
  ASSERT_TRUE(g.Click("CloseBtn"));
  // Taken after the offer is closed. The button must still rest at 1.9 seconds and be back by
  // 2.05, which leaves a little room for frame steps.
  const double t0 = Time::time();  // two seconds of game time
  g.RunUntil([&] { return Time::time() >= t0 + 1.9; });
  EXPECT_FALSE(g.panel().mainUI->pplBtn->interactable);
  g.RunUntil([&] { return Time::time() >= t0 + 2.05; });
  EXPECT_TRUE(g.panel().mainUI->pplBtn->interactable);
}

TEST_F(GameFlow, TheLeaderboardAndMoreGamesButtonsAnswerWithoutLeavingTheLobby) {
  // Both buttons may do their work outside the window list, so the test asks only that the click
  // lands and the lobby stays alone.
  for (const char* b : {"RankBtn", "MoreGameBtn"}) {
    ASSERT_TRUE(g.Click(b)) << b;
    EXPECT_EQ(g.Screens(), Screens{"lobby"}) << b;
  }
}

}  // namespace
}  // namespace dl
