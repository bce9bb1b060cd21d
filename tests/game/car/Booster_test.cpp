// The booster: paying for it, the ten seconds of auto-running along the
// curve through the waypoints, the slow-down and the hand-back.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "game/car/MyCarAutoMove.h"
#include "support/RaceFixture.h"

namespace dl {
namespace {

class Booster : public ::testing::Test {
 protected:
  void SetUp() override {
    w.Frames(2);
    w.Settle();
    w.StartRace();
    w.RunUntil([&] { return w.car().accelator == w.car().maxAccel; }, 600);
  }
  void Fire(int coins) {
    w.car().runningAcquireCoin = coins;
    w.car().MyCarBoost();
  }
  MyCarAutoMove& mover() { return w.autoMove(); }
  test::RaceWorld w;
};

TEST_F(Booster, PaysOneGaugeAndKeepsTheRest) {
  const int gauge = DataManager::instance->boosterCoin();
  Fire(gauge + 3);
  EXPECT_EQ(w.car().runningAcquireCoin, 3);
  EXPECT_EQ(test::ReadoutInt("booster.gauge"), 3);
  EXPECT_EQ(test::ReadoutInt("booster.uses"), 1);
  w.car().StartRacing(false);
  Fire(gauge);
  EXPECT_EQ(w.car().runningAcquireCoin, 0);
}

TEST_F(Booster, RunsTenSecondsThenSlowsDownOnTheCurveAndHandsBack) {
  MyCarControl& car = w.car();
  Fire(DataManager::instance->boosterCoin());
  EXPECT_EQ(car.carDriftState, MyCarDriftState::Boost);
  EXPECT_EQ(mover().boosterState, BOOSTER_STATE::AUTO_RUN);
  EXPECT_FALSE(w.panel().touchRaycast());
  EXPECT_TRUE(car.boosterEffObj->activeSelf());
  EXPECT_TRUE(test::ReadoutBool("booster.effect"));
  EXPECT_EQ(test::ReadoutInt("sound.plays.booster"), 1);
  const double t0 = Time::time();
  ASSERT_TRUE(w.RunUntil([&] { return mover().boosterState == BOOSTER_STATE::END_WAIT; }, 2000));
  EXPECT_NEAR(Time::time() - t0, 10.0, 0.05);
  EXPECT_NEAR(car.accelator, car.maxAccel * car.boosterAccelPer, 1e-4f);
  EXPECT_EQ(w.camera().clearFlags, CameraClearFlags::Skybox);
  // The slow-down to cruising lasts maxAccel x (Booster - 1) / 2 seconds, still on the curve.
  const double t1 = Time::time();
  ASSERT_TRUE(w.RunUntil([&] { return car.carDriftState != MyCarDriftState::Boost; }, 2000));
  EXPECT_NEAR(Time::time() - t1, car.maxAccel * (car.boosterAccelPer - 1) / 2, 0.1);
  EXPECT_EQ(mover().boosterState, BOOSTER_STATE::READY);
  EXPECT_TRUE(w.panel().touchRaycast());
  EXPECT_FALSE(car.boosterEffObj->activeSelf());
  EXPECT_FALSE(test::ReadoutBool("booster.effect"));
}

TEST_F(Booster, WithNothingToSlowDownItEndsAtOnce) {
  MyCarControl& car = w.car();
  car.boosterAccelPer = 1;  // booster speed = cruising speed
  Fire(DataManager::instance->boosterCoin());
  const double t0 = Time::time();
  ASSERT_TRUE(w.RunUntil([&] { return car.carDriftState != MyCarDriftState::Boost; }, 2000));
  EXPECT_NEAR(Time::time() - t0, 10.0, 0.05);  // no wait for a ramp that never starts
  EXPECT_EQ(mover().boosterState, BOOSTER_STATE::READY);
  EXPECT_EQ(car.carDriftState, MyCarDriftState::None);
  EXPECT_TRUE(w.panel().touchRaycast());
}

TEST_F(Booster, TheRoadFollowsTheCurveAndStaysOnIt) {
  MyCarControl& car = w.car();
  Fire(DataManager::instance->boosterCoin());
  // The fixture's waypoints run straight along the road's middle: so does the car.
  for (int i = 0; i < 300; ++i) {
    w.Frames(1);
    ASSERT_EQ(car.gameState, MyGameState::None);
  }
  EXPECT_NEAR(w.ground().currentLoad()->transform().position().x, 0.0f, 0.5f);
  EXPECT_NEAR(glm::length(car.vel), glm::length(mover().vel), 1e-4f);
}

TEST_F(Booster, FiredPastTheCurrentSegmentTheCurveStillRunsAhead) {
  MyCarControl& car = w.car();
  ASSERT_TRUE(w.RunUntil([&] { return w.ground().currentLoad()->position().z < -40.0f; }, 600));
  // The segment under the car is the next one, with its first waypoints
  // behind the car; the current one lies wholly behind.
  std::vector<Vec3> ahead;
  w.ground().currentLoad()->GetUsableWayPoints(true, ahead);
  ASSERT_TRUE(ahead.empty());
  ASSERT_LT(w.ground().nextLoad()->wayPoints.front()->position().z, 0.0f);
  Fire(DataManager::instance->boosterCoin());
  ASSERT_TRUE(mover().hasPath());
  const auto& points = mover().path().points();
  for (size_t i = 1; i < points.size(); ++i) EXPECT_GT(points[i].z, 0.0f) << i;
  for (int i = 0; i < 60; ++i) {
    w.Frames(1);
    EXPECT_LT(std::fabs(car.yaw() - 180.0f), 30.0f);  // never turned round
  }
}

// Waypoints every 20 units along the road's middle, the first of them `ahead`
// units in front of the car: however close that one lies, the curve's first
// frames turn the car by no more than a few degrees.
TEST(BoosterStart, NoStartTurnsTheCarMoreThanAFewDegreesInAFrame) {
  for (const float ahead : {0.05f, 0.5f, 1.5f, 3.0f, 5.0f, 12.0f}) {
    SCOPED_TRACE(ahead);
    test::RaceWorld w;
    w.Frames(2);
    w.Settle();
    w.StartRace();
    MyCarControl& car = w.car();
    ASSERT_TRUE(w.RunUntil([&] { return car.accelator == car.maxAccel; }, 600));
    ASSERT_GT(car.carLength(), 3.0f);
    // A car a little off the middle line, as a player leaves it.
    for (GameObject* seg : w.ground().loadParentObj->children()) {
      const Vec3 p = seg->transform.localPosition();
      seg->transform.SetLocalPosition({p.x + 0.3f, p.y, p.z});
    }
    LoadControl* cur = w.ground().currentLoad();
    for (size_t i = 0; i < cur->wayPoints.size(); ++i)
      cur->wayPoints[i]->SetPosition({0.3f, test::kRoadTop + 0.5f, ahead + 20.0f * static_cast<float>(i)});
    w.ground().nextLoad()->wayPoints.clear();
    car.runningAcquireCoin = DataManager::instance->boosterCoin();
    car.MyCarBoost();
    float last = car.yaw(), worst = 0, longest = 0;
    Vec3 before = w.autoMove().transform().position();
    for (int i = 0; i < 30; ++i) {
      w.Frames(1);
      worst = std::max(worst, std::fabs(DeltaAngle(last, car.yaw())));
      last = car.yaw();
      const Vec3 at = w.autoMove().transform().position();
      longest = std::max(longest, glm::length(at - before));
      before = at;
    }
    EXPECT_LT(worst, 6.0f);
    EXPECT_LT(longest, 1.5f * car.accelator * 50.0f / 60.0f);  // no jump of the mover
  }
}

// What the view does at each turn of a run: the field of view it steps to,
// how the camera clears and the background's tint a second later.
TEST_F(Booster, TheViewNarrowsInADriftWidensInABoostAndClearsToAColourWhileItRuns) {
  MyCarControl& car = w.car();
  car.boosterAccelPer = 5;  // a slow-down of two seconds: longer than the view's step
  struct Step {
    const char* what;
    std::function<void()> act;
    float seconds;  // game time after it
    float fov;      // degrees
    CameraClearFlags clear;
    Color bg;
  };
  const Step steps[] = {
      {"a counting drift", [&] { car.MyCarDrift(MyCarTurnState::Left); }, 2, 60, CameraClearFlags::Skybox,
       Color::White()},
      {"its end", [&] { car.MyCarDriftEnd(); }, 2, 85, CameraClearFlags::Skybox, Color::White()},
      {"the booster", [&] { Fire(DataManager::instance->boosterCoin()); }, 2.5f, 90, CameraClearFlags::SolidColor,
       Color::Black()},
      {"its slow-down", [&] { car.MyCarBoostEndWait(); }, 1.2f, 80, CameraClearFlags::Skybox, Color::White()},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    for (int i = 0; i < static_cast<int>(s.seconds * 50); ++i) w.ScaledFrame(0.02f);
    EXPECT_FLOAT_EQ(w.camera().fieldOfView, s.fov);
    EXPECT_EQ(w.camera().clearFlags, s.clear);
    EXPECT_EQ(w.ground().bgMaterialColor, s.bg);
  }
  EXPECT_EQ(car.carDriftState, MyCarDriftState::Boost);  // still slowing down on the curve
}

TEST_F(Booster, ANewSegmentRestartsTheCurveUnderTheCar) {
  MyCarControl& car = w.car();
  Fire(DataManager::instance->boosterCoin());
  LoadControl* next = w.ground().nextLoad();
  w.Frames(20);
  ASSERT_GT(mover().currentPathPercent, 0.01f);
  ASSERT_TRUE(w.RunUntil([&] { return w.ground().nextLoad() != next; }, 3000));
  EXPECT_FALSE(car.autoRunStart);  // laying a segment asks for a new path
  w.Frames(1);                     // the auto-drive routine rebuilds it; the mover takes one step
  EXPECT_TRUE(car.autoRunStart);
  EXPECT_EQ(mover().path().points().front(), Vec3(0, MyCarAutoMove::kPathHeight, 0));
  // One step along the new curve from the car's place.
  EXPECT_LT(glm::length(mover().transform().position() - Vec3(0, MyCarAutoMove::kPathHeight, 0)),
            1.5f * car.accelator * 50.0f * Time::deltaTime());
  EXPECT_NEAR(mover().pathVelocity, car.accelator * 50.0f, 1e-3f);
}

TEST_F(Booster, RepeatedPathPointsDoNotThrowTheMoverOff) {
  MyCarControl& car = w.car();
  // Three waypoints of the current segment right under the car: the curve
  // starts with four equal points and stands still over its first half.
  LoadControl* cur = w.ground().currentLoad();
  ASSERT_GE(cur->wayPoints.size(), 4u);
  for (size_t i = 0; i < cur->wayPoints.size(); ++i)
    cur->wayPoints[i]->SetPosition(i < 3 ? Vec3(0, 10, 0) : Vec3(0, 10, 60.0f * static_cast<float>(i)));
  w.ground().nextLoad()->wayPoints.clear();
  Fire(DataManager::instance->boosterCoin());
  ASSERT_TRUE(mover().hasPath());
  for (int i = 0; i < 120; ++i) {
    w.Frames(1);
    ASSERT_TRUE(std::isfinite(mover().currentPathPercent));
    ASSERT_TRUE(std::isfinite(mover().transform().position().z));
    if (car.autoRunStart == false) break;  // a new segment took over
  }
  EXPECT_GT(mover().transform().position().z, 1.0f);  // it got past the standing stretch
}

TEST_F(Booster, PausingStopsTheCountTheMoverAndTheRoad) {
  MyCarControl& car = w.car();
  Fire(DataManager::instance->boosterCoin());
  w.Frames(30);
  car.OnGamePause(true);
  const float counted = car.boostEndTime;
  const Vec3 at = mover().transform().position();
  const Vec3 road = w.ground().nextLoad()->transform().position();
  w.Frames(60);
  EXPECT_EQ(car.boostEndTime, counted);
  EXPECT_EQ(mover().transform().position(), at);
  EXPECT_EQ(w.ground().nextLoad()->transform().position(), road);
  car.OnGamePause(false);
  w.Frames(10);
  EXPECT_GT(car.boostEndTime, counted);
}

}  // namespace
}  // namespace dl
