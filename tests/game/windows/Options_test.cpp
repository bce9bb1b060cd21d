// The options window in the real scene: the switches showing the stored
// settings once the window has opened, the effects and music switches, the
// advert settings and its notice marker, and the windows' own audio sources
// following the effects switch.
#include "engine/audio/AudioSource.h"
#include "engine/core/Readouts.h"
#include "engine/ui/Animator.h"
#include "game/sound/SoundManager.h"
#include "game/windows/UICarport.h"
#include "game/windows/UIOption.h"
#include "support/GameFixture.h"

namespace dl {
namespace {

using Screens = std::vector<std::string>;

// Each test gets a fixture and game world of its own, so the order of the tests does not matter to
// the window's state.
class Options : public ::testing::Test {
 protected:
  UIOption& options() { return *g.panel().optionUI; }
  SoundManager& sound() { return *SoundManager::instance; }
  // A failed click leaves only this helper, not the test that called it; the expectations after
  // the call then run against a window that did not open.
  void Open() {
    ASSERT_TRUE(g.Click("OptionBtn"));
    g.Seconds(0.5f);  // the opening animation has ended
  }
  test::GameWorld g;
};

TEST_F(Options, TheSwitchesShowTheStoredSettingsOnceTheWindowHasOpened) {
  struct Case {
    int fx, bgm;
    const char* fxState;
    const char* bgmState;
  };
  // The cases share one world, so each starts from the settings the one before left. From the
  // second to the third, effects go 0 to 1 and music 1 to 0.
  for (const Case c : {Case{1, 1, "OptionBtnOn", "OptionBtnOn"}, Case{0, 1, "OptionBtnOff", "OptionBtnOn"},
                       Case{1, 0, "OptionBtnOn", "OptionBtnOff"}}) {
    SCOPED_TRACE(testing::Message() << "effects " << c.fx << " music " << c.bgm);
    // The change calls take no value and flip the setting, hence the comparison first. They run
    // while the window is closed, so it is the opening that has to bring the switches into line.
    if (sound().fxVolume() != c.fx) sound().ChangeFXVolume();
    if (sound().bgmVolume() != c.bgm) sound().ChangeBGMVolume();
    Open();
    EXPECT_EQ(options().effectAni->currentStateName(), c.fxState);
    EXPECT_EQ(options().soundAni->currentStateName(), c.bgmState);
    ASSERT_TRUE(g.Click("OptionCloseBtn"));
    EXPECT_EQ(g.Screens(), Screens{"lobby"});
  }
}

TEST_F(Options, EachPressOfASwitchTogglesItsStoredSettingAndMovesTheSwitch) {
  Open();
  struct Case {
    const char* button;
    const char* key;
    Animator* (*ani)(UIOption&);
  };
  const Case cases[] = {{"OptionEffectBtn", "FXVolume", [](UIOption& o) { return o.effectAni; }},
                        {"OptionBGMBtn", "BGMVolume", [](UIOption& o) { return o.soundAni; }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Both settings start on, so three presses give 0, 1, 0. The default of -1 matches neither
    // value, which makes a key that was not stored fail too.
    for (int want : {0, 1, 0}) {
      ASSERT_TRUE(g.Click(c.button));
      EXPECT_EQ(PrefsStore::GetInt(c.key, -1), want);
      EXPECT_EQ(c.ani(options())->currentStateName(), want ? "OptionBtnOn" : "OptionBtnOff");
    }
  }
  // Both loops ended on 0. The stored numbers were checked above; these two lines check that the
  // sound manager and the music source itself followed.
  EXPECT_EQ(sound().fxVolume(), 0);
  EXPECT_FLOAT_EQ(sound().gameBgmAudio()->volume(), 0);
  g.Key(Key::Escape);
  EXPECT_EQ(g.Screens(), Screens{"lobby"});
}

TEST_F(Options, TheAdvertSettingsClearTheNoticeForGoodHereAndInTheLobby) {
  UIMainWin& lobby = *g.panel().mainUI;
  EXPECT_TRUE(lobby.alarmObj->activeSelf());
  Open();
  EXPECT_FALSE(lobby.alarmObj->activeSelf());  // the options button takes the lobby's marker down
  EXPECT_TRUE(options().alarmObj->activeSelf());
  EXPECT_FALSE(options().g_sound2->activeSelf());
  EXPECT_EQ(options().t_Text2->text, "Setting");
  // The read-out is a running count, so it is compared with its value just before the press.
  const int64_t calls = Readouts::IntOf("ads.pointWindows");
  ASSERT_TRUE(g.Click("OptionADBtn"));
  EXPECT_EQ(Readouts::IntOf("ads.pointWindows"), calls + 1);
  EXPECT_FALSE(options().alarmObj->activeSelf());
  EXPECT_EQ(PrefsStore::GetInt("AlarmShow", -1), 0);

  ASSERT_TRUE(g.Click("OptionCloseBtn"));
  EXPECT_FALSE(lobby.alarmObj->activeSelf());
  // Opening a second time shows that the marker stays down because of the stored 0, and was not
  // merely hidden in the window that was open.
  Open();
  EXPECT_FALSE(options().alarmObj->activeSelf());
}

// Each window's own sounds follow the effects switch, set while it was shown or not.
TEST(WindowSounds, TheGarageShopAndOptionsSourcesFollowTheEffectsSwitch) {
  test::GameWorld g;
  UIGamePanel& panel = g.panel();
  struct Window {
    const char* name;
    GameObject* root;
    const char* open;
    const char* close;
  };
  const Window windows[] = {
      {"garage", &panel.carportUI->gameObject(), "CarPortBtn", "CarportCloseBtn"},
      {"shop", &panel.shopUI->gameObject(), "ShopBtn", "ShopCloseBtn"},
      {"options", &panel.optionUI->gameObject(), "OptionBtn", "OptionCloseBtn"},
  };
  std::vector<AudioSource*> sources;
  for (const Window& w : windows) {
    // The sources join windows that already exist and are still hidden, so a volume change that
    // reached active objects alone would miss them.
    sources.push_back(
        g.world().CreateChild(*w.root, std::string(w.name) + "Sound")->AddComponent<AudioSource>());
  }
  SoundManager::instance->ChangeFXVolume();  // off, with every window hidden
  for (size_t i = 0; i < std::size(windows); ++i) {
    SCOPED_TRACE(windows[i].name);
    EXPECT_FLOAT_EQ(sources[i]->volume(), 0);
    ASSERT_TRUE(g.Click(windows[i].open));
    // Checked again once the window is up, since opening it must not bring the volume back.
    EXPECT_FLOAT_EQ(sources[i]->volume(), 0);
    ASSERT_TRUE(g.Click(windows[i].close));
  }
  ASSERT_TRUE(g.Click("OptionBtn"));
  g.Seconds(0.5f);
  ASSERT_TRUE(g.Click("OptionEffectBtn"));  // on, from the options window
  // The garage and the shop are closed during this press and the options window is open, so both
  // situations are covered for switching on.
  for (size_t i = 0; i < std::size(windows); ++i) EXPECT_FLOAT_EQ(sources[i]->volume(), 1) << windows[i].name;
}

}  // namespace
}  // namespace dl
