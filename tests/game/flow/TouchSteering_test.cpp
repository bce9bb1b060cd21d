// Steering with one finger on the touch panel: the side of a press, its
// release, and the downward swipe that fires the booster, through the same
// pointer events a finger makes.
#include "support/GameFixture.h"

namespace dl {
namespace {

class TouchSteering : public ::testing::Test {
 protected:
  void SetUp() override {
    g.StartRace();
    mid = g.panel().lrBasePos;
  }
  // A press at x on the panel's middle height, delivered in the next frame.
  void Down(float x, float y = 900) {
    g.Pointer(InputEventType::PointerDown, {x, y});
    g.Frames(1);
  }
  void Up(float x, float y = 900) {
    g.Pointer(InputEventType::PointerUp, {x, y});
    g.Frames(1);
  }
  test::GameWorld g;
  float mid = 0;
};

TEST_F(TouchSteering, TheMidlineAndTheSwipeDistanceComeFromThePanelsPivot) {
  EXPECT_FLOAT_EQ(g.panel().lrBasePos, static_cast<float>(Screen::width()) / 2);
  EXPECT_FLOAT_EQ(g.panel().dragCheckPos, 0.15f * static_cast<float>(Screen::height()));
}

TEST_F(TouchSteering, APressSteersToItsSideAndAPressOnTheMidlineSteersRight) {
  struct Case {
    float dx;
    MyCarTurnState side;
  };
  for (const Case c : {Case{-1, MyCarTurnState::Left}, Case{0, MyCarTurnState::Right}, Case{1, MyCarTurnState::Right}}) {
    SCOPED_TRACE(c.dx);
    Down(mid + c.dx);
    EXPECT_EQ(g.panel().touchState, MyCarDriftState::Drift);
    EXPECT_EQ(g.panel().lrState, c.side);
    EXPECT_EQ(g.car().carTurnState, c.side);
    EXPECT_EQ(g.panel().touchLeftUI->activeSelf(), c.side == MyCarTurnState::Left);
    EXPECT_EQ(g.panel().touchRightUI->activeSelf(), c.side == MyCarTurnState::Right);
    Up(mid + c.dx);
    EXPECT_EQ(g.panel().touchState, MyCarDriftState::None);
    EXPECT_FALSE(g.panel().touchLeftUI->activeSelf() || g.panel().touchRightUI->activeSelf());
    EXPECT_EQ(g.car().carTurnState, MyCarTurnState::None);
    g.Frames(30);
  }
}

TEST_F(TouchSteering, TheSideIsFixedAtThePress) {
  Down(mid - 200);
  g.Pointer(InputEventType::PointerMove, {mid + 300, 900});
  g.Frames(2);
  EXPECT_EQ(g.car().carTurnState, MyCarTurnState::Left);
}

TEST_F(TouchSteering, AReleaseAfterADropHidesTheMarkerAndLeavesTheCarAlone) {
  Down(mid - 200);
  g.Fall();
  g.Frames(2);
  ASSERT_EQ(g.car().gameState, MyGameState::Drop);
  EXPECT_FALSE(g.panel().touchRaycast());  // the drop switched touch input off; the press still ends
  const MyCarTurnState turn = g.car().carTurnState;
  Up(mid - 200);
  EXPECT_FALSE(g.panel().touchLeftUI->activeSelf());
  EXPECT_EQ(g.car().carTurnState, turn);  // no drift end was sent
  Down(mid - 200);  // touch input is off: a new press does not reach the panel
  EXPECT_EQ(g.panel().touchState, MyCarDriftState::None);
}

// Each swipe on a fresh race: a swipe steers too, and a car steered off the
// narrow test road would refuse the booster for that reason alone.
TEST(TouchSwipe, OnlyAQuickLongEnoughDownwardSwipeWithAFullGaugeOnTheRoadFiresTheBooster) {
  struct Case {
    const char* what;
    float dy;       // pixels from where the drag begins; negative is down
    float seconds;  // game clock from the drag's start to the release
    bool coins;     // a full gauge held
    bool onRoad;
    bool fires;
  };
  Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);  // as every game world below sets it
  const float check = 0.15f * static_cast<float>(Screen::height());
  const Case cases[] = {
      {"quick and long enough", -(check + 40), 0.2f, true, true, true},
      {"too short", -(check - 20), 0.2f, true, true, false},
      {"upward", check + 40, 0.2f, true, true, false},
      {"too few coins", -(check + 40), 0.2f, false, true, false},
      {"off the road", -(check + 40), 0.2f, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::GameWorld g;
    g.StartRace();
    const float mid = g.panel().lrBasePos;
    g.car().runningAcquireCoin = c.coins ? g.data().boosterCoin() : g.data().boosterCoin() - 1;
    if (!c.onRoad) {
      g.Fall();
      g.Frames(1);
      g.panel().SetTouchRaycast(true);  // as if the press had come just before the fall
    }
    ASSERT_EQ(g.car().IsOnLoad(), c.onRoad);
    const Vec2 from{mid + 100, 1200};
    const Vec2 begin = from + Vec2(0, c.dy > 0 ? 12 : -12);  // past the drag threshold
    g.Pointer(InputEventType::PointerDown, from);
    g.Frames(1);
    g.Pointer(InputEventType::PointerMove, begin);
    g.Frames(1);
    const double start = Time::time();
    g.Pointer(InputEventType::PointerMove, begin + Vec2(0, c.dy));
    g.RunUntil([&] { return Time::time() - start >= c.seconds - 0.02; });
    g.Pointer(InputEventType::PointerUp, begin + Vec2(0, c.dy));
    g.Frames(1);
    EXPECT_EQ(g.car().carDriftState == MyCarDriftState::Boost, c.fires);
    EXPECT_EQ(g.panel().touchState, MyCarDriftState::None);
    if (c.fires) {
      EXPECT_FALSE(g.panel().touchRaycast());  // the booster switched touch input off
    }
  }
}

// The swipe's time limit alone: a swipe that ends just under half a second
// after it began fires, one just over does not. (Held that long on the road,
// the press would also steer the car off the narrow test road.)
TEST(TouchSwipe, ASwipeFiresOnlyWhenItEndsWithinHalfASecond) {
  for (const float seconds : {0.45f, 0.55f}) {
    SCOPED_TRACE(seconds);
    test::GameWorld g;
    g.StartRace();
    g.car().runningAcquireCoin = g.data().boosterCoin();
    UIGamePanel& panel = g.panel();
    panel.dragStartPos = {panel.lrBasePos + 100, 1200};
    panel.dragStartTime = static_cast<float>(Time::time()) - seconds;
    PointerEventData end;
    end.position = panel.dragStartPos - Vec2(0, panel.dragCheckPos + 40);
    panel.OnDragEnd(end);
    g.Frames(1);
    EXPECT_EQ(g.car().carDriftState == MyCarDriftState::Boost, seconds < 0.5f);
  }
}

TEST_F(TouchSteering, TheLobbyRoadTakesNoSteering) {
  ASSERT_TRUE(g.Click("GamePauseBtn"));
  ASSERT_TRUE(g.Click("ExitBtn"));
  g.Frames(5);
  EXPECT_FALSE(g.panel().touchRaycast());
  Down(mid - 200);
  EXPECT_EQ(g.panel().touchState, MyCarDriftState::None);
  EXPECT_EQ(g.car().carTurnState, MyCarTurnState::None);
  Up(mid - 200);
}

}  // namespace
}  // namespace dl
