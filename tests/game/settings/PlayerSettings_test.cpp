// The player's settings page: each setting changed by its buttons applies at
// once (audio buses, display, camera), is stored under its own plain key and
// reads back after a restart; `--settings` values set a run without storing.
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Settings.h"
#include "engine/os/Display.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "game/car/MyCarControl.h"
#include "game/settings/PlayerSettings.h"
#include "game/sound/SoundManager.h"
#include "game/track/CameraControl.h"
#include "game/windows/UISettings.h"
#include "support/GameFixture.h"

namespace dl {
namespace {

using V = PlayerSettings::Values;

// What the engine is running with now.
struct Applied {
  // Bus levels are fractions where the settings hold percent, so a music level of 70 is expected
  // here as 0.7.
  float music, effects;
  int frameCap;
  float renderScale;
  bool vsync;
  // The default lets the rows that don't touch anti-aliasing leave out their last value and still
  // expect it on.
  bool antiAliasing = true;
};
// Reads the audio device and the display rather than PlayerSettings, so a value that was kept but
// not applied is caught. The values are positional and must stay in the order of Applied's fields.
Applied Engine() {
  return {AudioDevice::BusLevel(AudioDevice::Bus::Music), AudioDevice::BusLevel(AudioDevice::Bus::Effects),
          Display::frameCap(), Display::renderScale(), Display::vsync(), Display::antiAliasing()};
}

// Starts the settings layer again from the store, as the next start does.
void Restart() {
  PrefsStore::Close();
  // Puts the engine back to its defaults before loading, so a level or cap seen afterwards came
  // from Load and is not left over from the clicks. Load has to stay last, or these resets would
  // overwrite what it applies.
  Display::Reset();
  AudioDevice::SetBusLevel(AudioDevice::Bus::Music, 1);
  AudioDevice::SetBusLevel(AudioDevice::Bus::Effects, 1);
  PlayerSettings::Load();
}

class SettingsPage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g.Click("OptionBtn"));
    ASSERT_TRUE(g.Click("SettingsBtn"));  // the options' second page
  }
  void TearDown() override {
    // These run settings outlive the fixture's world and win over stored values, so one left set
    // would leak into the next test. They are cleared before Restart so that its Load no longer
    // sees them.
    for (const char* k : {PlayerSettings::kMusicLevelSetting, PlayerSettings::kFrameCapSetting,
                          PlayerSettings::kMenuFrameCapSetting})
      Settings::Set(k, nullptr);
    Restart();  // the next test starts from its own empty store
  }
  UISettings& page() { return *g.panel().settingsUI; }
  test::GameWorld g;
};

TEST_F(SettingsPage, EachSettingAppliesAtOnceShowsItsValueAndSurvivesARestart) {
  struct Case {
    const char* button;
    int presses;
    V expect;
    Applied engine;
    // Picks the label that belongs to the row's button; it is resolved against the open page when
    // the text is compared.
    Text* UISettings::*text;
    const char* shown;
  };
  // Every row starts from 100, 100, 60, 100, motion full and vsync on. Volume moves by 10 and
  // stops at its ends: three presses down give 70, one up stays at 100, and the eleventh press
  // down stays at 0. The frame cap goes round 60, 120, 0 (shown as OFF), 30. Seven presses on the
  // render scale end at 50, its least value.
  const Case cases[] = {
      {"MusicDownBtn", 3, {70, 100, 60, 100, false, true}, {0.7f, 1, 60, 1, true}, &UISettings::musicText, "70%"},
      {"FXUpBtn", 1, {100, 100, 60, 100, false, true}, {1, 1, 60, 1, true}, &UISettings::effectsText, "100%"},
      {"FXDownBtn", 11, {100, 0, 60, 100, false, true}, {1, 0, 60, 1, true}, &UISettings::effectsText, "0%"},
      {"FrameCapBtn", 1, {100, 100, 120, 100, false, true}, {1, 1, 120, 1, true}, &UISettings::frameCapText,
       "120 FPS"},
      {"FrameCapBtn", 2, {100, 100, 0, 100, false, true}, {1, 1, 0, 1, true}, &UISettings::frameCapText, "OFF"},
      {"FrameCapBtn", 3, {100, 100, 30, 100, false, true}, {1, 1, 30, 1, true}, &UISettings::frameCapText,
       "30 FPS"},
      {"RenderScaleDownBtn", 7, {100, 100, 60, 50, false, true}, {1, 1, 60, 0.5f, true},
       &UISettings::renderScaleText, "50%"},
      {"ReducedMotionBtn", 1, {100, 100, 60, 100, true, true}, {1, 1, 60, 1, true},
       &UISettings::reducedMotionText, "ON"},
      {"VSyncBtn", 1, {100, 100, 60, 100, false, false}, {1, 1, 60, 1, false}, &UISettings::vsyncText, "OFF"},
      {"AntiAliasingBtn", 1, {100, 100, 60, 100, false, true, false}, {1, 1, 60, 1, true, false},
       &UISettings::antiAliasingText, "OFF"},
      {"AntiAliasingBtn", 2, {100, 100, 60, 100, false, true, true}, {1, 1, 60, 1, true, true},
       &UISettings::antiAliasingText, "ON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.button << " x" << c.presses);
    Restart();
    // The previous row left its values in the store; without their keys the next Load falls back
    // to the defaults that the rows count from.
    for (const char* k : {PlayerSettings::kMusicLevelKey, PlayerSettings::kEffectsLevelKey,
                          PlayerSettings::kFrameCapKey, PlayerSettings::kRenderScaleKey,
                          PlayerSettings::kReducedMotionKey, PlayerSettings::kVsyncKey,
                          PlayerSettings::kAntiAliasingKey})
      PrefsStore::DeleteKey(k);
    Restart();
    // The page stays open across rows and Restart changes the values behind it, so it is refreshed
    // before its buttons are pressed.
    page().Refresh();
    for (int i = 0; i < c.presses; ++i) ASSERT_TRUE(g.Click(c.button));
    for (int round = 0; round < 2; ++round) {  // as changed, then after a restart
      SCOPED_TRACE(round ? "after a restart" : "at once");
      const V& v = PlayerSettings::current();
      EXPECT_EQ(v.musicLevel, c.expect.musicLevel);
      EXPECT_EQ(v.effectsLevel, c.expect.effectsLevel);
      EXPECT_EQ(v.frameCap, c.expect.frameCap);
      EXPECT_EQ(v.renderScale, c.expect.renderScale);
      EXPECT_EQ(v.reducedMotion, c.expect.reducedMotion);
      EXPECT_EQ(v.vsync, c.expect.vsync);
      EXPECT_EQ(v.antiAliasing, c.expect.antiAliasing);
      const Applied e = Engine();
      EXPECT_FLOAT_EQ(e.music, c.engine.music);
      EXPECT_FLOAT_EQ(e.effects, c.engine.effects);
      EXPECT_EQ(e.frameCap, c.engine.frameCap);
      EXPECT_FLOAT_EQ(e.renderScale, c.engine.renderScale);
      EXPECT_EQ(e.vsync, c.engine.vsync);
      EXPECT_EQ(e.antiAliasing, c.engine.antiAliasing);
      page().Refresh();
      EXPECT_EQ((page().*c.text)->text, c.shown);
      // Sets up the second round: the same expectations must now hold from the store alone.
      Restart();
    }
  }
}

TEST_F(SettingsPage, TheMusicLevelIsHeardOnTopOfTheMusicSwitchAndTheBackKeyCloses) {
  namespace fs = std::filesystem;
  // Without copy options this throws if a clip is already there, and it must come before Init,
  // which loads the clips.
  fs::copy(fs::path(DL_TEST_SOURCE_DIR) / "assets" / "Sounds", fs::path(Paths::AssetDir()) / "Sounds");
  AudioDevice::Init(true);  // the clips load again, now that they are there
  SoundManager::instance->PlayLobbyBGM();
  ASSERT_TRUE(g.Click("MusicDownBtn"));
  ASSERT_TRUE(g.Click("MusicDownBtn"));
  AudioSource* music = SoundManager::instance->gameBgmAudio();
  // Two presses take the level from 100 to 80, and the voice's volume has the bus level multiplied
  // in: 1 * 0.8. The voice is asked for anew at each check because starting the music again gives
  // the source another one.
  EXPECT_NEAR(AudioDevice::Volume(music->voice()), 0.8f, 1e-4);
  SoundManager::instance->ChangeBGMVolume();  // the switch off: silent whatever the level
  EXPECT_FLOAT_EQ(AudioDevice::Volume(music->voice()), 0);
  SoundManager::instance->ChangeBGMVolume();
  EXPECT_NEAR(AudioDevice::Volume(music->voice()), 0.8f, 1e-4);
  // The switch stores 1, not 80; the fallback of -1 tells a missing key from a switch that is off.
  EXPECT_EQ(PrefsStore::GetInt(SoundManager::kBgmKey, -1), 1) << "the switch keeps its own key and values";

  EXPECT_EQ(g.Screens(), std::vector<std::string>{"settings"});
  g.Key(Key::Escape);
  EXPECT_EQ(g.Screens(), std::vector<std::string>{"options"}) << "back where it was opened from";
}

TEST_F(SettingsPage, ReducedMotionDropsTheSwoopTheFieldOfViewPunchAndTheBoosterFlash) {
  ASSERT_TRUE(g.Click("ReducedMotionBtn"));
  // Closes the pages in the reverse of the order SetUp opened them, leaving the lobby free to
  // start a race.
  ASSERT_TRUE(g.Click("SettingsCloseBtn"));
  ASSERT_TRUE(g.Click("OptionCloseBtn"));
  g.StartRace();
  CameraControl& cam = *CameraControl::instance;
  // With full motion the swoop takes about a second, so being at the race position straight after
  // the start means it was skipped.
  EXPECT_EQ(cam.camPos, cam.inGameCamPos) << "the race view at once";
  const float fov = Camera::main()->fieldOfView;
  cam.SetCameraStepFOV(fov - 20);
  // Long enough for a whole one-second step at 60 frames a second, so a step that did run would
  // show as 20 degrees less.
  g.Frames(90);
  EXPECT_FLOAT_EQ(Camera::main()->fieldOfView, fov);
  g.panel().ShowBoosterEffect(true);
  const GameObject* tint = g.world().FindByPath("UIGamePanel/BoosterEffect/Tint");
  // Tells a renamed or missing object from a hidden one before it is dereferenced.
  ASSERT_NE(tint, nullptr);
  EXPECT_FALSE(tint->activeInHierarchy()) << "no full-screen tint; the streaks stand (SpeedStreaks_test)";
}

TEST_F(SettingsPage, SettingsValuesSetTheRunWithoutStoringAndBadStoredValuesComeIntoRange) {
  Settings::Set(PlayerSettings::kMusicLevelSetting, 40);
  Settings::Set(PlayerSettings::kFrameCapSetting, 120);
  PrefsStore::SetInt(PlayerSettings::kRenderScaleKey, 10);  // below the least scale
  PrefsStore::SetInt(PlayerSettings::kEffectsLevelKey, 250);
  PrefsStore::SetInt(PlayerSettings::kMusicLevelKey, 90);
  // Stored and run values are only taken up by Load, so nothing set above counts until here.
  Restart();
  EXPECT_EQ(PlayerSettings::current().musicLevel, 40);
  EXPECT_EQ(PlayerSettings::current().frameCap, 120);
  EXPECT_EQ(Display::frameCap(), 120);
  // Levels and scales are clamped to the nearest end: 10 becomes 50 and 250 becomes 100.
  EXPECT_EQ(PlayerSettings::current().renderScale, 50);
  EXPECT_EQ(PlayerSettings::current().effectsLevel, 100);
  EXPECT_EQ(PrefsStore::GetInt(PlayerSettings::kMusicLevelKey, -1), 90) << "the stored value stays";
  EXPECT_FALSE(PrefsStore::HasKey(PlayerSettings::kFrameCapKey));
  PrefsStore::SetInt(PlayerSettings::kFrameCapKey, 45);  // not a cap the page offers
  // The run setting of 120 would hide the stored 45. A cap is picked from a fixed set rather than
  // clamped, so 45 gives the default 60, not the nearest choice.
  Settings::Set(PlayerSettings::kFrameCapSetting, nullptr);
  Restart();
  EXPECT_EQ(PlayerSettings::current().frameCap, 60);
}

// The menus' cap paces the window only while the game says it is in its
// menus, and never above the game's own cap.
TEST_F(SettingsPage, TheMenuFrameCapPacesOnlyTheMenusAndNeverAboveTheGamesCap) {
  Settings::Set(PlayerSettings::kMenuFrameCapSetting, 30);
  Restart();
  EXPECT_EQ(PlayerSettings::current().menuFrameCap, 30);
  EXPECT_FALSE(PrefsStore::HasKey(PlayerSettings::kMenuFrameCapKey));
  Display::SetInMenus(true);
  EXPECT_EQ(Display::activeFrameCap(), 30);
  // Taken before the switch to compare with; only the fact that it changes matters, not by how
  // much.
  const uint32_t revision = Display::revision();
  Display::SetInMenus(false);  // a race
  EXPECT_NE(Display::revision(), revision) << "the window paces again at the next swap";
  EXPECT_EQ(Display::activeFrameCap(), 60);

  Display::SetInMenus(true);
  // 0 means no cap, so it must not count as the lower number: with 0 and 30 the menus run at 30.
  PlayerSettings::SetFrameCap(0);  // uncapped races, capped menus
  EXPECT_EQ(Display::activeFrameCap(), 30);
  PlayerSettings::SetFrameCap(60);
  PlayerSettings::SetMenuFrameCap(120);  // the lower of the two
  EXPECT_EQ(Display::activeFrameCap(), 60);
  // For the menus 0 means no cap of their own, which leaves the game's 60.
  PlayerSettings::SetMenuFrameCap(0);  // as the game
  EXPECT_EQ(Display::activeFrameCap(), 60);

  Settings::Set(PlayerSettings::kMenuFrameCapSetting, nullptr);
  // An unknown menu cap falls back to 0, unlike the game's cap, which falls back to 60.
  PrefsStore::SetInt(PlayerSettings::kMenuFrameCapKey, 45);  // not a cap the game offers
  Restart();
  EXPECT_EQ(PlayerSettings::current().menuFrameCap, 0);
  // Unlike the run setting above, which left no key behind, the setter writes to the store, so 30
  // survives the restart.
  PlayerSettings::SetMenuFrameCap(30);
  Restart();
  EXPECT_EQ(PlayerSettings::current().menuFrameCap, 30) << "stored";
}

}  // namespace
}  // namespace dl
