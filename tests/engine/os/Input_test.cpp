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
  Input::Enqueue(Pointer(InputEventType::PointerUp, 2, 10, 20));
  Input::Enqueue(Pointer(InputEventType::PointerDown, 0, 5, 5));
  world.Tick(0.016f);
  EXPECT_FALSE(Input::PrimaryPointerDown()) << "finger 3 is still held, so the mouse is not primary";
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
  world.Tick(0.016f);
  EXPECT_FALSE(Input::GetKeyDown(Key::Escape));
}

}  // namespace
}  // namespace dl
