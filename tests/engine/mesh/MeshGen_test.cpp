/*
 * Builds meshes from small hand-written specs and measures the result instead of comparing it with
 * stored vertices. A test fills a spec, passes it to MeshGen::Build and then checks winding,
 * bounds, colours, area seen from above or height at a point. Bad specs must fail with a reason
 * and leave the mesh empty. The sharing test depends on a count kept outside the test, so it
 * compares with the value it found at its start.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshGen.h"

namespace dl {
namespace {

MeshSpec Shape(const char* shape, Vec3 size) {
  MeshSpec s;
  s.shape = shape;
  s.size = size;
  return s;
}

// A straight, level line along z, 14 wide, with a point every 10. Road(100) has 11 points from z =
// -100 to z = 0, so a distance d along it lies at z = d - 100. The 0.01 in the loop keeps the end
// point despite rounding.
MeshSpec Road(float length) {
  MeshSpec s;
  s.shape = "ribbon";
  for (float z = -length; z <= 0.01f; z += 10) s.points.push_back({0, 0, z});
  s.inner = -7;
  s.outer = 7;
  return s;
}

// The cross product's y is twice the triangle's area as projected on the ground, hence the half.
// Undersides have a negative y and walls zero, so a thick road counts only its top. Overlapping
// top faces would count twice.
float TopArea(const Mesh& m) {
  float area = 0;
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    const Vec3 n = glm::cross(m.positions[m.indices[t + 1]] - m.positions[m.indices[t]],
                              m.positions[m.indices[t + 2]] - m.positions[m.indices[t]]);
    if (n.y > 0) area += n.y * 0.5f;  // projected on the ground
  }
  return area;
}

// Every triangle's winding gives its stored normal, and on closed convex
// shapes that normal points away from the centre.
void ExpectOutwardFaces(const Mesh& m, bool convex, const char* what) {
  // Without this an empty mesh would pass, as the loop would check nothing.
  ASSERT_FALSE(m.indices.empty()) << what;
  Vec3 centre(0, 0, 0);  // inside any convex shape
  for (const Vec3& p : m.positions) centre += p / static_cast<float>(m.positions.size());
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    const Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
    // The first corner's normal stands for the whole triangle. A triangle without area fails the
    // winding check too, because its cross product is zero.
    const Vec3 n = m.normals[m.indices[t]];
    EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f) << what;
    EXPECT_GT(glm::dot(glm::cross(b - a, c - a), n), 0) << what << " triangle " << t / 3;
    if (convex) {
      EXPECT_GT(glm::dot((a + b + c) / 3.0f - centre, n), 0) << what << " triangle " << t / 3;
    }
  }
}

TEST(MeshGen, ClosedShapesFaceOutwardAndFillTheirSize) {
  struct Case {
    const char* shape;
    float taper;
    int bands;
  } cases[] = {{"box", 1, 0}, {"tower", 1, 6}, {"cylinder", 1, 0}, {"cone", 0, 0}, {"cone", 0.6f, 0}, {"wedge", 1, 0}};
  for (const Case& c : cases) {
    // The three sizes differ, so an extent on the wrong axis shows up in the bounds.
    MeshSpec s = Shape(c.shape, {2, 3, 4});
    s.taper = c.taper;
    s.bands = c.bands;
    s.hub = 0.6f;
    Mesh m;
    std::string error;
    ASSERT_TRUE(MeshGen::Build(s, m, &error)) << c.shape << ": " << error;
    ExpectOutwardFaces(m, true, c.shape);
    const Vec3 size = m.bounds.size();
    EXPECT_NEAR(size.x, 2, 1e-4f) << c.shape;
    EXPECT_NEAR(size.y, 3, 1e-4f) << c.shape;
    EXPECT_NEAR(size.z, 4, 1e-4f) << c.shape;
    EXPECT_NEAR(glm::length(m.bounds.center()), 0, 1e-4f) << c.shape << " is centred";
  }
}

TEST(MeshGen, TowerWindowsAndCylinderHubUseTheSecondColour) {
  for (const char* shape : {"tower", "cylinder"}) {
    MeshSpec s = Shape(shape, {4, 12, 4});
    s.bands = 4;
    s.hub = 0.5f;
    // The tower is 12 high and centred, so it runs from y = -6 to 6. A lift of 6 ends the plain
    // base at y = 0, the limit tested below.
    s.lift = 6;  // a tower's plain base: no windows in its lower half
    s.color = {1, 0, 0, 1};
    s.color2 = {0, 1, 0, 1};
    Mesh m;
    ASSERT_TRUE(MeshGen::Build(s, m));
    int second = 0;
    for (size_t i = 0; i < m.colors.size(); ++i) {
      // The first colour is pure red and the second pure green, so the green channel tells them
      // apart.
      const bool window = Color(m.colors[i]).g > 0.5f;
      second += window ? 1 : 0;
      if (window && s.shape == "tower") {
        EXPECT_GT(m.positions[i].y, -1e-4f) << "a window in the plain base";
      }
    }
    // Both colours must occur: neither no vertex nor every vertex may have the second one.
    EXPECT_GT(second, 0) << shape;
    EXPECT_LT(second, static_cast<int>(m.colors.size())) << shape;
  }
}

TEST(MeshGen, PrismSplitsItsProfileAtTheGlassLine) {
  // A car-like side profile: hood, windscreen, roof, rear window (not convex).
  MeshSpec s = Shape("prism", {2, 1, 1});
  s.points = {{0, 0.3f, 2}, {0, 0.9f, 2}, {0, 1.0f, 0.8f}, {0, 1.5f, 0.2f}, {0, 1.5f, -1}, {0, 1.0f, -1.7f}, {0, 0.3f, -2}};
  // The split lies between the heights 1.0 and 1.5, so the windscreen and the rear window cross it
  // and have to be cut there.
  s.split = 1.05f;
  s.taper = 0.8f;
  s.color = {1, 0, 0, 1};
  s.color2 = {0, 0, 1, 1};
  Mesh m;
  std::string error;
  ASSERT_TRUE(MeshGen::Build(s, m, &error)) << error;
  ExpectOutwardFaces(m, false, "prism");
  EXPECT_NEAR(m.bounds.size().x, 2, 1e-4f);
  EXPECT_NEAR(m.bounds.min.y, 0.3f, 1e-4f);
  EXPECT_NEAR(m.bounds.max.y, 1.5f, 1e-4f);
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    const uint32_t i = m.indices[t];
    // Once cut, a triangle lies on one side of the split, and the mean height of its corners tells
    // which.
    const float y = (m.positions[i].y + m.positions[m.indices[t + 1]].y + m.positions[m.indices[t + 2]].y) / 3;
    const bool glass = Color(m.colors[i]).b > 0.5f;
    // The level roof has a normal y of 1 and keeps the body colour although it is above the split.
    // The windscreen rises 0.5 over 0.6, which gives about 0.77, so it stays glass.
    const bool roof = Vec3(m.normals[i]).y > 0.985f;
    EXPECT_EQ(glass, y > s.split && !roof) << "triangle " << t / 3 << " at height " << y;
  }
}

TEST(MeshGen, RibbonSpansItsLineWithACrown) {
  MeshSpec s = Road(100);
  s.camber = 0.02f;
  s.thickness = 0.5f;
  Mesh m;
  ASSERT_TRUE(MeshGen::Build(s, m));
  ExpectOutwardFaces(m, false, "ribbon");
  EXPECT_NEAR(m.bounds.min.x, -7, 1e-4f);
  EXPECT_NEAR(m.bounds.max.x, 7, 1e-4f);
  EXPECT_NEAR(m.bounds.min.z, -100, 1e-4f);
  EXPECT_NEAR(m.bounds.max.z, 0, 1e-4f);
  float y = 0;
  // The road has an underside 0.5 lower; the height returned must be that of the top.
  ASSERT_TRUE(MeshGen::HeightAt(m, 0, -50, y));
  EXPECT_NEAR(y, 0, 1e-4f);
  ASSERT_TRUE(MeshGen::HeightAt(m, 6.5f, -50, y));
  // The crown drops 0.02 for each unit from the middle: 6.5 x 0.02 = 0.13.
  EXPECT_NEAR(y, -0.13f, 1e-4f);
  EXPECT_FALSE(MeshGen::HeightAt(m, 7.5f, -50, y));
}

TEST(MeshGen, RibbonHolesDashesAndNarrowing) {
  {  // a hole over the left lane, 20 long: nothing under it, road beside it
    MeshSpec s = Road(100);
    // Four numbers make a hole: from 40 to 60 along the line, and from -7 to 0 across it. That is
    // z = -60 to -40, so z = -62 still has road on the left.
    s.holes = {40, 60, -7, 0};
    s.thickness = 0.5f;
    Mesh m;
    ASSERT_TRUE(MeshGen::Build(s, m));
    float y = 0;
    EXPECT_FALSE(MeshGen::HeightAt(m, -3, -50, y));
    EXPECT_TRUE(MeshGen::HeightAt(m, 3, -50, y));
    EXPECT_TRUE(MeshGen::HeightAt(m, -3, -62, y));
    EXPECT_NEAR(TopArea(m), 14 * 100 - 7 * 20, 0.01f);
  }
  {  // dashes of 3 with gaps of 2 cover three fifths of the line
    MeshSpec s = Road(100);
    s.inner = -0.1f;
    s.outer = 0.1f;
    s.dash = 3;
    s.gap = 2;
    Mesh m;
    ASSERT_TRUE(MeshGen::Build(s, m));
    // Each period of 5 holds a dash of 3, so 20 periods give 60 of length at a width of 0.2, an
    // area of 12.
    EXPECT_NEAR(TopArea(m), 0.2f * 100 * 0.6f, 0.01f);
  }
  {  // a width scale of 0.5 at the far end halves the road there
    MeshSpec s = Road(100);
    // There is one scale for each point. Only the last, at z = 0, is halved, so the half width
    // there is about 3.5: 3.4 is on the road and 3.6 is off it.
    s.widthScale.assign(s.points.size(), 1.0f);
    s.widthScale.back() = 0.5f;
    Mesh m;
    ASSERT_TRUE(MeshGen::Build(s, m));
    float y = 0;
    EXPECT_TRUE(MeshGen::HeightAt(m, 3.4f, -0.01f, y));
    EXPECT_FALSE(MeshGen::HeightAt(m, 3.6f, -0.01f, y));
    EXPECT_TRUE(MeshGen::HeightAt(m, 6.9f, -100, y));
  }
}

TEST(MeshGen, RibbonKeepsItsWidthThroughABend) {
  MeshSpec s;
  s.shape = "ribbon";
  s.inner = -5;
  s.outer = 5;
  for (int i = 0; i <= 30; ++i) {  // a quarter circle of radius 60
    const float a = 1.5707963f * static_cast<float>(i) / 30.0f;
    s.points.push_back({60 - 60 * std::cos(a), 0, 60 * std::sin(a)});
  }
  Mesh m;
  ASSERT_TRUE(MeshGen::Build(s, m));
  const float area = TopArea(m);
  // Width times the length of the middle line, about 942, equals the quarter ring between the
  // radii 55 and 65. Sections not square to the bend would narrow the ribbon and lose area.
  EXPECT_NEAR(area, 10 * 60 * 1.5707963f, 10 * 60 * 1.5707963f * 0.01f);
}

TEST(MeshGen, BadParametersGiveAnEmptyMeshAndAReason) {
  struct Case {
    MeshSpec spec;
    const char* reason;
  };
  MeshSpec unknown = Shape("blob", {1, 1, 1});
  MeshSpec onePoint = Road(100);
  onePoint.points.resize(1);
  MeshSpec scales = Road(100);
  scales.widthScale = {1, 1};
  MeshSpec holes = Road(100);
  holes.holes = {1, 2, 3};
  MeshSpec flat = Shape("box", {1, 0, 1});
  MeshSpec crossing = Shape("prism", {1, 1, 1});
  // Seen from the side, the two edges meeting at y = -1 pass through the bottom edge, at z = 2.5
  // and z = 1.5.
  crossing.points = {{0, 0, 0}, {0, 0, 4}, {0, 3, 4}, {0, -1, 2}, {0, 3, 0}};
  const Case cases[] = {{unknown, "unknown mesh shape"}, {onePoint, "at least 2"}, {scales, "widthScale"},
                        {holes, "fours"},                {flat, "positive size"}, {crossing, "crosses itself"}};
  for (const Case& c : cases) {
    Mesh m;
    std::string error;
    EXPECT_FALSE(MeshGen::Build(c.spec, m, &error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // A failed build leaves no partial geometry behind.
    EXPECT_TRUE(m.indices.empty() && m.positions.empty()) << c.reason;
  }
}

TEST(MeshGen, IdenticalSpecsShareOneMesh) {
  const size_t before = MeshGen::SharedCount();
  {
    MeshSpec a = Shape("box", {3, 3, 3});
    MeshSpec b = a;
    MeshSpec c = a;
    c.color = {0.5f, 0.5f, 0.5f, 1};
    auto ma = MeshGen::Shared(a), mb = MeshGen::Shared(b), mc = MeshGen::Shared(c);
    EXPECT_EQ(ma.get(), mb.get());
    EXPECT_NE(ma.get(), mc.get());
    // Equal specs a and b add one mesh, and the other colour of c adds a second.
    EXPECT_EQ(MeshGen::SharedCount(), before + 2);
  }
  // The handles went out of scope with the block, so the share itself must not keep a mesh alive.
  EXPECT_EQ(MeshGen::SharedCount(), before) << "released meshes leave the share";
}

}  // namespace
}  // namespace dl
