// The in-race HUD on a real race: the real-time count-down (four times as
// fast off the road, whatever the slow motion), its end, the read-outs, the
// booster gauges and button, and the tutorial pages that follow the steering.
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/sound/SoundManager.h"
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

// A counting drift shows its distance only from ten metres on.
TEST_F(Hud, TheDriftReadOutShowsFromTenMetresOfDrift) {
  MyCarControl& car = g.car();
  car.MyCarDrift(MyCarTurnState::Left);
  ASSERT_TRUE(g.RunUntil([&] { return car.driftCounting(); }, 200));
  for (const float metres : {9.0f, 11.0f}) {
    SCOPED_TRACE(metres);
    for (int i = 0; i < 3; ++i) {
      car.tickDriftDistance = metres / constants::kDistanceUnit;
      g.Frames(1);
    }
    EXPECT_EQ(hud().driftObj->activeSelf(), metres > 10) << "the read-out shows from 10 m";
  }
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

TEST_F(Hud, ThreeGaugesFillAlongTheirRoundedSlotsFromTheLeftAndACoinFlashesItsGauge) {
  const int a = g.data().boosterCoin();
  struct Case {
    int coins;
    float fills[3];  // share of each gauge's length
  };
  const Case cases[] = {{0, {0, 0, 0}},           {a / 2, {0.5f, 0, 0}},   {a, {1, 0, 0}},
                        {a + a / 2, {1, 0.5f, 0}}, {3 * a, {1, 1, 1}},     {5 * a, {1, 1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coins);
    hud().SetBoosterGauge(c.coins, false);
    g.Frames(1);
    for (int i = 0; i < 3; ++i) {
      RectTransform* r = hud().boosterGauges[static_cast<size_t>(i)];
      const Image* fill = r->gameObject().GetComponent<Image>();
      EXPECT_NEAR(fill->fillAmount, c.fills[i], 1e-4f);
      // The fill is its slot's rounded shape cut along its length from the left edge.
      EXPECT_EQ(fill->type, ImageType::Filled);
      EXPECT_EQ(fill->fillMethod, FillMethod::Horizontal);
      EXPECT_EQ(fill->fillOrigin, 0);
      EXPECT_EQ(fill->sprite, "rounded");
      const UiRect mine = r->screenRect();
      const UiRect slot = r->gameObject().parent()->GetComponent<RectTransform>()->screenRect();
      EXPECT_GE(mine.x, slot.x);
      EXPECT_LE(mine.x + mine.width, slot.x + slot.width);
      EXPECT_GE(mine.y, slot.y);
      EXPECT_LE(mine.y + mine.height, slot.y + slot.height);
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

// The steering pages say which side to hold, and that side is the one that
// turns them: page 2 the left, page 3 the right.
TEST(HudTutorial, EachSteeringPageTurnsOnTheSideItsTextNames) {
  test::GameWorld g;
  ASSERT_TRUE(g.Click("PlayBtn"));
  g.race().Settle();
  ASSERT_TRUE(g.Click("Tuto1Btn"));
  UIInGame& hud = g.hud();
  auto text = [&](int page) {
    const std::string path = "UIGamePanel/InGameUI/Tuto" + std::to_string(page) + "/Tuto" + std::to_string(page) +
                             "Box/Tuto" + std::to_string(page) + "Text";
    const GameObject* o = g.world().FindByPath(path);
    return o ? o->GetComponent<Text>()->text : std::string();
  };
  EXPECT_NE(text(2).find("LEFT"), std::string::npos) << text(2);
  EXPECT_NE(text(3).find("RIGHT"), std::string::npos) << text(3);
  const Vec2 left(g.panel().lrBasePos - 200, 900), right(g.panel().lrBasePos + 200, 900);
  auto hold = [&](Vec2 at, GameObject* until) {
    g.Pointer(InputEventType::PointerDown, at);
    const bool turned = g.RunUntil([&] { return until->activeSelf(); }, 240);
    g.Pointer(InputEventType::PointerUp, at);
    g.Frames(1);
    return turned;
  };
  EXPECT_FALSE(hold(right, hud.tuto3Obj)) << "the right side does not turn page 2";
  g.RunUntil([&] { return std::abs(g.car().yaw() - 180) < 1; }, 300);
  EXPECT_TRUE(hold(left, hud.tuto3Obj)) << "the left side does";
  EXPECT_TRUE(hold(right, hud.tuto4Obj)) << "and then the right side turns page 3";
}

// The lobby road's coins are the tutorial's: none is taken on the lobby road,
// and the tutorial's road, where the booster page is read, has them.
TEST(HudTutorial, TheTutorialRoadHasCoinsAndTheLobbyRoadNone) {
  test::GameWorld g;
  const int coins = test::ReadoutInt("sound.plays.coin");
  g.Seconds(6);
  EXPECT_EQ(test::ReadoutInt("sound.plays.coin"), coins);
  EXPECT_EQ(g.car().runningAcquireCoin, 0);
  ASSERT_TRUE(g.Click("PlayBtn"));
  for (const char* page : {"Tuto1Btn", "Tuto2Btn", "Tuto3Btn"}) ASSERT_TRUE(g.Click(page)) << page;
  ASSERT_TRUE(g.hud().tuto4Obj->activeSelf());
  EXPECT_TRUE(g.RunUntil([&] { return g.car().runningAcquireCoin > 0; }, 900)) << "the gauge fills on the booster page";
  EXPECT_GT(test::ReadoutInt("booster.gauge"), 0);
  ASSERT_TRUE(g.Click("Tuto4Btn"));
  const int heard = test::ReadoutInt("sound.plays.coin");
  g.Seconds(6);
  EXPECT_EQ(test::ReadoutInt("sound.plays.coin"), heard) << "back in the lobby, no more coins";
}

}  // namespace
}  // namespace dl
