// The race camera and the roadside buildings: on the shipped City road, a car
// that leaves the road beside them (steered off to either side, sooner or
// later) never takes the camera inside one, through the fall or crash and the
// result that shows over the scene.
#include <cmath>
#include <filesystem>

#include "engine/physics/BoxCollider.h"
#include "game/track/CameraControl.h"
#include "support/RaceFixture.h"

namespace dl {
namespace {

namespace fs = std::filesystem;

// How far inside the nearest building box of a live segment `p` lies (world
// units, > 0 inside), read from the colliders themselves; -1e9 with none near.
float DepthInBuildings(GroundManager& gm, const Vec3& p) {
  float deepest = -1e9f;
  for (GameObject* seg : gm.loadParentObj->children()) {
    if (!seg->activeSelf()) continue;
    for (GameObject* c : seg->children()) {
      if (c->name() != "Buildings") continue;
      for (GameObject* b : c->children()) {
        const auto* box = b->GetComponent<BoxCollider>();
        if (!box || b->layer() != LayerMask::NameToLayer("GroundBuilding")) continue;
        const Vec3 q = b->transform.InverseTransformPoint(p) - box->center;
        const Vec3 half = box->size * 0.5f;
        const float d = std::min({half.x - std::fabs(q.x), half.y - std::fabs(q.y), half.z - std::fabs(q.z)});
        deepest = std::max(deepest, d);
      }
    }
  }
  return deepest;
}

TEST(RaceCamera, StaysOutsideTheBuildingsWhenTheCarLeavesTheRoadBesideThem) {
  test::RaceOptions o;
  o.lobbyLength = 1200;  // as the shipped City start
  o.editAssets = [](const fs::path& assets) {
    const fs::path shipped = fs::path(DL_TEST_SOURCE_DIR) / "assets" / "Prefabs" / "Segments" / "City";
    fs::copy(shipped, assets / "Prefabs" / "Segments" / "City",
            fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  };
  int nearBuildings = 0;  // runs whose camera came within 10 units of a building
  for (const MyCarTurnState side : {MyCarTurnState::Left, MyCarTurnState::Right}) {
    for (const int straightFrames : {10, 100, 180}) {
      SCOPED_TRACE(testing::Message() << (side == MyCarTurnState::Left ? "left" : "right") << " after "
                                      << straightFrames << " frames");
      test::RaceWorld w(o);
      w.Frames(2);
      w.Settle();
      w.ground().ReStartRacing(GroundState::INGAME);  // the City road, buildings on both sides
      w.car().StartRacing(false);
      w.rig().SetGameCamera();
      w.Frames(straightFrames);
      ASSERT_EQ(w.car().gameState, MyGameState::None) << "still on the road before turning off it";
      float nearest = -1e9f;
      int ended = -1;
      for (int f = 0; f < 900 && (ended < 0 || f < ended + 240); ++f) {
        // Short presses to one side, each shifting the car further over, until it is off.
        if (ended < 0 && f % 30 == 0) w.car().MyCarDrift(side);
        if (ended < 0 && f % 30 == 12) w.car().MyCarDriftEnd();
        w.Frames(1);
        if (ended < 0 && w.car().gameState != MyGameState::None) ended = f;
        const float depth = DepthInBuildings(w.ground(), w.rig().transform().position());
        nearest = std::max(nearest, depth);
        ASSERT_LE(depth, 0.0f) << "the camera is inside a building at frame " << f;
      }
      EXPECT_GE(ended, 0) << "the car left the road";
      if (nearest > -10) ++nearBuildings;
    }
  }
  EXPECT_GE(nearBuildings, 2) << "the runs passed buildings";
}

}  // namespace
}  // namespace dl
