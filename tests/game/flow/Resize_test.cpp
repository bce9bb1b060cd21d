// The touch geometry follows the screen: after a resize (or a letterboxed
// landscape window) a press steers by the new middle.
#include "support/GameFixture.h"

namespace dl {
namespace {

TEST(Resize, APressOnEachSideOfTheNewMiddleSteersToThatSide) {
  struct Case {
    int drawW, drawH;
    float mid;  // expected midline, pixels of the game's area
  };
  const Case cases[] = {
      {1920, 1080, 304},  // landscape: a 608 x 1080 column between bars
      {800, 1920, 400},   // narrower than the canvas: the whole window
      {2160, 3840, 1080}, // a HiDPI drawable of the same window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.drawW << "x" << c.drawH);
    test::GameWorld g;
    g.StartRace();
    Screen::SetDrawable(c.drawW, c.drawH);
    for (const float dx : {-3.0f, 3.0f}) {
      g.Pointer(InputEventType::PointerDown, {c.mid + dx, static_cast<float>(c.drawH) * 0.5f});
      g.Frames(1);
      EXPECT_FLOAT_EQ(g.panel().lrBasePos, c.mid);
      EXPECT_FLOAT_EQ(g.panel().dragCheckPos, 0.15f * static_cast<float>(c.drawH));
      EXPECT_EQ(g.car().carTurnState, dx < 0 ? MyCarTurnState::Left : MyCarTurnState::Right);
      g.Pointer(InputEventType::PointerUp, {c.mid + dx, static_cast<float>(c.drawH) * 0.5f});
      g.Frames(20);
    }
    Screen::SetSize(Screen::kReferenceWidth, Screen::kReferenceHeight);
  }
}

}  // namespace
}  // namespace dl
