// Meshes built ahead of use: template copies stay unbuilt until asked, the
// prebuild leaves its first frame alone, then builds within its share of each
// frame, and Finish builds what is left.
#include <gtest/gtest.h>

#include <vector>

#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/MeshPrebuild.h"
#include "support/EngineFixture.h"

namespace dl::test {
namespace {

class MeshPrebuildTest : public WorldTest {
 protected:
  // A template with `n` boxes of distinct sizes (so each is a mesh of its own), and a copy of it.
  GameObject* CopyOfBoxes(int n) {
    GameObject* tpl = world.CreateObject("Boxes", &world.templateStore());
    for (int i = 0; i < n; ++i) {
      auto* mf = world.CreateChild(*tpl, "Box")->AddComponent<MeshFilter>();
      mf->size = {1.0f + static_cast<float>(i), 1, 1};
    }
    return world.Instantiate(*tpl);
  }
  static std::vector<MeshFilter*> Filters(GameObject& root) {
    std::vector<MeshFilter*> out;
    for (GameObject* ch : root.children()) out.push_back(ch->GetComponent<MeshFilter>());
    return out;
  }
  static int Built(const std::vector<MeshFilter*>& fs) {
    int n = 0;
    for (const MeshFilter* mf : fs) n += mf->built() ? 1 : 0;
    return n;
  }
};

TEST_F(MeshPrebuildTest, BuildsNothingInItsFirstFrameThenWithinItsShareAndFinishBuildsTheRest) {
  GameObject* copy = CopyOfBoxes(5);
  const auto filters = Filters(*copy);
  EXPECT_EQ(Built(filters), 0) << "an active copy of an unbuilt template builds nothing by itself";

  auto* pre = world.CreateObject("Prebuild")->AddComponent<MeshPrebuild>();
  pre->frameBudgetTriangles = 1;  // one mesh a frame
  pre->Queue(*copy);
  EXPECT_EQ(pre->queued(), 5u);
  Frames(1);
  EXPECT_EQ(Built(filters), 0) << "the frame it arrives in is left alone";
  Frames(2);
  EXPECT_EQ(Built(filters), 2);
  EXPECT_TRUE(filters[0]->built() && filters[1]->built()) << "in tree order";
  pre->Finish();
  EXPECT_TRUE(pre->done());
  EXPECT_EQ(Built(filters), 5);
  Frames(2);  // nothing left: frames pass quietly

  // What is built already is not queued again.
  pre->Queue(*copy);
  EXPECT_TRUE(pre->done());
}

TEST_F(MeshPrebuildTest, EachFrameBuildsItsShareOfTrianglesHoweverFastTheMachine) {
  // What is ready in which frame decides when colliders join the physics:
  // it must follow the work done, never the clock, or a replay drives another race.
  GameObject* copy = CopyOfBoxes(12);
  const auto filters = Filters(*copy);
  const size_t perBox = MeshFilter::MeshOf(*CopyOfBoxes(1)->children()[0])->triangleCount();
  ASSERT_GT(perBox, 0u);
  auto* pre = world.CreateObject("Prebuild")->AddComponent<MeshPrebuild>();
  pre->frameBudgetTriangles = static_cast<int>(3 * perBox);
  pre->Queue(*copy);
  Frames(1);
  for (int frame = 1; frame <= 4; ++frame) {
    Frames(1);
    EXPECT_EQ(Built(filters), 3 * frame) << "frame " << frame << ": three boxes' worth, however quick they were";
  }
}

TEST_F(MeshPrebuildTest, CopiesShareTheMeshOnceBuiltWhicheverIsBuiltFirst) {
  GameObject* a = CopyOfBoxes(1);
  GameObject* b = world.Instantiate(*a);
  MeshFilter* fa = Filters(*a)[0];
  MeshFilter* fb = Filters(*b)[0];
  ASSERT_FALSE(fb->built());
  const Mesh* mesh = fb->mesh().get();
  EXPECT_GT(mesh->positions.size(), 0u);
  EXPECT_EQ(fa->mesh().get(), mesh) << "identical fields give one mesh";
  GameObject* c = world.Instantiate(*b);
  EXPECT_TRUE(Filters(*c)[0]->built()) << "a copy of a built filter takes its mesh at once";
  EXPECT_EQ(Filters(*c)[0]->mesh().get(), mesh);
}

}  // namespace
}  // namespace dl::test
