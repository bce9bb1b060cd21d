// Tyre marks and wheel dust on the real scene: marks laid while a drift counts
// ride along with the road, fade and come back to the pool; a restart clears
// them; dust follows the wheels onto the shoulder.
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/car/SkidMarks.h"
#include "game/car/WheelDust.h"
#include "support/RaceFixture.h"

namespace dl {
namespace {

test::RaceOptions SmallPool() {
  test::RaceOptions opt;
  opt.editScene = [](test::json& scene) {
    for (test::json& o : scene["objects"])
      if (o["name"] == "SkidMarks") o["components"][0]["poolSize"] = 8;
  };
  return opt;
}

class RoadEffects : public ::testing::Test {
 protected:
  explicit RoadEffects(const test::RaceOptions& opt = {}) : w(opt) {}
  void SetUp() override {
    w.Frames(2);
    w.Settle();
    w.StartRace();
    w.Frames(10);
  }
  SkidMarks& marks() { return *SkidMarks::instance; }
  // Holds a turn until the drift counts, then `frames` more.
  void Drift(int frames) {
    w.car().MyCarDrift(MyCarTurnState::Right);
    ASSERT_TRUE(w.RunUntil([&] { return w.car().driftCounting(); }, 120));
    w.Frames(frames);
  }
  const SkidMarks::Mark* Oldest() {
    const SkidMarks::Mark* best = nullptr;
    for (const SkidMarks::Mark& m : marks().marks())
      if (m.live && (!best || m.age > best->age)) best = &m;
    return best;
  }
  test::RaceWorld w;
};

TEST_F(RoadEffects, ADriftLaysMarksThatRideWithTheRoadAndFadeAway) {
  EXPECT_EQ(marks().liveCount(), 0) << "no marks before a drift";
  Drift(12);
  w.car().MyCarDriftEnd();
  ASSERT_GE(marks().liveCount(), 4) << "both rear wheels lay strips";
  const SkidMarks::Mark* m = Oldest();
  ASSERT_NE(m, nullptr);
  const Vec3 mark0 = m->obj->transform.position();
  const Vec3 road0 = w.ground().nextLoad()->position();
  const Color fresh = m->renderer->drawColor();
  w.Frames(20);
  const Vec3 roadMoved = w.ground().nextLoad()->position() - road0;
  ASSERT_GT(glm::length(roadMoved), 5.0f) << "the road scrolled";
  const Vec3 markMoved = m->obj->transform.position() - mark0;
  EXPECT_NEAR(markMoved.x, roadMoved.x, 1e-3f);
  EXPECT_NEAR(markMoved.z, roadMoved.z, 1e-3f);
  EXPECT_NEAR(m->obj->transform.position().y, test::kRoadTop + marks().lift, 0.05f) << "on the road surface";
  // The colour goes from the rubber towards the road's.
  const Color later = m->renderer->drawColor();
  EXPECT_GT(later.r, fresh.r);
  EXPECT_LE(later.r, m->fadeTo.r);
  ASSERT_TRUE(w.RunUntil([&] { return marks().liveCount() == 0; }, 600)) << "every mark fades and goes";
}

TEST_F(RoadEffects, ARestartClearsTheMarksAndNoDropLaysThem) {
  Drift(10);
  ASSERT_GT(marks().liveCount(), 0);
  w.ground().ReStartRacing(GroundState::INGAME);
  EXPECT_EQ(marks().liveCount(), 0);
  for (const SkidMarks::Mark& m : marks().marks()) EXPECT_FALSE(m.obj->activeSelf());
  // A dropped car lays nothing, drift shown or not.
  w.car().gameState = MyGameState::Drop;
  w.Frames(10);
  EXPECT_EQ(marks().liveCount(), 0);
}

class SmallMarkPool : public RoadEffects {
 protected:
  SmallMarkPool() : RoadEffects(SmallPool()) {}
};

TEST_F(SmallMarkPool, AnEmptyPoolTakesBackTheOldestMarks) {
  ASSERT_EQ(marks().marks().size(), 8u);
  w.car().MyCarDrift(MyCarTurnState::Right);
  ASSERT_TRUE(w.RunUntil([&] { return w.car().driftCounting(); }, 120));
  int seen = 0;
  for (int i = 0; i < 40; ++i) {
    w.Frames(1);
    seen = std::max(seen, marks().liveCount());
    ASSERT_LE(marks().liveCount(), 8);
  }
  EXPECT_EQ(seen, 8) << "the pool fills";
  // Every live mark is younger than the whole drift: old ones were reused.
  for (const SkidMarks::Mark& m : marks().marks())
    if (m.live) {
      EXPECT_LT(m.age, 40 * (1.0f / 60) * 0.7f);
    }
}

TEST_F(RoadEffects, DustRisesWhileWheelsRunOnTheShoulder) {
  WheelDust* dust = w.car().gameObject().GetComponent<WheelDust>();
  ASSERT_NE(dust, nullptr);
  ASSERT_NE(dust->dust, nullptr);
  w.Frames(2);
  EXPECT_EQ(dust->wheelsOnShoulder(), 0);
  EXPECT_FALSE(dust->dust->isEmitting());
  // The road moves right under the car: its left wheels run on the left shoulder.
  for (LoadControl* l : {w.ground().currentLoad(), w.ground().nextLoad()}) {
    Vec3 p = l->position();
    p.x = test::kRoadWidth * 0.5f + 0.2f;
    l->SetNewPosition(p);
  }
  w.Frames(2);
  EXPECT_EQ(dust->wheelsOnShoulder(), 2);
  EXPECT_EQ(dust->wheelsOverNothing(), 0);
  EXPECT_TRUE(dust->dust->isEmitting());
  EXPECT_LT(dust->dust->transform().position().x, 0) << "under the left wheels";
  EXPECT_FALSE(dust->sparks->isEmitting());
  // A crash ends the dust.
  w.car().gameState = MyGameState::Drop;
  w.Frames(1);
  EXPECT_FALSE(dust->dust->isEmitting());
}

}  // namespace
}  // namespace dl
