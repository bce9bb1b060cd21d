// Turning, straightening and the drift thresholds, driven through the real
// scene's car with its own value animations.
#include <cmath>
#include <vector>

#include "game/car/MyCarAutoRotate.h"
#include "support/RaceFixture.h"

namespace dl {
namespace {

constexpr float kDt = 1.0f / 100;  // scaled seconds per test frame

struct StraightenCase {
  float fromYaw;
  float lengthInRotateTimes;  // expected length over autoRotateTime
};

TEST(CarStraightening, TakesTheHeadingsDistanceFrom180OverNinetyTimesAutoRotateTime) {
  const StraightenCase cases[] = {{270, 1}, {90, 1}, {225, 0.5f}, {135, 0.5f}, {180, 0}, {350, 170.0f / 90.0f}};
  test::RaceWorld w;
  w.Frames(2);
  w.Settle();
  MyCarControl& car = w.car();
  const float t = car.autoRotateTime;
  ASSERT_GT(t, 0);
  for (const StraightenCase& c : cases) {
    SCOPED_TRACE(c.fromYaw);
    car.SetYaw(c.fromYaw);
    car.MyCarDriftEnd();
    std::vector<float> yaws;
    float elapsed = 0;
    // The heading animation reports from the frame after it starts; it ends
    // on the first frame whose elapsed time has reached its length.
    w.ScaledFrame(kDt);
    while (car.autoRotateScript->running() && elapsed < 10) {
      yaws.push_back(car.yaw());
      w.ScaledFrame(kDt);
      elapsed += kDt;
    }
    const float expected = c.lengthInRotateTimes * t;
    EXPECT_GE(elapsed + 1e-4f, expected);
    EXPECT_LT(elapsed, expected + kDt + 1e-4f);
    EXPECT_NEAR(car.yaw(), 180.0f, 1e-3f);
    if (c.fromYaw == 350) {  // turns on to the left, down through 270
      bool passed270 = false;
      for (size_t i = 1; i < yaws.size(); ++i) {
        EXPECT_LE(yaws[i], yaws[i - 1] + 1e-3f);
        passed270 = passed270 || std::fabs(yaws[i] - 270.0f) < 10.0f;
      }
      EXPECT_TRUE(passed270);
    }
  }
}

TEST(CarStraightening, FromStraightCompletesAtOnceAndRampsToCruising) {
  test::RaceWorld w;
  w.Frames(2);
  MyCarControl& car = w.car();
  car.StartRacing(false);  // heading exactly 180: the straightening it restarts has no length
  EXPECT_TRUE(car.autoRotateScript->running());
  w.Frames(1);
  EXPECT_FALSE(car.autoRotateScript->running());
  w.RunUntil([&] { return car.accelator == car.maxAccel; }, 600);
  EXPECT_EQ(car.accelator, car.maxAccel);
}

struct ThresholdCase {
  float rotateMax;  // degrees per second
  float lean;       // expected model lean, degrees
  bool counts;      // the drift counts
};

TEST(CarDrift, LeansAboveFiftyAndCountsAboveAHundredDegreesPerSecond) {
  const ThresholdCase cases[] = {{45, 0, false}, {50, 0, false}, {90, 4, false}, {100, 5, false}, {120, 7, true}, {150, 10, true}};
  for (const ThresholdCase& c : cases) {
    SCOPED_TRACE(c.rotateMax);
    test::RaceWorld w;
    w.Frames(2);
    w.Settle();
    MyCarControl& car = w.car();
    car.rotateMax = c.rotateMax;
    bool everCounted = false;
    float maxLean = 0;
    for (MyCarTurnState side : {MyCarTurnState::Right, MyCarTurnState::Left}) {
      car.MyCarDrift(side);
      for (int i = 0; i < 150; ++i) {
        w.ScaledFrame(kDt);
        everCounted = everCounted || car.driftCounting();
        const float lean = car.carGRScript->yRot - 180.0f;
        EXPECT_GE(side == MyCarTurnState::Right ? lean : -lean, -1e-3f);  // into the turn
        maxLean = std::max(maxLean, std::fabs(lean));
      }
      EXPECT_NEAR(car.rotationValue, c.rotateMax, 1e-3f);
      car.MyCarDriftEnd();
      w.ScaledFrame(kDt);
      w.RunUntil([&] { return !car.autoRotateScript->running(); }, 600);
    }
    EXPECT_NEAR(maxLean, c.lean, 1e-3f);
    EXPECT_EQ(everCounted, c.counts);
    if (!c.counts) {
      EXPECT_FLOAT_EQ(Time::timeScale(), 1.3f);  // only a counting drift slows the game
    }
  }
}

// The turn rate rises over rotateMaxTime; the straightening from 90 degrees
// takes autoRotateTime: two different times here, so neither stands for the other.
TEST(CarDrift, TheTurnRateRisesOverRotateMaxTimeAndTheStraighteningTakesAutoRotateTime) {
  test::RaceWorld w;
  w.Frames(2);
  w.Settle();
  MyCarControl& car = w.car();
  car.rotateMaxTime = 0.3f;
  car.autoRotateTime = 0.9f;
  car.MyCarDrift(MyCarTurnState::Right);
  w.ScaledFrame(kDt);
  float t = 0;
  while (car.rotationValue < car.rotateMax - 1e-3f && t < 5) {
    w.ScaledFrame(kDt);
    t += kDt;
  }
  EXPECT_NEAR(t, 0.3f, 2 * kDt);
  car.SetYaw(270);  // 90 degrees off: one autoRotateTime
  car.MyCarDriftEnd();
  w.ScaledFrame(kDt);
  t = 0;
  while (car.autoRotateScript->running() && t < 5) {
    w.ScaledFrame(kDt);
    t += kDt;
  }
  EXPECT_NEAR(t, 0.9f, 2 * kDt);
}

TEST(CarDrift, ACountingDriftSlowsTimeNarrowsTheViewAndShowsSmoke) {
  test::RaceWorld w;
  w.Frames(2);
  w.Settle();
  MyCarControl& car = w.car();
  car.MyCarDrift(MyCarTurnState::Left);
  ASSERT_TRUE(w.RunUntil([&] { return car.driftCounting(); }, 200));
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.7f);
  EXPECT_TRUE(test::ReadoutBool("sound.skid"));
  w.Frames(90);
  EXPECT_LT(w.camera().fieldOfView, 70.0f);
  EXPECT_LT(car.carGRScript->yRot, 180.0f);  // leans into a left turn
  car.MyCarDriftEnd();
  ASSERT_TRUE(w.RunUntil([&] { return !car.driftCounting(); }, 200));
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.3f);
  EXPECT_FALSE(test::ReadoutBool("sound.skid"));
}

}  // namespace
}  // namespace dl
