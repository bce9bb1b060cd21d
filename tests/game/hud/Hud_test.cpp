// The in-race HUD on a real race: the real-time count-down (four times as
// fast off the road, whatever the slow motion), its end, the read-outs, the
// booster gauges and button, and the tutorial pages that follow the steering.
#include "support/GameFixture.h"

namespace dl {
namespace {

class Hud : public ::testing::Test {
 protected:
  void SetUp() override { g.StartRace(); }
  // Steers right until the car runs onto the shoulder (the die zone) beside the road.
  void DriveOntoTheShoulder() {
    g.Pointer(InputEventType::PointerDown, {g.panel().lrBasePos + 200, 900});
    ASSERT_TRUE(g.RunUntil([&] { return !g.car().IsOnLoad(); }, 600));
    g.Pointer(InputEventType::PointerUp, {g.panel().lrBasePos + 200, 900});
    g.Frames(1);
    ASSERT_EQ(g.car().gameState, MyGameState::None);
  }
  UIInGame& hud() { return g.hud(); }
  test::GameWorld g;
};

TEST_F(Hud, TheTimerCountsRealSecondsInSlowMotionAndFastPlayAndStandsWithTheClock) {
  for (const float scale : {0.7f, 1.3f, 1.0f}) {
    SCOPED_TRACE(scale);
    Time::SetTimeScale(scale);
    const float t0 = hud().timer;
    g.Frames(60);  // one real second
    EXPECT_NEAR(t0 - hud().timer, 1.0f, 0.02f);
  }
  // A full-screen advert stops the clock: the frame's real time is 0 / 0; it counts nothing.
  Time::SetTimeScale(0);
  const float t0 = hud().timer;
  g.Frames(30);
  EXPECT_FALSE(std::isnan(hud().timer));
  EXPECT_FLOAT_EQ(hud().timer, t0);
  Time::SetTimeScale(1);
}

TEST_F(Hud, OffTheRoadTheTimerRunsFourTimesAsFastAndTheDieZoneShows) {
  DriveOntoTheShoulder();
  EXPECT_TRUE(hud().dieZoneUI->activeSelf());
  EXPECT_FALSE(hud().boosterButtonShown());
  const float t0 = hud().timer;
  Time::SetTimeScale(0.7f);
  g.Frames(30);  // half a real second
  EXPECT_NEAR(t0 - hud().timer, 2.0f, 0.05f);
}

TEST_F(Hud, ARunTimeOfZeroEndsTheRunOnTheFirstCountingFrame) {
  hud().SetTimer(0, 0);
  EXPECT_FALSE(hud().canContinue);
  g.Frames(1);
  EXPECT_EQ(hud().timer, 0);
  EXPECT_EQ(g.car().gameState, MyGameState::TIMER_END);
  EXPECT_FALSE(g.panel().touchRaycast());
  EXPECT_EQ(hud().remainingGauge->fillAmount, 0);  // 0 of 0 seconds: an empty gauge, not NaN
  EXPECT_EQ(hud().timerGaugeTR->sizeDelta, Vec2(0, 0));
  ASSERT_TRUE(g.WaitForResult());
  g.Frames(2);
  EXPECT_TRUE(g.result().resultShown());
}

TEST_F(Hud, TheLastSecondShowsZeroAndTheSpeedFallsOnePerFrame) {
  hud().timer = 0.95f;
  hud().carSpeed = 50;
  g.Frames(1);
  EXPECT_EQ(hud().timerCountUI->text, "0");
  EXPECT_FLOAT_EQ(hud().carSpeed, 49);
  g.Frames(3);
  EXPECT_FLOAT_EQ(hud().carSpeed, 46);
}

TEST_F(Hud, TheTimeBarAndGaugeFollowTheTimeLeft) {
  hud().SetTimer(15, 30);
  g.Frames(1);
  const float f = hud().timer / 30;
  EXPECT_NEAR(hud().timerGaugeTR->anchoredPosition.x, f * 303, 0.01f);
  EXPECT_NEAR(hud().timerGaugeTR->sizeDelta.x, f * 418, 0.01f);
  EXPECT_FLOAT_EQ(hud().timerGaugeTR->sizeDelta.y, 450);
  EXPECT_NEAR(hud().remainingGauge->fillAmount, f, 2e-3f);  // drawn before this frame's count
}

TEST_F(Hud, TheDistanceReadsInWholeMetresWithGroupSeparators) {
  g.panel().SetDistance(12.3459f);
  EXPECT_EQ(hud().distanceText->text, "12,345m");
  g.panel().SetDistance(0.0009f);
  EXPECT_EQ(hud().distanceText->text, "0m");
  // Any culture's own text, whatever its separator and grouping rules.
  for (const char* culture : {"de-DE", "es-ES", "fr-FR", "hi-IN"}) {
    SCOPED_TRACE(culture);
    Culture::Set(culture);
    hud().gameObject().SetActive(false);  // the HUD learns the culture each time it is shown
    hud().gameObject().SetActive(true);
    for (const float dis : {1.2345f, 12.3459f, 1234.5679f}) {
      g.panel().SetDistance(dis);
      EXPECT_EQ(hud().distanceText->text, Culture::FormatN0(static_cast<long long>(dis * 1000)) + "m");
    }
    if (std::string(culture) == "de-DE") {
      EXPECT_EQ(hud().distanceText->text, "1.234.567m");
    }
  }
  Culture::Set("en-US");
}

// The digits: sprite and shown flag of ones, tens, hundreds.
struct Digits {
  std::string ones, tens, hundreds;
  bool tensShown, hundredsShown;
};
Digits Read(const std::vector<Image*>& imgs) {
  return {imgs[0]->sprite, imgs[1]->sprite, imgs[2]->sprite, imgs[1]->gameObject().activeSelf(),
          imgs[2]->gameObject().activeSelf()};
}

TEST_F(Hud, TheDriftAndSpeedDigitsShowTheLastThreeDigitsWithoutLeadingZeros) {
  struct Case {
    float value;
    const char* ones;
    const char* tens;      // "" when hidden
    const char* hundreds;  // "" when hidden
  };
  const Case drift[] = {{998, "8", "9", "9"}, {1234, "4", "3", "2"}, {105, "5", "0", "1"},
                        {40, "0", "4", ""},   {7.9f, "7", "", ""},   {1000, "0", "", ""}};
  for (const Case& c : drift) {
    SCOPED_TRACE(c.value);
    g.panel().ShowDirftPoint(c.value);
    EXPECT_TRUE(hud().driftObj->activeSelf());
    const Digits d = Read(hud().dirftDistImgs);
    EXPECT_EQ(d.ones, std::string("digit_a_") + c.ones);
    EXPECT_EQ(d.tensShown, *c.tens != 0);
    if (*c.tens) {
      EXPECT_EQ(d.tens, std::string("digit_a_") + c.tens);
    }
    EXPECT_EQ(d.hundredsShown, *c.hundreds != 0);
    if (*c.hundreds) {
      EXPECT_EQ(d.hundreds, std::string("digit_a_") + c.hundreds);
    }
  }
  g.panel().ShowDirftPoint(0);
  EXPECT_FALSE(hud().driftObj->activeSelf());
  EXPECT_EQ(Read(hud().dirftDistImgs).ones, "digit_a_0");
  EXPECT_FALSE(Read(hud().dirftDistImgs).tensShown);

  // A negative shown speed keeps its ones digit and hides the other two.
  hud().RemainingTime(123);
  hud().RemainingTime(-57);
  const Digits s = Read(hud().remainingTimeImgs);
  EXPECT_EQ(s.ones, "digit_b_3");
  EXPECT_FALSE(s.tensShown);
  EXPECT_FALSE(s.hundredsShown);
}

TEST_F(Hud, ThreeGaugesFillFromTheLeftAndACoinFlashesItsGauge) {
  const int a = g.data().boosterCoin();
  struct Case {
    int coins;
    float widths[3];  // reference pixels; 135 is full
  };
  const Case cases[] = {{0, {0, 0, 0}},
                        {a / 2, {67.5f, 0, 0}},
                        {a, {135, 0, 0}},
                        {a + a / 2, {135, 67.5f, 0}},
                        {3 * a, {135, 135, 135}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coins);
    hud().SetBoosterGauge(c.coins, false);
    for (int i = 0; i < 3; ++i) {
      const RectTransform* r = hud().boosterGauges[static_cast<size_t>(i)];
      EXPECT_NEAR(r->sizeDelta.x, c.widths[i], 1e-3f);
      EXPECT_FLOAT_EQ(r->sizeDelta.y, 160);
      const float f = c.widths[i] / 135;
      if (f > 0) {
        EXPECT_NEAR(r->anchoredPosition.x, 95.46f * f - 95.46f, 1e-3f);  // its left edge stays put
      }
    }
  }
  // A coin beyond three full gauges still flashes gauge 3: white, then back to red in half a second.
  Image* third = hud().boosterGauges[2]->gameObject().GetComponent<Image>();
  third->color = Color(1, 0, 0, 1);
  hud().SetBoosterGauge(3 * a + 1, true);
  g.Frames(10);
  EXPECT_GT(third->color.g, 0.3f);
  g.Seconds(0.5f);
  EXPECT_EQ(third->color, Color(1, 0, 0, 1));
}

TEST_F(Hud, TheBoosterButtonWaitsForTheUseBarToEnd) {
  const int a = g.data().boosterCoin();
  g.car().runningAcquireCoin = a - 1;
  g.car().AcquireCoin();  // a full gauge: the button shows on the road
  g.Frames(1);
  EXPECT_TRUE(hud().boosterButtonShown());
  EXPECT_EQ(Readouts::ValueOf("hud.boosterBtn"), "true");
  ASSERT_TRUE(g.Click("BoosterBtn"));
  EXPECT_EQ(g.car().carDriftState, MyCarDriftState::Boost);
  EXPECT_FALSE(hud().boosterButtonShown());
  GameObject* bar = hud().boosterRunGauge->gameObject().parent();
  EXPECT_TRUE(bar->activeSelf());
  for (int i = 0; i < a; ++i) g.car().AcquireCoin();  // a full gauge again, during the boost
  g.Frames(1);
  EXPECT_FALSE(hud().boosterButtonShown());
  const double t0 = Time::time();
  g.RunUntil([&] { return Time::time() >= t0 + 5; });
  EXPECT_NEAR(hud().boosterRunGauge->sizeDelta.x, 421 * 0.5f, 421 * 0.02f);
  ASSERT_TRUE(g.RunUntil([&] { return !bar->activeSelf(); }, 1200));
  EXPECT_NEAR(Time::time() - t0, 10, 0.1);  // ten seconds of game time
  ASSERT_TRUE(g.RunUntil([&] { return g.car().IsOnLoad(); }, 600));
  g.Frames(1);
  EXPECT_TRUE(hud().boosterButtonShown());
}

TEST(HudTutorial, SteeringAcrossTheRoadTurnsPagesTwoAndThree) {
  test::GameWorld g;
  ASSERT_TRUE(g.Click("PlayBtn"));
  ASSERT_TRUE(g.Click("Tuto1Btn"));
  UIInGame& hud = g.hud();
  ASSERT_TRUE(hud.tuto2Obj->activeSelf());
  GameObject& road = g.ground().currentLoad()->gameObject();
  auto shiftRoad = [&](float x) {
    Vec3 p = road.transform.position();
    p.x = x;
    road.transform.SetPosition(p);
    g.Frames(1);
  };
  shiftRoad(4.5f);
  EXPECT_TRUE(hud.tuto2Obj->activeSelf());
  shiftRoad(5.5f);
  EXPECT_TRUE(hud.tuto3Obj->activeSelf());
  EXPECT_FALSE(hud.tuto2Obj->activeSelf());
  shiftRoad(-2.5f);
  EXPECT_TRUE(hud.tuto3Obj->activeSelf());
  shiftRoad(-3.5f);
  EXPECT_TRUE(hud.tuto4Obj->activeSelf());
  EXPECT_FALSE(hud.tuto3Obj->activeSelf());
}

}  // namespace
}  // namespace dl
