// Keys and the gamepad steer through the touch panel's own handlers: the
// side held, its release, the booster, pause and back, on the real input
// path (events in the input queue, read by the next frame).
#include "engine/ui/UiFocus.h"
#include "support/GameFixture.h"

namespace dl {
namespace {

// Turns presses, releases and stick positions into raw input events, queues them, runs frames and
// compares the car, the panel and the windows with what a finger would have caused. The steering
// cases run in a race, where the panel takes the keys; the menu cases run with the panel's touch
// input off or covered, where a UiFocus moves a ring over the buttons. Which frame an event falls
// in matters throughout, because a key that is still held does not count as pressed again.
InputEvent KeyEv(Key k, bool down) {
  InputEvent e{down ? InputEventType::KeyDown : InputEventType::KeyUp};
  e.key = k;
  return e;
}
InputEvent PadEv(PadButton b, bool down) {
  InputEvent e{down ? InputEventType::PadButtonDown : InputEventType::PadButtonUp};
  e.button = b;
  return e;
}
InputEvent AxisEv(PadAxis a, float v) {
  InputEvent e{InputEventType::PadAxisMotion};
  e.axis = a;
  // Negative is left and positive is right on the stick; a trigger pull is positive.
  e.value = v;
  return e;
}

// The defaults let a case name only what it changes: {T::Left} also demands no boost and no pause.
struct Expect {
  MyCarTurnState side;  // the car's turn after the events
  bool boost = false;
  bool paused = false;
};

struct Case {
  const char* what;
  // Events of one inner list are queued together and read by a single frame, so a press and its
  // later release need two lists to be seen apart.
  std::vector<std::vector<InputEvent>> frames;  // events of each frame, in order
  bool fullGauge;
  Expect expect;
};

TEST(KeySteering, KeysAndPadHoldReleaseBoostPauseAndBackAsTheFingerDoes) {
  using T = MyCarTurnState;
  // The stick cases place the dead zone's edge somewhere between 0.15 and 0.8. The P twice case
  // needs the release in between, since the second P must be a new press to resume.
  const Case cases[] = {
      {"left arrow held", {{KeyEv(Key::Left, true)}}, false, {T::Left}},
      {"D held", {{KeyEv(Key::D, true)}}, false, {T::Right}},
      {"A held, then let go", {{KeyEv(Key::A, true)}, {KeyEv(Key::A, false)}}, false, {T::None}},
      {"right held, left pressed too: the later wins",
       {{KeyEv(Key::Right, true)}, {KeyEv(Key::Left, true)}}, false, {T::Left}},
      {"both held, the later let go: back to the first",
       {{KeyEv(Key::Right, true)}, {KeyEv(Key::Left, true)}, {KeyEv(Key::Left, false)}}, false, {T::Right}},
      {"d-pad left", {{PadEv(PadButton::DpadLeft, true)}}, false, {T::Left}},
      {"stick inside the dead zone", {{AxisEv(PadAxis::LeftX, -0.15f)}}, false, {T::None}},
      {"stick pushed right", {{AxisEv(PadAxis::LeftX, 0.8f)}}, false, {T::Right}},
      {"stick back to rest", {{AxisEv(PadAxis::LeftX, -0.8f)}, {AxisEv(PadAxis::LeftX, 0.05f)}}, false, {T::None}},
      {"pad unplugged while steering", {{AxisEv(PadAxis::LeftX, -0.9f)}, {[] {
                                          InputEvent e{InputEventType::PadConnected};
                                          // False means the pad has gone. No axis event brings the
                                          // stick back to rest here, so losing the pad has to end
                                          // the steering by itself.
                                          e.flag = false;
                                          return e;
                                        }()}},
       false, {T::None}},
      {"space with a full gauge", {{KeyEv(Key::Space, true)}}, true, {T::None, true}},
      {"down arrow while steering left: the steering ends, the booster runs",
       {{KeyEv(Key::Left, true)}, {KeyEv(Key::Down, true)}}, true, {T::None, true}},
      {"S with too few coins", {{KeyEv(Key::S, true)}}, false, {T::None, false}},
      {"pad A with a full gauge", {{PadEv(PadButton::A, true)}}, true, {T::None, true}},
      {"right trigger pulled", {{AxisEv(PadAxis::TriggerRight, 0.9f)}}, true, {T::None, true}},
      {"P pauses", {{KeyEv(Key::P, true)}}, false, {T::None, false, true}},
      {"P twice resumes", {{KeyEv(Key::P, true), KeyEv(Key::P, false)}, {KeyEv(Key::P, true)}}, false, {T::None}},
      {"pad start pauses", {{PadEv(PadButton::Start, true)}}, false, {T::None, false, true}},
      {"escape is the back key: pause", {{KeyEv(Key::Escape, true)}}, false, {T::None, false, true}},
      {"pad B is the back key", {{PadEv(PadButton::B, true)}}, false, {T::None, false, true}},
      {"steering keys under the pause window steer nothing",
       {{KeyEv(Key::P, true)}, {KeyEv(Key::Left, true)}}, false, {T::None, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world for each case, so a pause, boost or turn cannot leak into the next one.
    test::GameWorld g;
    g.StartRace();
    // Set after the start, because a new run begins with no coins. The short gauge lacks exactly
    // one coin, which tests the limit itself.
    g.car().runningAcquireCoin = c.fullGauge ? g.data().boosterCoin() : g.data().boosterCoin() - 1;
    for (const auto& frame : c.frames) {
      for (const InputEvent& e : frame) Input::Enqueue(e);
      g.Frames(1);
    }
    EXPECT_EQ(g.car().carTurnState, c.expect.side);
    // Once steering has ended, the cases make no demand on the side the panel remembers.
    if (c.expect.side != MyCarTurnState::None) {
      EXPECT_EQ(g.panel().lrState, c.expect.side);
    }
    // Both sides are yes or no: the panel is drifting exactly when a side is held. When the down
    // arrow ends a left turn, both are false even though the car boosts.
    EXPECT_EQ(g.panel().touchState == MyCarDriftState::Drift, c.expect.side != MyCarTurnState::None);
    EXPECT_EQ(g.car().carDriftState == MyCarDriftState::Boost, c.expect.boost);
    EXPECT_EQ(g.panel().IsPauseWinActive(), c.expect.paused);
  }
}

TEST(KeySteering, AKeyNeedsTouchInputAndAHeldKeyIsNotANewPress) {
  test::GameWorld g;
  Input::Enqueue(KeyEv(Key::Left, true));  // in the lobby: touch input is off
  g.Frames(1);
  EXPECT_EQ(g.panel().touchState, MyCarDriftState::None);
  g.StartRace();  // still held as the race starts: like a resting finger, no press
  EXPECT_EQ(g.panel().touchState, MyCarDriftState::None);
  // The release is what makes the next Left a new press.
  Input::Enqueue(KeyEv(Key::Left, false));
  g.Frames(1);
  Input::Enqueue(KeyEv(Key::Left, true));
  g.Frames(1);
  EXPECT_EQ(g.car().carTurnState, MyCarTurnState::Left);
  g.Fall();  // the drop switches touch input off; the key's release still comes, and sends no drift end
  g.Frames(2);
  // Whatever turn the drop left is taken as it is; the late release must not change it.
  const MyCarTurnState turn = g.car().carTurnState;
  Input::Enqueue(KeyEv(Key::Left, false));
  g.Frames(1);
  EXPECT_FALSE(g.panel().touchLeftUI->activeSelf());
  EXPECT_EQ(g.car().carTurnState, turn);
}

TEST(KeySteering, LosingFocusInARacePausesItAndInTheLobbyDoesNothing) {
  test::GameWorld g;
  InputEvent pause{InputEventType::Pause};
  // True stands for focus lost and false, further down, for focus regained.
  pause.flag = true;
  Input::Enqueue(pause);
  g.Frames(1);
  EXPECT_FALSE(g.panel().IsPauseWinActive());
  g.StartRace();
  Input::Enqueue(pause);
  g.Frames(1);
  EXPECT_TRUE(g.panel().IsPauseWinActive());
  EXPECT_TRUE(g.car().isPause);
  InputEvent back{InputEventType::Pause};
  back.flag = false;
  Input::Enqueue(back);
  g.Frames(1);
  EXPECT_TRUE(g.panel().IsPauseWinActive()) << "the race waits for the player's continue";
}

}  // namespace
}  // namespace dl

namespace dl {
namespace {

// Menus by d-pad or arrow keys: the ring starts on the main button, moves by
// direction among the buttons a finger could press, and submit presses it.
TEST(MenuFocus, TheDpadAndKeysMoveTheRingAndSubmitPressesTheButton) {
  struct Case {
    const char* what;
    std::vector<InputEvent> presses;  // one a frame
    // Null when no button should have the ring.
    const char* focused;              // the ring's button afterwards
    const char* screen;               // the window then shown
  };
  // The longest case runs through the others: the first Down shows the ring on PlayBtn, the second
  // moves it to RankBtn, Left goes to ShopBtn and pad A opens the shop, after which no button has
  // the ring.
  const Case cases[] = {
      {"the first press shows the ring on the main button", {PadEv(PadButton::DpadDown, true)}, "PlayBtn", "lobby"},
      {"down from play: the button straight below",
       {PadEv(PadButton::DpadDown, true), PadEv(PadButton::DpadDown, true)}, "RankBtn", "lobby"},
      {"arrow keys move it too",
       {KeyEv(Key::Down, true), KeyEv(Key::Down, true), KeyEv(Key::Left, true)}, "ShopBtn", "lobby"},
      {"pad A presses it",
       {KeyEv(Key::Down, true), KeyEv(Key::Down, true), KeyEv(Key::Left, true), PadEv(PadButton::A, true)},
       nullptr, "shop"},
      {"enter on the first press only shows the ring", {KeyEv(Key::Enter, true)}, "PlayBtn", "lobby"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::GameWorld g;
    UiFocus focus(g.world());
    g.Frames(3);  // the lobby has switched touch input off
    for (const InputEvent& e : c.presses) {
      Input::Enqueue(e);
      // The release follows in the same frame, so the next press of the same key counts as new.
      // Without it, Down twice would move the ring no further than the first press.
      if (e.type == InputEventType::KeyDown) Input::Enqueue(KeyEv(e.key, false));
      if (e.type == InputEventType::PadButtonDown) Input::Enqueue(PadEv(e.button, false));
      g.Frames(2);
    }
    GameObject* f = UiFocus::focused();
    // Null becomes the word none on both sides, because a string cannot be built from a null
    // pointer and a failure should still print readably.
    EXPECT_EQ(f ? f->name() : std::string("none"), c.focused ? c.focused : "none");
    EXPECT_EQ(g.Screens(), std::vector<std::string>{c.screen});
  }
}

TEST(MenuFocus, WhileThePanelSteersTheKeysSteerAndNoRingShows) {
  test::GameWorld g;
  UiFocus focus(g.world());
  g.StartRace();
  Input::Enqueue(KeyEv(Key::Left, true));
  // A direction that would bring up the ring in a menu; in a race it must not.
  Input::Enqueue(PadEv(PadButton::DpadDown, true));
  g.Frames(2);
  EXPECT_EQ(g.car().carTurnState, MyCarTurnState::Left);
  EXPECT_EQ(UiFocus::focused(), nullptr);
  Input::Enqueue(KeyEv(Key::Left, false));
  Input::Enqueue(KeyEv(Key::P, true));  // the pause window is over the panel: menus again
  g.Frames(2);
  // The d-pad has been down since the race, so it has to be let go before it can press again.
  Input::Enqueue(PadEv(PadButton::DpadDown, false));
  Input::Enqueue(PadEv(PadButton::DpadDown, true));
  g.Frames(2);
  // Stops the test here if no ring came up, since the next line reads the button's name through
  // the pointer.
  ASSERT_NE(UiFocus::focused(), nullptr);
  EXPECT_EQ(UiFocus::focused()->name(), "ContinueBtn");
}

}  // namespace
}  // namespace dl
