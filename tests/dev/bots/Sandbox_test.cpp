// The race sandbox and its driver on the real scene over the test road.
#include <cmath>

#include "dev/bots/AutoPilot.h"
#include "dev/bots/HumanDriver.h"
#include "dev/bots/RaceSandbox.h"
#include "support/GameFixture.h"
#include "support/RaceFixture.h"

namespace dl {
namespace {

TEST(RaceSandbox, StartsARaceAtOnceAndTheNextOneAfterAFall) {
  test::RaceWorld w;
  RaceSandbox* sandbox = SetupRaceSandbox(w.world(), false);
  w.Frames(1);
  EXPECT_EQ(sandbox->races, 1);
  EXPECT_EQ(w.ground().groundState(), GroundState::CHANGE);
  EXPECT_TRUE(w.panel().touchRaycast());
  w.Frames(120);
  EXPECT_GT(w.car().runningDistance, 0);
  for (GameObject* s : w.ground().loadParentObj->children()) s->SetActive(false);
  ASSERT_TRUE(w.RunUntil([&] { return sandbox->races == 2; }, 600));
  EXPECT_EQ(w.ground().groundState(), GroundState::INGAME);
  EXPECT_EQ(w.car().gameState, MyGameState::None);
  EXPECT_EQ(w.car().runningDistance, 0);
  EXPECT_GT(sandbox->bestDistanceM, 0);
  w.Frames(60);
  EXPECT_EQ(w.car().gameState, MyGameState::None);  // the new race drives on its road
}

// The sandbox shows the race's HUD; its count-down stands (the sandbox keeps
// its own clock), or, timed, shows the race's seconds left.
TEST(RaceSandbox, ShowsTheHudWithItsOwnClock) {
  test::GameWorld w;
  SetupRaceSandbox(w.world(), false);
  w.Frames(120);
  UIInGame& hud = w.hud();
  EXPECT_TRUE(hud.gameObject().activeInHierarchy());
  EXPECT_GT(hud.maxTimer, 0);
  EXPECT_FLOAT_EQ(hud.timer, hud.maxTimer) << "untimed, the race runs on";
  EXPECT_NE(hud.distanceText->text, "0m");

  test::GameWorld timed;
  RaceSandbox* sandbox = SetupRaceSandbox(timed.world(), false, false, 3);
  timed.Seconds(2);
  ASSERT_GT(sandbox->raceSeconds, 2);
  EXPECT_NEAR(timed.hud().timer, sandbox->raceSeconds - 2, 0.1f);
  const float left = (sandbox->raceSeconds - 2) / sandbox->raceSeconds;
  EXPECT_NEAR(timed.hud().timerGaugeTR->sizeDelta.x, left * 418, 418 * 0.01f) << "the time bar follows";
}

// By hand the sandbox steers through the game panel's touch steering alone:
// one turn per press, and the release keeps the side for the straightening.
TEST(RaceSandbox, APressByHandSteersOnceAndItsReleaseKeepsTheSide) {
  test::GameWorld w;  // with the interface's pointer events
  SetupRaceSandbox(w.world(), false);
  w.Frames(30);
  MyCarControl& car = w.car();
  w.Pointer(InputEventType::PointerDown, {200, 900});
  w.Frames(1);
  EXPECT_EQ(car.carDriftState, MyCarDriftState::Drift);
  EXPECT_EQ(car.carTurnState, MyCarTurnState::Left);
  w.Frames(20);
  w.Pointer(InputEventType::PointerUp, {200, 900});
  w.Frames(1);
  EXPECT_EQ(car.carDriftState, MyCarDriftState::None);
  EXPECT_EQ(car.oldTurnState, MyCarTurnState::Left);  // a second release would have cleared it
  const float yaw = car.yaw();
  w.Frames(5);
  EXPECT_GT(car.yaw(), yaw);  // straightening back towards 180 from a left turn
}

class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox = SetupRaceSandbox(w.world(), true);
    w.Frames(30);
  }
  test::RaceWorld w;
  RaceSandbox* sandbox = nullptr;
};

TEST_F(Driver, FiresTheBoosterWhenAGaugeIsFull) {
  MyCarControl& car = w.car();
  car.runningAcquireCoin = DataManager::instance->boosterCoin() - 1;
  w.Frames(5);
  EXPECT_NE(car.carDriftState, MyCarDriftState::Boost);
  car.runningAcquireCoin += 1;
  w.Frames(1);
  EXPECT_EQ(car.carDriftState, MyCarDriftState::Boost);
  EXPECT_EQ(sandbox->driver->boosts, 1);
}

TEST_F(Driver, SteersBackToTheWayPointsWhenTheRoadLiesToOneSide) {
  MyCarControl& car = w.car();
  sandbox->driver->useBooster = false;
  // Shift the road 8 units to the right of the car.
  for (GameObject* s : w.ground().loadParentObj->children()) {
    Vec3 p = s->transform.localPosition();
    s->transform.SetLocalPosition({p.x + 8, p.y, p.z});
  }
  w.Frames(600);
  EXPECT_EQ(car.gameState, MyGameState::None);
  EXPECT_GT(sandbox->driver->presses, 0);
  EXPECT_NEAR(w.ground().currentLoad()->position().x, 0.0f, 2.0f);
}

TEST_F(Driver, PressesOnlyWhileTheTouchPanelTakesTouches) {
  MyCarControl& car = w.car();
  w.panel().SetTouchRaycast(false);
  const int presses = sandbox->driver->presses;
  for (GameObject* s : w.ground().loadParentObj->children()) {
    Vec3 p = s->transform.localPosition();
    s->transform.SetLocalPosition({p.x + 8, p.y, p.z});
  }
  w.Frames(60);
  EXPECT_EQ(sandbox->driver->presses, presses);
  EXPECT_EQ(car.carDriftState, MyCarDriftState::None);
}

// The human-like driver taps for a small correction and holds for a large
// one, and gets back to the road's middle either way.
TEST(HumanDriver, TapsForALittleHoldsForMoreAndFindsTheMiddle) {
  for (const float shift : {3.0f, 8.0f}) {  // world units: a few degrees off its aim, then many
    SCOPED_TRACE(shift);
    test::RaceWorld w;
    RaceSandbox* sandbox = SetupRaceSandbox(w.world(), true, true);
    ASSERT_NE(sandbox->human, nullptr);
    sandbox->human->reactionSpread = 0;  // the same wait after every press
    w.Frames(30);
    MyCarControl& car = w.car();
    for (GameObject* s : w.ground().loadParentObj->children()) {
      Vec3 p = s->transform.localPosition();
      s->transform.SetLocalPosition({p.x + shift, p.y, p.z});
    }
    // The first press and how long it is held (game seconds).
    float held = 0;
    bool pressed = false, released = false;
    for (int i = 0; i < 600 && !released; ++i) {
      w.Frames(1);
      if (car.carDriftState == MyCarDriftState::Drift) {
        pressed = true;
        held += Time::deltaTime();
      } else if (pressed) {
        released = true;
      }
    }
    ASSERT_TRUE(released);
    if (shift < 4) {
      EXPECT_LT(held, 0.15f);
    } else {
      EXPECT_GT(held, 0.15f);  // longer than any tap
    }
    w.Frames(600);
    EXPECT_EQ(car.gameState, MyGameState::None);
    EXPECT_NEAR(w.ground().currentLoad()->position().x, 0.0f, 2.0f);
  }
}

}  // namespace
}  // namespace dl
