// The car's run: coins, the contacts that end a run, the stop at the end
// of the timer and the fall, on the real scene with physics running.
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/GameLayers.h"
#include "support/RaceFixture.h"

namespace dl {
namespace {

class CarRun : public ::testing::Test {
 protected:
  void SetUp() override {
    w.Frames(2);
    w.Settle();
    w.StartRace();
    w.Frames(10);
  }
  // A trigger on `layer` around the car, seen by the next physics step.
  GameObject* TriggerAtCar(const char* layer) {
    GameObject* g = w.world().CreateObject(std::string("Probe") + layer);
    g->SetLayer(LayerMask::NameToLayer(layer));
    g->transform.SetPosition(w.car().transform().position());
    auto* box = g->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {6, 6, 6};
    return g;
  }
  // Takes the road away: the car drops at its next frame.
  void RoadAway() {
    for (GameObject* s : w.ground().loadParentObj->children()) s->SetActive(false);
  }
  test::RaceWorld w;
};

TEST_F(CarRun, CoinsOnTheRoadFillTheGaugeAndSwitchOffASecondLater) {
  MyCarControl& car = w.car();
  LoadControl* seg = w.ground().nextLoad();
  GameObject* coin = nullptr;
  for (GameObject* c : seg->gameObject().children())
    if (c->layer() == GameLayers::Coin) coin = c;
  ASSERT_NE(coin, nullptr);
  ASSERT_TRUE(coin->activeSelf());
  const int sounds = test::ReadoutInt("sound.plays.coin");
  ASSERT_TRUE(w.RunUntil([&] { return car.runningAcquireCoin > 0; }, 2000));
  EXPECT_EQ(test::ReadoutInt("sound.plays.coin"), sounds + 1);
  EXPECT_EQ(test::ReadoutInt("booster.gauge"), 1);
  // The picked coin hides its disc at once and switches off after 1 s of game time.
  GameObject* picked = nullptr;
  for (GameObject* c : seg->gameObject().children())
    if (c->layer() == GameLayers::Coin && c->activeSelf() && !c->child(0)->activeSelf()) picked = c;
  ASSERT_NE(picked, nullptr);
  const double t0 = Time::time();
  ASSERT_TRUE(w.RunUntil([&] { return !picked->activeSelf(); }, 200));
  EXPECT_NEAR(Time::time() - t0, 1.0, 0.05);
}

TEST_F(CarRun, OnlyTheCarsLayerPicksACoinAndARelaidCoinShowsAgain) {
  MyCarControl& car = w.car();
  car.OnGamePause(true);  // the road stands still, the coins out of the car's reach
  LoadControl* seg = w.ground().nextLoad();
  GameObject* coin = nullptr;
  for (GameObject* c : seg->gameObject().children())
    if (c->layer() == GameLayers::Coin) coin = c;
  ASSERT_NE(coin, nullptr);
  const struct {
    const char* layer;
    int coins;
  } rows[] = {{"GroundLoad", 0}, {"Car", 1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.layer);
    GameObject* g = w.world().CreateObject("Visitor");
    g->SetLayer(LayerMask::NameToLayer(r.layer));
    g->transform.SetPosition(coin->transform.position());
    g->AddComponent<BoxCollider>()->size = {1, 1, 1};
    g->AddComponent<Rigidbody>()->isKinematic = true;
    w.Frames(3);
    EXPECT_EQ(car.runningAcquireCoin, r.coins);
    EXPECT_EQ(coin->child(0)->activeSelf(), r.coins == 0);
    w.world().Destroy(g);
    w.Frames(1);
  }
  seg->ShowAllCoins(false);
  seg->ShowAllCoins(true);  // laid again
  EXPECT_TRUE(coin->activeSelf());
  EXPECT_TRUE(coin->child(0)->activeSelf());
}

TEST_F(CarRun, ChangeCarTakesEveryValueOfItsRowAndRebuildsTheModelOnlyForAnotherCar) {
  MyCarControl& car = w.car();
  // Distinct values in another car's row, so no column can stand for another.
  auto& table = const_cast<CarInfoDatas&>(DataManager::instance->carInfoDatas());
  ASSERT_GE(table.CarInfos.size(), 2u);
  CarInfoData& row = table.CarInfos[1];
  ASSERT_NE(row.ID, car.curCarID);
  row.MaxAccel = 1.1f, row.MaxDrift = 0.7f, row.RotateAccel = 3.5f, row.RotateMax = 170, row.RotateMaxTime = 0.35f,
  row.AutoRotateTime = 0.75f, row.Booster = 1.8f;
  const std::string before = car.carGRScript->gameObject().name();
  car.ChangeCar(row.ID);
  const std::pair<float, float> fields[] = {
      {car.maxAccel, 1.1f},      {car.maxDriftAccel, 0.7f},  {car.rotateAccel, 3.5f},    {car.rotateMax, 170.0f},
      {car.rotateMaxTime, 0.35f}, {car.autoRotateTime, 0.75f}, {car.boosterAccelPer, 1.8f}};
  for (const auto& [got, want] : fields) EXPECT_FLOAT_EQ(got, want);
  EXPECT_EQ(car.curCarID, row.ID);
  ASSERT_NE(car.carGRScript, nullptr);
  EXPECT_NE(car.carGRScript->gameObject().name(), before);
  EXPECT_EQ(car.carGRScript->gameObject().name().rfind(row.Prefab, 0), 0u);
  ASSERT_TRUE(w.RunUntil([&] { return car.accelator == 1.1f; }, 600));  // ramps to the new cruising speed
  row.RotateMax = 120;
  const CarGRScript* same = car.carGRScript;
  car.ChangeCar(row.ID);
  EXPECT_FLOAT_EQ(car.rotateMax, 120.0f);
  EXPECT_EQ(car.carGRScript, same);  // the same car keeps its model
}

TEST_F(CarRun, TheOpenEffectPlaysTheModelsUnlockParticles) {
  MyCarControl& car = w.car();
  ParticleSystem* ps = car.carGRScript->gameObject().Find("OpenEff")->GetComponent<ParticleSystem>();
  ASSERT_NE(ps, nullptr);
  EXPECT_FALSE(ps->isPlaying());
  car.PlayCarOpenEffect();
  EXPECT_TRUE(ps->isPlaying());
}

TEST_F(CarRun, TheGaugeStopsAtThreeBoostersButStillReportsAnIncrease) {
  MyCarControl& car = w.car();
  const int cap = 3 * DataManager::instance->boosterCoin();
  car.runningAcquireCoin = cap - 1;
  const int increases = w.panel().boostGaugeIncreases;
  car.AcquireCoin();
  car.AcquireCoin();
  EXPECT_EQ(car.runningAcquireCoin, cap);
  EXPECT_EQ(test::ReadoutInt("booster.gauge"), cap);
  EXPECT_EQ(w.panel().boostGaugeIncreases, increases + 2);
}

TEST_F(CarRun, ABuildingEndsTheRunAndPausesTheCar) {
  MyCarControl& car = w.car();
  TriggerAtCar("GroundBuilding");
  w.Frames(3);
  EXPECT_EQ(car.gameState, MyGameState::Drop);
  EXPECT_EQ(w.panel().showGameEndCalls, 1);
  EXPECT_TRUE(car.isPause);
  EXPECT_FALSE(w.panel().touchRaycast());
  EXPECT_EQ(car.accelator, 0);
  EXPECT_EQ(car.vel, Vec3(0));
  EXPECT_TRUE(car.rigd->isKinematic);
}

// A fall ends 1.5 s (the scene's fallEndSeconds) after the drop, long before
// the car would reach the catch volume: the result, or in the tutorial its
// restart, comes within 2 s.
TEST_F(CarRun, AFallIgnoresBuildingsAndEndsWithin2SecondsOfTheDrop) {
  for (const bool tutorial : {false, true}) {
    SCOPED_TRACE(tutorial ? "tutorial" : "race");
    MyCarControl& car = w.car();
    if (tutorial) {
      w.ground().StartLobbyRacing();
      w.ground().StartRacing(GroundState::TUTORIAL);
      car.StartRacing(false);
      w.Frames(30);
    }
    const int ends = w.panel().showGameEndCalls;
    const int restarts = test::ReadoutInt("tutorial.restarts");
    RoadAway();
    ASSERT_TRUE(w.RunUntil([&] { return car.gameState == MyGameState::Drop; }, 10));
    const double dropAt = Time::unscaledTime();
    EXPECT_FALSE(car.rigd->isKinematic);
    EXPECT_FALSE(w.panel().touchRaycast());
    const float y0 = car.transform().position().y;
    TriggerAtCar("GroundBuilding");
    w.Frames(5);
    EXPECT_EQ(w.panel().showGameEndCalls, ends);  // already falling: the building does not count
    EXPECT_EQ(test::ReadoutInt("tutorial.restarts"), restarts);
    EXPECT_LT(car.transform().position().y, y0);  // the physics moves the falling car
    ASSERT_TRUE(w.RunUntil(
        [&] { return w.panel().showGameEndCalls > ends || test::ReadoutInt("tutorial.restarts") > restarts; }, 600));
    EXPECT_LE(Time::unscaledTime() - dropAt, 2.0);
    EXPECT_GE(Time::unscaledTime() - dropAt, 1.4);  // the fall is seen, not cut
    if (tutorial) {
      EXPECT_EQ(test::ReadoutInt("tutorial.restarts"), restarts + 1);
      EXPECT_EQ(w.panel().showGameEndCalls, ends);
    } else {
      EXPECT_EQ(w.panel().showGameEndCalls, ends + 1);
      EXPECT_TRUE(car.rigd->isKinematic);
      EXPECT_EQ(car.accelator, 0);
    }
  }
}

TEST_F(CarRun, InTheTutorialAContactRestartsTheTutorial) {
  w.ground().StartLobbyRacing();
  w.ground().StartRacing(GroundState::TUTORIAL);
  TriggerAtCar("GroundBuilding");
  w.Frames(3);
  EXPECT_EQ(test::ReadoutInt("tutorial.restarts"), 1);
  EXPECT_EQ(w.panel().showGameEndCalls, 0);
  // The restart stands the car up again at speed 0; the straightening's end ramps it back up.
  EXPECT_EQ(w.car().gameState, MyGameState::None);
  ASSERT_TRUE(w.RunUntil([&] { return w.car().accelator == w.car().maxAccel; }, 600));
}

TEST_F(CarRun, TheTimerStopCoastsToAHaltThenOpensTheResult) {
  MyCarControl& car = w.car();
  w.RunUntil([&] { return car.accelator == car.maxAccel; }, 600);
  car.MyCarStop();
  EXPECT_EQ(car.gameState, MyGameState::TIMER_END);
  const double t0 = Time::time();
  ASSERT_TRUE(w.RunUntil([&] { return w.panel().showGameEndCalls > 0; }, 1200));
  // The stop ramp takes accelator seconds at rate 1, then one more second.
  EXPECT_NEAR(Time::time() - t0, car.maxAccel + 1.0, 0.1);  // give or take a few frames
  EXPECT_EQ(car.accelator, 0);
  EXPECT_TRUE(car.isPause);
  EXPECT_FALSE(w.panel().touchRaycast());
}

TEST_F(CarRun, ATimerStopAtAStandstillStillReachesTheResult) {
  MyCarControl& car = w.car();
  car.StartRacing(false);  // accelator 0 again
  ASSERT_EQ(car.accelator, 0);
  car.MyCarStop();
  const double t0 = Time::time();
  ASSERT_TRUE(w.RunUntil([&] { return w.panel().showGameEndCalls > 0; }, 600));
  EXPECT_NEAR(Time::time() - t0, 1.0, 0.05);
  EXPECT_EQ(car.accelator, 0);  // and the straightening's end does not start it again
}

TEST_F(CarRun, PauseHoldsTheRoadAndTheRampsAndResumeRestoresThem) {
  MyCarControl& car = w.car();
  const float accel = car.accelator;
  const Vec3 vel = car.vel;
  car.OnGamePause(true);
  const Vec3 segment = w.ground().nextLoad()->transform().position();
  w.Frames(30);
  EXPECT_EQ(w.ground().nextLoad()->transform().position(), segment);
  EXPECT_EQ(car.accelator, accel);
  EXPECT_NEAR(car.transform().position().y, test::kRoadTop, 1e-3f);  // still follows the ground
  car.OnGamePause(false);
  EXPECT_EQ(car.vel, vel);
  w.Frames(5);
  EXPECT_LT(w.ground().nextLoad()->transform().position().z, segment.z);
}

}  // namespace
}  // namespace dl
