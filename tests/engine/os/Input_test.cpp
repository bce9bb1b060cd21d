/*
 * Feeds made-up pointer and key events to the input state, and window sizes to the screen layout.
 * Queued events take effect in the next world.Tick, and the getters then describe that frame, so
 * each step queues, ticks and checks. The layout test sets a size and reads back the game's area,
 * with no window open. That size is shared state, so the test restores the reference size at its
 * end.
 */
#include "support/EngineFixture.h"

namespace dl {
namespace {

using InputState = test::WorldTest;

InputEvent Pointer(InputEventType t, int id, float x, float y) {
  InputEvent e{t};
  e.pointerId = id;
  e.position = {x, y};
  return e;
}

TEST_F(InputState, ThePrimaryPointerIsTheFirstToGoDownMouseOrFinger) {
  Input::Enqueue(Pointer(InputEventType::PointerDown, 2, 10, 20));  // a finger, no mouse
  world.Tick(0.016f);
  EXPECT_TRUE(Input::PrimaryPointerDown());
  EXPECT_EQ(Input::PointerPosition(), Vec2(10, 20));
  Input::Enqueue(Pointer(InputEventType::PointerDown, 3, 50, 60));  // a second finger joins
  world.Tick(0.016f);
  EXPECT_FALSE(Input::PrimaryPointerDown()) << "down only in the frame it went down, and only the first finger";
  EXPECT_EQ(Input::PointerPosition(), Vec2(10, 20));
  // The primary finger lifts while the mouse goes down in the same frame. Finger 3 still holds, so
  // the press starts no new primary pointer.
  Input::Enqueue(Pointer(InputEventType::PointerUp, 2, 10, 20));
  Input::Enqueue(Pointer(InputEventType::PointerDown, 0, 5, 5));
  world.Tick(0.016f);
  EXPECT_FALSE(Input::PrimaryPointerDown()) << "finger 3 is still held, so the mouse is not primary";
  // Events are handled in the order queued: both releases come first, so the last press finds no
  // pointer held and becomes primary within the same tick.
  Input::Enqueue(Pointer(InputEventType::PointerUp, 3, 0, 0));
  Input::Enqueue(Pointer(InputEventType::PointerUp, 0, 0, 0));
  Input::Enqueue(Pointer(InputEventType::PointerDown, 0, 7, 8));
  world.Tick(0.016f);
  EXPECT_TRUE(Input::PrimaryPointerDown());
  EXPECT_TRUE(Input::PrimaryPointerHeld());
}

TEST_F(InputState, KeysAreDownOnlyInTheFrameTheyWentDown) {
  InputEvent k{InputEventType::KeyDown};
  k.key = Key::Escape;
  Input::Enqueue(k);
  world.Tick(0.016f);
  EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
  EXPECT_FALSE(Input::GetKeyDown(Key::R));
  // A tick without events is enough to end the "went down" state.
  world.Tick(0.016f);
  EXPECT_FALSE(Input::GetKeyDown(Key::Escape));
}

}  // namespace
}  // namespace dl

namespace dl {
namespace {

TEST(ScreenLayout, AWindowWiderThanThePortraitCanvasShowsTheGameInACentredColumn) {
  struct Case {
    int w, h;            // drawable
    int areaW, offsetX;  // the game's area
  };
  // The column is 9/16 of the height, rounded: 1080 gives 607.5, so 608, and (1920 - 608) / 2 =
  // 656 is the offset. For the square, 437 pixels are left over and the offset rounds down to 218.
  const Case cases[] = {
      {1080, 1920, 1080, 0},  // the canvas itself
      {540, 960, 540, 0},
      {1920, 1080, 608, 656},  // landscape
      {1000, 1000, 563, 218},  // square
      {600, 1920, 600, 0},     // narrower: all of it, the canvas fits by width
      {0, 0, 1, 0},            // a window minimised to nothing keeps a usable size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    Screen::SetDrawable(c.w, c.h);
    EXPECT_EQ(Screen::width(), c.areaW);
    EXPECT_EQ(Screen::height(), std::max(c.h, 1));
    EXPECT_EQ(Screen::offsetX(), c.offsetX);
    EXPECT_EQ(Screen::offsetY(), 0);
    EXPECT_EQ(Screen::drawableWidth(), std::max(c.w, 1));
  }
  Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);
}

}  // namespace
}  // namespace dl
