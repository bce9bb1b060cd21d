// The run's distance counters: driven distance per second (the factor 50),
// drift distance per frame, and the booster's unscaled per-frame step.
#include <cmath>

#include "game/car/MyCarAutoMove.h"
#include "support/RaceFixture.h"

namespace dl {
namespace {

class CarDistance : public ::testing::Test {
 protected:
  void SetUp() override {
    w.Frames(2);
    w.Settle();
    w.StartRace();
    w.Frames(30);
  }
  // One frame of `scaledDt`; returns the growth of (distance, drift distance).
  std::pair<float, float> Step(float scaledDt) {
    const float d0 = w.car().runningDistance, r0 = w.car().runningDriftDistance;
    w.ScaledFrame(scaledDt);
    return {w.car().runningDistance - d0, w.car().runningDriftDistance - r0};
  }
  test::RaceWorld w;
};

TEST_F(CarDistance, DriftGrowsPerFrameAndDistancePerSecond) {
  MyCarControl& car = w.car();
  car.MyCarDrift(MyCarTurnState::Right);
  ASSERT_TRUE(w.RunUntil([&] { return car.driftCounting(); }, 200));
  for (float dt : {0.02f, 0.01f, 0.04f}) {
    SCOPED_TRACE(dt);
    // While turning, the frame update sets vel = forward * accelator before it counts.
    const float speed = car.accelator;
    const auto [driven, drifted] = Step(dt);
    EXPECT_NEAR(drifted, speed * 0.001f, 1e-6f);
    EXPECT_NEAR(driven, speed * dt * 50.0f * 0.001f, 1e-6f);
    if (dt == 0.02f) {
      EXPECT_NEAR(driven, drifted, 1e-6f);  // the two agree only at 1/50 s
    }
  }
  EXPECT_GT(car.tickDriftDistance, 0);
}

TEST_F(CarDistance, NoDriftCountsWhileDrivingStraight) {
  const auto [driven, drifted] = Step(0.02f);
  EXPECT_GT(driven, 0);
  EXPECT_EQ(drifted, 0);
}

TEST_F(CarDistance, TheBoosterCountsEachAutoDriveStepUnscaled) {
  MyCarControl& car = w.car();
  car.runningAcquireCoin = DataManager::instance->boosterCoin();
  car.MyCarBoost();
  ASSERT_TRUE(w.RunUntil([&] { return car.autoMoveScript->boosterState == BOOSTER_STATE::AUTO_RUN; }, 10));
  w.Frames(30);
  for (float dt : {0.02f, 0.01f, 0.03f}) {
    SCOPED_TRACE(dt);
    const float step = glm::length(car.vel);  // the drive vector counted in this frame's update
    ASSERT_GT(step, 0);
    const auto [driven, drifted] = Step(dt);
    EXPECT_NEAR(driven, step * 0.001f, 1e-6f);
    EXPECT_EQ(drifted, 0);
  }
}

TEST_F(CarDistance, NothingCountsOnTheLobbyRoad) {
  w.ground().StartLobbyRacing();
  const auto [driven, drifted] = Step(0.02f);
  EXPECT_EQ(driven, 0);
  EXPECT_EQ(drifted, 0);
}

}  // namespace
}  // namespace dl
