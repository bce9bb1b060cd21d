// The run's distance counters: driven distance per second (the factor 50),
// drift distance per real second (one step a frame at 60 frames a second), the
// same at every frame rate, and the booster's unscaled per-frame step.
#include <cmath>
#include <vector>

#include "game/GameConstants.h"
#include "game/car/MyCarAutoMove.h"
#include "game/windows/UIResult.h"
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

TEST_F(CarDistance, DriftGrowsByRealTimeAndDistanceByGameTime) {
  MyCarControl& car = w.car();
  car.MyCarDrift(MyCarTurnState::Right);
  ASSERT_TRUE(w.RunUntil([&] { return car.driftCounting(); }, 200));
  ASSERT_NEAR(Time::timeScale(), constants::kDriftTimeScale, 1e-6f);
  for (float dt : {0.02f, 0.01f, 0.04f}) {
    SCOPED_TRACE(dt);
    // While turning, the frame update sets vel = forward * accelator before it counts.
    const float speed = car.accelator;
    const auto [driven, drifted] = Step(dt);
    const float realDt = Time::unscaledDeltaTime();
    EXPECT_NEAR(drifted, speed * realDt * 60.0f * 0.001f, 1e-6f);
    EXPECT_NEAR(driven, speed * dt * 50.0f * 0.001f, 1e-6f);
  }
  // At 60 frames a second a drift adds the speed once a frame.
  const float speed = car.accelator;
  const float r0 = car.runningDriftDistance;
  w.Frames(1, 1.0f / 60);
  EXPECT_FLOAT_EQ(car.runningDriftDistance - r0, speed * 0.001f);
  EXPECT_GT(car.tickDriftDistance, 0);
}

// What a stretch of hands counts does not hang on the frame rate: the same
// presses, at the same moments, drive and drift the same distances (and so pay
// the same) at 30, 60, 120 and 144 frames a second.
TEST(CarFrameRate, TheSamePressesCountAlikeAtEveryFrameRate) {
  struct Press {
    float at, until;  // real seconds since the race began
    MyCarTurnState side;
  };
  const Press presses[] = {{1.0f, 1.9f, MyCarTurnState::Right}, {2.6f, 3.6f, MyCarTurnState::Left},
                           {4.4f, 5.3f, MyCarTurnState::Right}, {6.0f, 6.9f, MyCarTurnState::Left}};
  constexpr float kRaceSeconds = 8;
  struct Count {
    float dt, distance, drift;
    int reward;
  };
  std::vector<Count> counts;
  for (const float dt : {1.0f / 30, 1.0f / 60, 1.0f / 120, 1.0f / 144}) {
    test::RaceWorld w;
    w.Frames(2);
    w.Settle();
    w.StartRace();
    MyCarControl& car = w.car();
    const int frames = static_cast<int>(std::lround(kRaceSeconds / dt));
    for (int f = 0; f < frames; ++f) {
      const float t = static_cast<float>(f) * dt;
      for (const Press& p : presses) {
        if (t >= p.at && t - dt < p.at) car.MyCarDrift(p.side);
        if (t >= p.until && t - dt < p.until) car.MyCarDriftEnd();
      }
      w.Frames(1, dt);
    }
    ASSERT_EQ(car.gameState, MyGameState::None) << "the presses keep the car on the road at 1/" << 1 / dt;
    counts.push_back({dt, car.runningDistance, car.runningDriftDistance,
                      UIResult::Reward(car.runningDistance, car.runningDriftDistance, 1000.0f / 100, 1000.0f / 250)});
  }
  const Count& ref = counts[1];  // 60 frames a second
  ASSERT_GT(ref.drift, 0.02f) << "the presses drift";
  for (const Count& c : counts) {
    SCOPED_TRACE(1 / c.dt);
    EXPECT_NEAR(c.distance, ref.distance, ref.distance * 0.02f);
    EXPECT_NEAR(c.drift, ref.drift, ref.drift * 0.02f);
    EXPECT_LE(std::abs(c.reward - ref.reward), ref.reward / 50 + 1);
  }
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
