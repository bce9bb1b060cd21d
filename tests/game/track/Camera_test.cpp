// The camera rig on the real scene: the field-of-view steps, the direct
// setting and the swoop from the lobby view to the race view.
#include "support/RaceFixture.h"

namespace dl {
namespace {

constexpr float kDt = 0.01f;  // scaled seconds per frame

class CameraRig : public ::testing::Test {
 protected:
  void SetUp() override {
    w.Frames(2);
    w.car().OnGamePause(true);  // no drift or booster touches the view meanwhile
  }
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i) w.ScaledFrame(kDt);
  }
  float fov() { return w.camera().fieldOfView; }
  test::RaceWorld w;
};

TEST_F(CameraRig, AStepTakesOneSecondFromWhereTheLastOneWasCut) {
  w.rig().SetCameraFOV(80);
  w.rig().SetCameraStepFOV(60);
  Run(0.5f);
  EXPECT_NEAR(fov(), 70, 0.3f);
  const float from = fov();
  w.rig().SetCameraStepFOV(90);
  Run(0.5f);
  EXPECT_NEAR(fov(), from + (90 - from) * 0.5f, 0.3f);
  Run(0.49f);
  EXPECT_LT(fov(), 90);
  Run(0.03f);
  EXPECT_EQ(fov(), 90);
}

TEST_F(CameraRig, SettingTheViewDirectlyCutsAStepShort) {
  w.rig().SetCameraFOV(80);
  w.rig().SetCameraStepFOV(60);
  Run(0.3f);
  w.rig().SetCameraFOV(80);
  Run(1.0f);
  EXPECT_EQ(fov(), 80);
}

TEST_F(CameraRig, AStepToTheCurrentValueEndsAtOnce) {
  w.rig().SetCameraFOV(75);
  w.rig().SetCameraStepFOV(75);
  Run(0.02f);
  w.camera().fieldOfView = 50;  // a finished step no longer writes
  Run(0.2f);
  EXPECT_EQ(fov(), 50);
}

TEST_F(CameraRig, TheSwoopEndsBehindAndAboveTheCarFollowingItsHeight) {
  CameraControl& rig = w.rig();
  EXPECT_EQ(rig.camPos, rig.lobbyCamPos);
  w.car().OnGamePause(false);
  rig.SetGameCamera();
  Run(0.5f);
  EXPECT_NE(rig.camPos, rig.lobbyCamPos);
  EXPECT_NE(rig.camPos, rig.inGameCamPos);
  // Half way it passes the car's side.
  EXPECT_NEAR(rig.camPos.x, -12.0f, 0.6f);
  EXPECT_NEAR(rig.camPos.y, 6.0f, 0.3f);
  EXPECT_NEAR(rig.camPos.z, -6.0f, 1.0f);
  Run(0.55f);
  EXPECT_EQ(rig.camPos, rig.inGameCamPos);
  const Vec3 e = rig.transform().localEulerAngles();
  EXPECT_NEAR(e.x, rig.inGameCamRot.x, 1e-3f);
  EXPECT_NEAR(rig.transform().position().y, w.car().transform().position().y + rig.inGameCamPos.y, 1e-3f);
  rig.SetLobbyCamera();
  EXPECT_EQ(rig.camPos, rig.lobbyCamPos);
}

}  // namespace
}  // namespace dl
