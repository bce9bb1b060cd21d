// The booster's speed streaks over a real race: they stream down the screen's
// edges, faster and longer with the car's speed, from a pool made with the
// interface; under reduced motion they stand and the tint stays off.
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "game/hud/SpeedStreaks.h"
#include "game/settings/PlayerSettings.h"
#include "support/GameFixture.h"

namespace dl {
namespace {

class Streaks : public ::testing::Test {
 protected:
  void SetUp() override {
    g.StartRace();
    std::vector<SpeedStreaks*> found;
    g.panel().boosterEffect->GetComponentsInChildren<SpeedStreaks>(found, true);
    ASSERT_EQ(found.size(), 1u);
    streaks = found[0];
    for (GameObject* c : streaks->gameObject().children()) pool.push_back(c->GetComponent<RectTransform>());
  }
  void TearDown() override { PlayerSettings::SetReducedMotion(false); }
  std::vector<Vec2> Positions() const {
    std::vector<Vec2> out;
    for (const RectTransform* r : pool) out.push_back(r->anchoredPosition);
    return out;
  }
  // How far the streaks that did not wrap round moved down in one frame, on average.
  float DropPerFrame() {
    const std::vector<Vec2> before = Positions();
    g.Frames(1);
    const std::vector<Vec2> after = Positions();
    float sum = 0;
    int n = 0;
    for (size_t i = 0; i < before.size(); ++i)
      if (after[i].y < before[i].y) {
        sum += before[i].y - after[i].y;
        ++n;
      }
    return n ? sum / static_cast<float>(n) : 0.0f;
  }
  test::GameWorld g;
  SpeedStreaks* streaks = nullptr;
  std::vector<RectTransform*> pool;
};

TEST_F(Streaks, StreamDownTheEdgesFasterAndLongerWithSpeed) {
  g.panel().ShowBoosterEffect(true);
  ASSERT_GE(streaks->poolSize(), 8u);
  EXPECT_EQ(streaks->poolSize(), pool.size()) << "every streak is in the pool made with the interface";
  const float halfW = streaks->gameObject().GetComponent<RectTransform>()->rect().width / 2;
  for (const Vec2& p : Positions()) EXPECT_GE(std::abs(p.x), halfW - streaks->edgeWidth) << "at an edge";

  g.car().accelator = g.car().maxAccel;
  const float cruising = DropPerFrame();
  const float cruisingLength = pool[0]->sizeDelta.y;
  g.car().accelator = 2 * g.car().maxAccel;
  const float boosted = DropPerFrame();
  EXPECT_GT(cruising, 0);
  EXPECT_NEAR(boosted / cruising, 2, 0.05f);
  EXPECT_NEAR(pool[0]->sizeDelta.y / cruisingLength, 2, 0.01f);

  // Run long enough for every streak to pass the screen: they come round again, at the edges.
  g.Seconds(3);
  for (const Vec2& p : Positions()) EXPECT_GE(std::abs(p.x), halfW - streaks->edgeWidth);
  for (const Vec2& p : Positions()) EXPECT_LE(p.y, 960 + 2 * pool[0]->sizeDelta.y);
}

TEST_F(Streaks, UnderReducedMotionTheyStandAndTheTintStaysOff) {
  PlayerSettings::SetReducedMotion(true);
  g.panel().ShowBoosterEffect(true);
  EXPECT_TRUE(g.panel().boosterEffect->activeSelf()) << "the booster still shows, calmly";
  EXPECT_FALSE(streaks->tint->activeSelf());
  const std::vector<Vec2> before = Positions();
  g.Frames(30);
  EXPECT_EQ(Positions(), before);
  PlayerSettings::SetReducedMotion(false);
  g.panel().ShowBoosterEffect(false);
  g.panel().ShowBoosterEffect(true);
  EXPECT_TRUE(streaks->tint->activeSelf());
  EXPECT_GT(DropPerFrame(), 0);
}

}  // namespace
}  // namespace dl
