// The race's light and camera on the real scene: each road set's look fades in
// as the car reaches it, a restart shows the first set's at once, play breathes
// the fog in and out, a crash shakes and flashes (not with reduced motion),
// and a fall leaves the camera above the road.
#include "engine/physics/BoxCollider.h"
#include "engine/render/RenderSettings.h"
#include "game/settings/PlayerSettings.h"
#include "game/track/LookFader.h"
#include "game/track/SkyLook.h"
#include "support/RaceFixture.h"

namespace dl {
namespace {

class RaceLook : public ::testing::Test {
 protected:
  void SetUp() override {
    w.Frames(2);
    w.Settle();
  }
  void TearDown() override { PlayerSettings::SetReducedMotion(false); }
  LookFader& fader() { return *LookFader::instance; }
  const RenderSettings& live() { return *fader().liveSettings; }
  const RenderSettings& lookOf(int set) {
    const GameObject* o = set < 0 ? fader().lobbyLook : fader().setLooks[static_cast<size_t>(set)];
    return *o->GetComponent<RenderSettings>();
  }
  // The live settings and the camera's sky show `set`'s look exactly.
  void ExpectShows(int set) {
    const RenderSettings& want = lookOf(set);
    EXPECT_EQ(live().fogEnd, want.fogEnd) << "set " << set;
    EXPECT_EQ(live().ambientColor, want.ambientColor) << "set " << set;
    EXPECT_EQ(live().sunDirection, want.sunDirection) << "set " << set;
    const GameObject* o = set < 0 ? fader().lobbyLook : fader().setLooks[static_cast<size_t>(set)];
    EXPECT_EQ(w.camera().skyTop, o->GetComponent<SkyLook>()->skyTop) << "set " << set;
  }
  GameObject* CrashIntoABuilding() {
    GameObject* g = w.world().CreateObject("Building");
    g->SetLayer(LayerMask::NameToLayer("GroundBuilding"));
    g->transform.SetPosition(w.car().transform().position());
    auto* box = g->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {6, 6, 6};
    return g;
  }
  test::RaceWorld w;
};

TEST_F(RaceLook, EachSetsLookFadesInAsTheCarReachesItAndARestartShowsTheFirstAtOnce) {
  ASSERT_EQ(fader().setLooks.size(), 3u);
  EXPECT_EQ(fader().shownSet(), -1);
  ExpectShows(-1);
  EXPECT_NE(lookOf(0).fogEnd, lookOf(2).fogEnd) << "the sets differ";
  w.StartRace();
  EXPECT_EQ(fader().shownSet(), -1) << "the lobby's light until the race's road comes near";
  // Play brings the race's road near at once (the lobby road jumps back under
  // the car), so its light starts to fade in on the first frames.
  ASSERT_TRUE(w.RunUntil([&] { return fader().shownSet() == 0; }, 3));
  const LoadControl* start = w.ground().loadMaps[0].startLoadControl;
  EXPECT_LT(start->position().z - start->lenth(), fader().enterAhead + 2.0f);
  ASSERT_TRUE(w.RunUntil([&] { return fader().fadeProgress() >= 1.0f; }, 600));
  ExpectShows(0);
  // On through the first set into the second.
  ASSERT_TRUE(w.RunUntil([&] { return fader().shownSet() == 1; }, 6000));
  EXPECT_EQ(w.ground().mapCnt, 1);
  w.Frames(10);
  EXPECT_GT(fader().fadeProgress(), 0.0f);
  EXPECT_LT(fader().fadeProgress(), 1.0f) << "faded, not cut";
  ASSERT_TRUE(w.RunUntil([&] { return fader().fadeProgress() >= 1.0f; }, 600));
  ExpectShows(1);
  w.ground().ReStartRacing(GroundState::INGAME);
  EXPECT_EQ(fader().shownSet(), 0);
  ExpectShows(0);
  w.ground().StartLobbyRacing();
  ExpectShows(-1);
}

TEST_F(RaceLook, ACrashShakesAndFlashesButNotWithReducedMotion) {
  for (bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
    PlayerSettings::SetReducedMotion(reduced);
    w.ground().ReStartRacing(GroundState::INGAME);
    w.car().StartRacing(false);
    w.rig().PositionUpdateComplete();
    w.Frames(30);
    const float fogBefore = live().fogEnd;
    GameObject* building = CrashIntoABuilding();
    w.Frames(3);
    ASSERT_EQ(w.car().gameState, MyGameState::Drop);
    const Vec3 rest = w.car().transform().position() + w.rig().camPos;
    const float off = glm::length(w.rig().transform().position() - rest);
    if (reduced) {
      EXPECT_EQ(w.rig().shakeLeft(), 0.0f);
      EXPECT_EQ(off, 0.0f);
      EXPECT_EQ(fader().flashAmount(), 0.0f);
      EXPECT_EQ(live().fogEnd, fogBefore);
    } else {
      EXPECT_GT(w.rig().shakeLeft(), 0.0f);
      EXPECT_GT(off, 0.01f);
      EXPECT_GT(fader().flashAmount(), 0.0f);
      EXPECT_LT(live().fogEnd, fogBefore) << "the flash whitens the picture";
    }
    // Both die away by themselves, game paused or not.
    w.Frames(60);
    EXPECT_EQ(w.rig().shakeLeft(), 0.0f);
    EXPECT_EQ(fader().flashAmount(), 0.0f);
    EXPECT_EQ(live().fogEnd, fogBefore);
    EXPECT_EQ(w.rig().transform().position(), w.car().transform().position() + w.rig().camPos);
    w.world().Destroy(building);
    w.car().OnGamePause(false);
  }
}

TEST_F(RaceLook, AFallingCarLeavesTheCameraAboveTheRoad) {
  w.StartRace();
  w.Frames(90);
  const float camY = w.rig().transform().position().y;
  for (GameObject* s : w.ground().loadParentObj->children()) s->SetActive(false);
  ASSERT_TRUE(w.RunUntil([&] { return w.panel().showGameEndCalls > 0; }, 600)) << "the fall ends in the result";
  EXPECT_LT(w.car().transform().position().y, test::kRoadTop - 15) << "the car fell well below the road";
  // The car may sink a frame's worth before the drop is called.
  EXPECT_GE(w.rig().transform().position().y, camY - w.rig().fallSink - 1.5f);
  EXPECT_GT(w.rig().transform().position().y, test::kRoadTop) << "the camera stays over the road";
  // The next run follows the car again.
  w.ground().ReStartRacing(GroundState::INGAME);
  w.car().StartRacing(false);
  w.Frames(60);
  EXPECT_NEAR(w.rig().transform().position().y, w.car().transform().position().y + w.rig().camPos.y, 1e-3f);
}

}  // namespace
}  // namespace dl
