// The engine loop on the real scene's car and sound manager: silent in the
// lobby, heard in a run with its pitch and level following the car's speed,
// and faded out while paused, fallen, frozen under an advert or with the
// effects switched off; the player's effects level scales what is heard.
#include <algorithm>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Readouts.h"
#include "engine/core/Time.h"
#include "support/RaceFixture.h"

namespace dl {
namespace {

// The race world with the shipped clips beside its scene.
test::RaceOptions WithSounds() {
  test::RaceOptions opt;
  opt.editAssets = [](const test::fs::path& assets) {
    namespace fs = std::filesystem;
    fs::copy(fs::path(DL_TEST_SOURCE_DIR) / "assets" / "Sounds", assets / "Sounds", fs::copy_options::recursive);
  };
  return opt;
}

class EngineSound : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioDevice::Init(true);  // the clips load again, from this world's assets
    w.Frames(2);
    w.Settle();
  }
  void TearDown() override { AudioDevice::Shutdown(); }
  SoundManager& sound() { return *SoundManager::instance; }
  AudioSource& engine() { return *sound().gameEngineAudio(); }
  float Heard() { return AudioDevice::Volume(engine().voice()); }
  float Pitch() { return AudioDevice::Pitch(engine().voice()); }
  // Frames long enough for any fade to finish.
  void Fade() { w.Frames(static_cast<int>(sound().engineFadeSeconds * 60) + 2); }
  // A race under way at cruising speed.
  void Cruise() {
    w.StartRace();
    w.car().StartRacing(false);
    ASSERT_TRUE(w.RunUntil([&] { return w.car().accelator >= w.car().maxAccel - 1e-4f; }, 1200));
    Fade();
  }
  test::RaceWorld w{WithSounds()};
};

TEST_F(EngineSound, SilentInTheLobbyAndFollowsTheSpeedInARun) {
  ASSERT_NE(sound().gameEngineAudio(), nullptr);
  ASSERT_GT(sound().engineVolume, 0) << "the scene gives the engine its level";
  EXPECT_TRUE(engine().IsPlaying());  // the loop runs silently from the first frame
  w.Frames(30);
  EXPECT_FLOAT_EQ(Heard(), 0);

  w.StartRace();
  w.car().StartRacing(false);
  // While the car gathers speed the pitch rises with it, as the scene maps it.
  std::vector<float> pitches;
  for (int i = 0; i < 600 && w.car().accelator < w.car().maxAccel - 1e-4f; ++i) {
    w.Frames(1);
    if (Heard() > 0) {
      pitches.push_back(Pitch());
      ASSERT_NEAR(Pitch(), sound().EnginePitch(w.car().accelator), 1e-4f);
    }
  }
  ASSERT_GT(pitches.size(), 10u);
  EXPECT_TRUE(std::is_sorted(pitches.begin(), pitches.end()));
  EXPECT_GT(pitches.back(), pitches.front() + 0.1f);
  Fade();
  EXPECT_NEAR(Heard(), sound().EngineLevel(w.car().accelator), 1e-4f);
  EXPECT_GT(Heard(), sound().EngineLevel(0));  // louder at speed than at a standstill
  EXPECT_NE(Readouts::ValueOf("sound.engine.pitch"), "1");
}

TEST_F(EngineSound, PauseAdvertFallAndTheLobbySilenceIt) {
  Cruise();
  const float cruising = Heard();
  ASSERT_GT(cruising, 0);
  MyCarControl& car = w.car();

  car.OnGamePause(true);
  w.Frames(1);
  EXPECT_LT(Heard(), cruising);  // fading, not cut
  EXPECT_GT(Heard(), 0);
  Fade();
  EXPECT_FLOAT_EQ(Heard(), 0);
  car.OnGamePause(false);
  Fade();
  EXPECT_NEAR(Heard(), cruising, 1e-4f);

  const float scale = Time::timeScale();
  Time::SetTimeScale(0);  // a full-screen advert holds the game
  Fade();
  EXPECT_FLOAT_EQ(Heard(), 0);
  Time::SetTimeScale(scale);
  Fade();
  EXPECT_GT(Heard(), 0);

  car.gameState = MyGameState::Drop;  // fallen or crashed
  Fade();
  EXPECT_FLOAT_EQ(Heard(), 0);
  car.gameState = MyGameState::None;
  w.ground().SetGroundState(GroundState::LOBBY);
  Fade();
  EXPECT_FLOAT_EQ(Heard(), 0);
}

TEST_F(EngineSound, FollowsTheEffectsSwitchAndTheEffectsLevel) {
  Cruise();
  const float cruising = Heard();
  ASSERT_GT(cruising, 0);
  sound().ChangeFXVolume();  // off
  Fade();
  EXPECT_FLOAT_EQ(Heard(), 0);
  sound().ChangeFXVolume();  // on again
  Fade();
  EXPECT_NEAR(Heard(), cruising, 1e-4f);

  AudioDevice::SetBusLevel(AudioDevice::Bus::Effects, 0.5f);
  EXPECT_NEAR(Heard(), cruising * 0.5f, 1e-4f);
  AudioDevice::SetBusLevel(AudioDevice::Bus::Effects, 1);
}

}  // namespace
}  // namespace dl
