/*
 * Steps value, path and rotation animations frame by frame and checks what they report, then tests
 * the easing curves and the spline by themselves. Start ties a tween to a Report whose callbacks
 * record values, completions and their order. A tween first reports on the frame after its
 * creation, at elapsed time 0. Tweens live in one pool that can be saved and restored, and they
 * stop for good when their host is destroyed.
 */
#include "support/EngineFixture.h"

#include "engine/scene/CatmullRom.h"
#include "engine/scene/Tween.h"

namespace dl {
namespace {

using TweenAnimations = test::WorldTest;

struct Report {
  std::vector<float> values;
  int completions = 0;
  std::vector<std::string> order;
};

// Both callbacks hold r by reference, so the Report has to outlive the tween's last callback.
TweenHandle Start(GameObject& host, Report& r, float from, float to, float dur, Ease e = Ease::Linear) {
  return Tweens::Float(
      host, from, to, dur, e,
      [&r](float v) {
        r.values.push_back(v);
        r.order.push_back("value");
      },
      [&r] {
        ++r.completions;
        r.order.push_back("complete");
      });
}

TEST_F(TweenAnimations, ValueAnimationReportsStartValueFirstAndExactEndThenCompletes) {
  GameObject* h = world.CreateObject("host");
  Report r;
  Start(*h, r, 2, 5, 0.3f, Ease::InQuad);
  EXPECT_TRUE(r.values.empty()) << "it starts with the next frame";
  // Reports come at elapsed 0, 0.1, 0.2 and 0.3, which makes four values. The last two frames must
  // add nothing.
  Frames(6, 0.1f);
  ASSERT_EQ(r.values.size(), 4u);
  EXPECT_FLOAT_EQ(r.values[0], 2.0f);                       // elapsed 0
  EXPECT_FLOAT_EQ(r.values[1], 2 + 3 * (1.0f / 9));         // elapsed 0.1 of 0.3, t^2
  EXPECT_NEAR(r.values[2], 2 + 3 * (4.0f / 9), 1e-5f);
  EXPECT_EQ(r.values[3], 5.0f) << "the exact end value";
  EXPECT_EQ(r.completions, 1);
  EXPECT_EQ(r.order.back(), "complete");
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

// A saved pool put back runs on from where it was: the same reports, its old
// handles live again, and what was made or killed since is undone.
TEST_F(TweenAnimations, ARestoredPoolRunsOnFromWhereItWasSaved) {
  GameObject* h = world.CreateObject("host");
  Report r;
  TweenHandle kept = Start(*h, r, 0, 10, 1.0f);
  Frames(3, 0.1f);
  const TweenPoolCopy saved = Tweens::SaveAll();
  ASSERT_FALSE(saved.empty());
  const size_t at = r.values.size();
  Frames(4, 0.1f);
  const std::vector<float> first(r.values.begin() + static_cast<long>(at), r.values.end());
  // A separate copy of the handle, so that the check after the restore does not depend on what
  // Kill does to kept.
  const TweenHandle before = kept;
  Tweens::Kill(kept);
  Report other;
  TweenHandle later = Start(*h, other, 5, 6, 1.0f);
  Frames(2, 0.1f);

  Tweens::RestoreAll(saved);
  EXPECT_FALSE(Tweens::IsActive(later)) << "made after the save";
  EXPECT_TRUE(Tweens::IsActive(before)) << "killed after the save";
  // The Report is not part of the pool and still holds what came after the save. Cutting it back
  // to that point lets the replayed values line up with first.
  r.values.resize(at);
  Frames(4, 0.1f);
  const std::vector<float> again(r.values.begin() + static_cast<long>(at), r.values.end());
  EXPECT_EQ(again, first);
  // Both values come from the two frames before the restore.
  EXPECT_EQ(other.values.size(), 2u) << "the later tween reports no more";
  Frames(10, 0.1f);
  EXPECT_EQ(r.completions, 1);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenAnimations, ZeroDurationReportsTheEndValueAndCompletesOnItsFirstFrame) {
  GameObject* h = world.CreateObject("host");
  Report r;
  Start(*h, r, 1, 7, 0);
  Frames(1);
  // The start value 1 is skipped, unlike in a tween that has a duration.
  EXPECT_EQ(r.values, (std::vector<float>{7}));
  EXPECT_EQ(r.completions, 1);
}

TEST_F(TweenAnimations, KilledMidwayItNeitherReportsNorCompletes) {
  GameObject* h = world.CreateObject("host");
  Report r;
  TweenHandle t = Start(*h, r, 0, 1, 1);
  Frames(3);
  const size_t n = r.values.size();
  Tweens::Kill(t);
  Frames(100);
  EXPECT_EQ(r.values.size(), n);
  EXPECT_EQ(r.completions, 0);
  Report d;
  Start(*h, d, 0, 1, 1);
  // No frame has passed since Start, so the tween dies before its first report.
  world.Destroy(h);
  Frames(100);
  EXPECT_TRUE(d.values.empty()) << "destroying the host kills it";
}

TEST_F(TweenAnimations, NothingMovesWhileTheHostIsInactive) {
  GameObject* h = world.CreateObject("host");
  Report r;
  Start(*h, r, 0, 1, 0.5f);
  Frames(2, 0.1f);  // reported 0 and 0.2
  h->SetActive(false);
  Frames(50, 0.1f);
  EXPECT_EQ(r.values.size(), 2u);
  h->SetActive(true);
  Frames(1, 0.1f);
  // Elapsed time stood at 0.1 of 0.5 when the host went inactive. The 50 idle frames add nothing,
  // so the next report is at 0.2 / 0.5 = 0.4.
  EXPECT_NEAR(r.values.back(), 0.4f, 1e-5f) << "it resumes where it stopped";
}

TEST(Ease, CurvesHitTheirEndsAndShapes) {
  for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuart, Ease::InOutQuad}) {
    EXPECT_FLOAT_EQ(Evaluate(e, 0), 0);
    EXPECT_FLOAT_EQ(Evaluate(e, 1), 1);
  }
  EXPECT_FLOAT_EQ(Evaluate(Ease::InQuad, 0.5f), 0.25f);
  // One minus the fourth power of what remains: 0.5^4 = 0.0625.
  EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuart, 0.5f), 1 - 0.0625f);
  EXPECT_FLOAT_EQ(Evaluate(Ease::InOutQuad, 0.25f), 0.125f);
  // The second half mirrors the first: 1 - 2 * 0.25^2 = 0.875, just as 2 * 0.25^2 = 0.125 at a
  // quarter.
  EXPECT_FLOAT_EQ(Evaluate(Ease::InOutQuad, 0.75f), 0.875f);
}

TEST(CatmullRom, PassesThroughItsPointsWithPhantomEnds) {
  const Vec3 pts[] = {{0, 0, 0}, {0, 0, 10}, {10, 0, 20}, {10, 0, 30}};
  CatmullRomCurve c;
  c.Set(pts);
  for (int i = 0; i < 4; ++i) {
    // Four points make three pieces with equal shares of the parameter, so point i sits at i / 3
    // however far apart the points are.
    const Vec3 p = c.Point(static_cast<float>(i) / 3);
    EXPECT_NEAR(glm::length(p - pts[i]), 0, 1e-4f) << "point " << i;
  }
  // On a straight line the phantom points keep the curve on the line.
  const Vec3 line[] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}};
  c.Set(line);
  // A quarter of the way over two pieces is the middle of the first one, hence z = 0.5.
  EXPECT_NEAR(c.Point(0.25f).z, 0.5f, 1e-5f);
  EXPECT_NEAR(c.Length(), 2.0f, 1e-4f);
  // Above 1 the last cubic continues past the end.
  EXPECT_NEAR(c.Point(1.5f).z, 3.0f, 1e-4f);
}

TEST(CatmullRom, LengthSumsTwentySamplesPerPoint) {
  const Vec3 pts[] = {{0, 0, 0}, {10, 0, 10}, {0, 0, 20}};
  CatmullRomCurve c;
  c.Set(pts);
  float expect = 0;
  Vec3 prev = c.Point(0);
  // Three points at twenty samples each make 60 steps. Length must use the same parameters for the
  // sums to agree.
  for (int k = 1; k <= 60; ++k) {
    const Vec3 p = c.Point(static_cast<float>(k) / 60.0f);
    expect += glm::length(p - prev);
    prev = p;
  }
  EXPECT_FLOAT_EQ(c.Length(), expect);
  // A curve through the points cannot be shorter than the straight lines between them; the small
  // margin allows for sampling and rounding.
  EXPECT_GT(c.Length(), glm::length(pts[1] - pts[0]) + glm::length(pts[2] - pts[1]) - 1e-3f);
}

TEST_F(TweenAnimations, PathAndRotationAnimationsMoveTheirObject) {
  GameObject* g = world.CreateObject("dummy");
  const Vec3 path[] = {{-7, 4, 7}, {-12, 6, -6}, {0, 20, -25}};
  int updates = 0, done = 0;
  Tweens::LocalPath(*g, path, 1, Ease::InOutQuad, [&] { ++updates; }, [&] { ++done; });
  Tweens::LocalRotate(*g, {30, 0, 0}, 1, Ease::InOutQuad);
  Frames(70, 1.0f / 60);
  EXPECT_EQ(done, 1);
  EXPECT_GE(updates, 61);
  // One second at 60 frames per second gives 61 reports, counting the one at elapsed 0. Rounding
  // may leave the 61st just short of the end, which allows one more.
  EXPECT_LE(updates, 62);
  EXPECT_EQ(g->transform.localPosition(), Vec3(0, 20, -25));
  EXPECT_NEAR(g->transform.localEulerAngles().x, 30, 1e-3f);
}

}  // namespace
}  // namespace dl
