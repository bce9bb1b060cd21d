// The ground probe under the real car: wheels over road, shoulder or
// nothing, on blocks of ground laid under each wheel by the test.
#include <array>
#include <cmath>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/GameLayers.h"
#include "support/RaceFixture.h"

namespace dl {
namespace {

enum class Under { Road, Shoulder, Gap };

struct ProbeCase {
  const char* what;
  std::array<Under, 4> wheels;  // Left, Right, B_Left, B_Right
  int nonCheckCnt;
  bool drops;
  bool onLoad;
};

class GroundProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    w.Frames(2);
    w.Settle();
    w.StartRace();
    w.Frames(2);
    for (GameObject* s : w.ground().loadParentObj->children()) s->SetActive(false);
  }
  GameObject* Block(const Vec3& at, float size, int layer, float top) {
    GameObject* g = w.world().CreateObject("Block");
    g->SetLayer(layer);
    g->transform.SetPosition({at.x, top - 0.5f, at.z});
    g->AddComponent<BoxCollider>()->size = {size, 1, size};
    blocks_.push_back(g);
    return g;
  }
  // Ground under each wheel as asked, at the heights given (Left, Right,
  // B_Left, B_Right above the road), and under the root. The car must stand
  // as StartRacing leaves it; the probe's first check follows in one frame.
  void Lay(const std::array<Under, 4>& under, const std::array<float, 4>& rise = {}) {
    for (GameObject* b : blocks_) w.world().Destroy(b);
    blocks_.clear();
    CarGRScript& probe = *w.car().carGRScript;
    for (int i = 0; i < 4; ++i) {
      if (under[static_cast<size_t>(i)] == Under::Gap) continue;
      const int layer = under[static_cast<size_t>(i)] == Under::Road ? GameLayers::Load : GameLayers::GroundLoad;
      Block(probe.checkTR[static_cast<size_t>(i)]->position(), 0.8f, layer, test::kRoadTop + rise[static_cast<size_t>(i)]);
    }
    Block(probe.rootTR->position(), 0.3f, GameLayers::Load, test::kRoadTop);
  }
  // The car restarted on a still road over the ground asked for, one check made.
  void StandOver(const std::array<Under, 4>& under) {
    w.car().StartRacing(false);
    w.car().OnGamePause(true);  // the road stands still
    Lay(under);
    w.Frames(1);
  }
  test::RaceWorld w;
  std::vector<GameObject*> blocks_;
};

TEST_F(GroundProbe, CountsWheelsWithoutGroundAndDropsFromTwo) {
  constexpr Under R = Under::Road, S = Under::Shoulder, G = Under::Gap;
  const ProbeCase cases[] = {
      {"all on the road", {R, R, R, R}, 0, false, true},
      {"one wheel over a gap", {G, R, R, R}, 1, false, true},
      {"two on one side", {G, R, G, R}, 2, true, true},
      {"two diagonal", {G, R, R, G}, 2, true, true},
      {"all four on the shoulder", {S, S, S, S}, 0, false, false},
      {"one on the road, three on the shoulder", {S, S, R, S}, 0, false, true},
  };
  MyCarControl& car = w.car();
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.what);
    car.StartRacing(false);
    car.OnGamePause(true);  // the road stands still
    Lay(c.wheels);
    w.Frames(1);
    EXPECT_EQ(car.carGRScript->nonCheckCnt(), c.nonCheckCnt);
    EXPECT_EQ(car.gameState == MyGameState::Drop, c.drops);
    EXPECT_EQ(car.IsOnLoad(), c.onLoad);
    if (!c.drops) {
      EXPECT_NEAR(car.transform().position().y, test::kRoadTop, 0.01f);
    }
  }
}

// Two wheels over nothing, but the body lies on something the probe does not
// count as ground (as a car stopped at the timer's end can lie on the road's
// edge): it never reaches the catch volume, and the run must still end.
TEST_F(GroundProbe, ADroppedCarThatComesToRestAboveTheCatchVolumeStillEndsTheRun) {
  MyCarControl& car = w.car();
  car.StartRacing(false);
  car.OnGamePause(true);  // the road stands still
  Lay({Under::Gap, Under::Road, Under::Gap, Under::Road});
  GameObject* bed = Block(car.transform().position(), 6.0f, Layers::Default, test::kRoadTop - 0.2f);
  ASSERT_FALSE(bed->GetComponent<BoxCollider>()->isTrigger);
  car.OnGamePause(false);
  const int ends = w.panel().showGameEndCalls;
  w.Frames(1);
  ASSERT_EQ(car.gameState, MyGameState::Drop);
  ASSERT_TRUE(w.RunUntil([&] { return w.panel().showGameEndCalls > ends; }, 600));
  EXPECT_GT(car.transform().position().y, test::kRoadTop - 3.0f);  // it lay there, it did not fall
  EXPECT_TRUE(car.rigd->isKinematic);
  w.Frames(120);
  EXPECT_EQ(w.panel().showGameEndCalls, ends + 1);  // once
}

TEST_F(GroundProbe, TheTimerRunningOutUnderAFallingCarLeavesItFalling) {
  MyCarControl& car = w.car();
  StandOver({Under::Gap, Under::Road, Under::Gap, Under::Road});
  ASSERT_EQ(car.gameState, MyGameState::Drop);
  const float distance = car.runningDistance;
  car.MyCarStop();
  EXPECT_EQ(car.gameState, MyGameState::Drop);
  w.Frames(30);
  EXPECT_EQ(car.gameState, MyGameState::Drop);
  EXPECT_EQ(car.runningDistance, distance);
}

TEST_F(GroundProbe, AWheelOverAGapLeavesTheModelTiltedByTheOtherWheelOfItsSide) {
  MyCarControl& car = w.car();
  const std::array<float, 4> heights{0, 0.4f, 0.1f, 0.5f};  // the right-hand side higher, the rear a little
  for (Under left : {Under::Road, Under::Gap}) {
    SCOPED_TRACE(left == Under::Gap ? "Left over a gap" : "all on the road");
    car.StartRacing(false);
    car.OnGamePause(true);
    Lay({left, Under::Road, Under::Road, Under::Road}, heights);
    w.Frames(1);
    EXPECT_EQ(car.gameState, MyGameState::None);
    // The contact point of a wheel without ground sits above it, so the
    // lower-point rule takes B_Left for the roll and Right for the pitch:
    // the model lies on the ground it has and never leans on a lost wheel.
    const float roll = car.carGRScript->zRot, pitch = car.carGRScript->xRot;
    EXPECT_GT(roll, 3.0f);
    EXPECT_LT(roll, 20.0f);
    EXPECT_LT(std::fabs(pitch), 10.0f);
  }
}

TEST_F(GroundProbe, TheLobbyRoadNeverDrops) {
  MyCarControl& car = w.car();
  w.ground().StartLobbyRacing();
  for (GameObject* s : w.ground().loadParentObj->children()) s->SetActive(false);
  car.StartRacing(false);
  car.OnGamePause(true);
  Lay({Under::Gap, Under::Gap, Under::Gap, Under::Road});
  w.Frames(1);
  EXPECT_EQ(car.carGRScript->nonCheckCnt(), 3);
  EXPECT_EQ(car.gameState, MyGameState::None);
}

TEST_F(GroundProbe, WithNothingUnderTheRootTheCarSinksFiftyUnitsASecond) {
  MyCarControl& car = w.car();
  StandOver({Under::Road, Under::Road, Under::Road, Under::Road});
  w.world().Destroy(blocks_.back());  // the root's block
  blocks_.pop_back();
  const float y0 = car.transform().position().y;
  w.ScaledFrame(0.02f);
  EXPECT_NEAR(car.transform().position().y, y0 - 1.0f, 1e-3f);
}

// The rays reach 6 units below the root (they start 5 above it and are 11 long).
TEST_F(GroundProbe, GroundMoreThanSixUnitsBelowTheRootIsNotFound) {
  MyCarControl& car = w.car();
  for (const float depth : {5.9f, 6.1f}) {
    SCOPED_TRACE(depth);
    car.StartRacing(false);
    car.OnGamePause(true);
    Lay({Under::Road, Under::Road, Under::Road, Under::Road});
    w.Frames(1);
    w.world().Destroy(blocks_.back());  // the root's block, laid again lower
    blocks_.pop_back();
    CarGRScript& probe = *car.carGRScript;
    const float rootY = probe.rootTR->position().y;
    Block(probe.rootTR->position(), 0.3f, GameLayers::Load, rootY - depth);
    w.ScaledFrame(0.02f);
    if (depth < 6) {
      EXPECT_NEAR(probe.yPos(), rootY - depth, 0.01f);
    } else {
      EXPECT_NEAR(probe.yPos(), rootY - 1.0f, 1e-3f);  // sinking at 50 a second
    }
  }
}

// The front wheels steer a quarter of the turn rate towards the turn (a
// positive angle is a left turn), the rear wheels never; all spin at 500 a second.
TEST_F(GroundProbe, FrontWheelsSteerIntoTheTurnAndEveryWheelSpins) {
  MyCarControl& car = w.car();
  CarGRScript& probe = *car.carGRScript;
  const struct {
    MyCarDriftState drift;
    MyCarTurnState turn, old;
    float steer;  // degrees, at a turn rate of 100
  } rows[] = {
      {MyCarDriftState::Drift, MyCarTurnState::Left, MyCarTurnState::None, 25},
      {MyCarDriftState::Drift, MyCarTurnState::Right, MyCarTurnState::None, -25},
      {MyCarDriftState::None, MyCarTurnState::None, MyCarTurnState::Left, 25},
      {MyCarDriftState::Boost, MyCarTurnState::None, MyCarTurnState::None, 0},
  };
  for (const auto& r : rows) {
    car.carDriftState = r.drift;
    car.carTurnState = r.turn;
    car.oldTurnState = r.old;
    car.rotationValue = 100;
    const float spin = probe.wheelRot.z;
    probe.Update();
    float expectedSpin = spin - 500.0f * Time::deltaTime();
    if (expectedSpin < -360.0f) expectedSpin += 360.0f;
    EXPECT_NEAR(probe.wheelRot.z, expectedSpin, 1e-3f);
    const Quat front = EulerToQuat({0, r.steer, probe.wheelRot.z});
    const Quat rear = EulerToQuat({0, 0, probe.wheelRot.z});
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(std::fabs(glm::dot(probe.checkTR[static_cast<size_t>(i)]->localRotation(), i < 2 ? front : rear)),
                  1.0f, 1e-5f)
          << "wheel " << i << ", steer " << r.steer;
  }
}

// The tumble: 50 up, then a roll and a pitch of 50 times the height differences
// on the side and the axle of the lowest wheel. A ball of known inertia shows them.
TEST_F(GroundProbe, TheDropSpinsByTheLowestWheelsSideAndAxle) {
  CarGRScript& probe = *w.car().carGRScript;
  GameObject* ball = w.world().CreateObject("Ball");
  ball->transform.SetPosition({0, 200, 0});
  ball->AddComponent<SphereCollider>()->radius = 2.5f;
  auto* rb = ball->AddComponent<Rigidbody>();
  rb->mass = 10;  // inertia 0.4 x 10 x 2.5 x 2.5 = 25
  rb->useGravity = false;
  rb->angularDrag = 0;
  rb->maxAngularVelocity = 100;
  w.Frames(1);
  const struct {
    std::array<float, 4> rise;  // Left, Right, B_Left, B_Right
    Vec3 torque;                // world x (pitch), y, z (roll)
  } rows[] = {
      {{0, 0.4f, 0.3f, 0.6f}, {15, 50, 20}},     // Left lowest: front axle, left side
      {{0.5f, 0.2f, 0.4f, 0}, {-10, 50, -20}},   // B_Right lowest: rear axle, right side
  };
  for (const auto& r : rows) {
    for (int i = 0; i < 4; ++i) {
      Transform* t = probe.checkTR[static_cast<size_t>(i)];
      const Vec3 p = t->position();
      t->SetPosition({p.x, 10.0f + r.rise[static_cast<size_t>(i)], p.z});
    }
    rb->SetAngularVelocity(Vec3(0));
    probe.DropRotation(*rb);
    const Vec3 spin = rb->angularVelocity();
    EXPECT_NEAR(spin.x, r.torque.x / 25, 1e-3f);
    EXPECT_NEAR(spin.y, r.torque.y / 25, 1e-3f);
    EXPECT_NEAR(spin.z, r.torque.z / 25, 1e-3f);
  }
}

}  // namespace
}  // namespace dl
