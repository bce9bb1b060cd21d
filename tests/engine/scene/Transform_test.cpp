/*
 * Fixes the conventions of object transforms: angles are in degrees, forward is +z, positive yaw
 * turns it towards +x and positive pitch turns it down. Each test sets a pose on objects in a
 * fresh World and reads back directions, angles or positions. The last one follows a child through
 * its parent's pose and a change of parent.
 */
#include <gtest/gtest.h>

#include "support/EngineFixture.h"

namespace dl {
namespace {

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

struct EulerCase {
  Vec3 euler;
  Vec3 forward;
};

TEST(Transform, EulerAnglesAgainstForwardVectors) {
  const float s = std::sqrt(0.5f);
  const EulerCase cases[] = {
      {{0, 0, 0}, {0, 0, 1}},         {{0, 90, 0}, {1, 0, 0}},     {{0, 180, 0}, {0, 0, -1}},
      {{0, 270, 0}, {-1, 0, 0}},      {{0, -90, 0}, {-1, 0, 0}},   {{0, 45, 0}, {s, 0, s}},
      {{90, 0, 0}, {0, -1, 0}},       {{-90, 0, 0}, {0, 1, 0}},    {{30, 0, 0}, {0, -0.5f, 0.8660254f}},
      {{0, 0, 90}, {0, 0, 1}},        {{30, 90, 0}, {0.8660254f, -0.5f, 0}},
      {{0, 180, 45}, {0, 0, -1}},
  };
  World w;
  GameObject* g = w.CreateObject("g");
  for (const auto& c : cases) {
    g->transform.SetLocalEulerAngles(c.euler);
    SCOPED_TRACE(testing::Message() << "euler " << c.euler.x << "," << c.euler.y << "," << c.euler.z);
    ExpectNear(g->transform.forward(), c.forward);
  }
}

TEST(Transform, RollIsAppliedFirstThenPitchThenYaw) {
  World w;
  GameObject* g = w.CreateObject("g");
  g->transform.SetLocalEulerAngles({0, 90, 90});
  // Roll 90 turns right into up; yaw then leaves up alone.
  ExpectNear(g->transform.right(), {0, 1, 0});
  // Roll takes up to -x, and the yaw of 90 then takes -x to +z. The opposite order would give
  // another result.
  ExpectNear(g->transform.up(), {0, 0, 1});
}

TEST(Transform, AnglesReadBackInZeroTo360) {
  World w;
  GameObject* g = w.CreateObject("g");
  g->transform.SetLocalEulerAngles({-10, -90, 370});
  ExpectNear(g->transform.localEulerAngles(), {350, 270, 10}, 1e-3f);
  g->transform.SetLocalEulerAngles({20, 180, 0});
  // Pitch 160, yaw 0, roll 180 is the same rotation, so this also checks which of the two forms is
  // returned.
  ExpectNear(g->transform.localEulerAngles(), {20, 180, 0}, 1e-3f);
}

TEST(Transform, WorldPoseFollowsTheParent) {
  World w;
  GameObject* p = w.CreateObject("p");
  GameObject* c = w.CreateChild(*p, "c");
  p->transform.SetLocalPosition({10, 0, 0});
  p->transform.SetLocalEulerAngles({0, 90, 0});
  p->transform.SetLocalScale({2, 2, 2});
  c->transform.SetLocalPosition({0, 0, 1});
  // The parent's scale makes (0, 0, 1) into (0, 0, 2), its yaw turns that into (2, 0, 0), and its
  // position adds 10.
  ExpectNear(c->transform.position(), {12, 0, 0});
  ExpectNear(c->transform.forward(), {1, 0, 0});
  c->transform.SetPosition({10, 5, 0});
  // The way back: 5 above the parent, divided by its scale of 2, is 2.5.
  ExpectNear(c->transform.localPosition(), {0, 2.5f, 0});
  // Re-parenting keeps the world pose by default.
  c->SetParent(nullptr);
  ExpectNear(c->transform.position(), {10, 5, 0});
  ExpectNear(c->transform.forward(), {1, 0, 0});
  const unsigned v = c->transform.version();
  c->transform.Translate({0, 1, 0});
  EXPECT_NE(c->transform.version(), v);
}

}  // namespace
}  // namespace dl
