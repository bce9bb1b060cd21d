// The sound manager on the silent audio backend with the shipped clips: its
// three sources, the music switches, the skid loop, and the two stored
// switches; and the windows' own sources following the effects switch.
#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Paths.h"
#include "engine/core/Readouts.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/services/PrefsStore.h"
#include "game/sound/SoundManager.h"
#include "game/windows/UIReward.h"
#include "support/GameFixture.h"
#include "support/TempDir.h"

namespace dl {
namespace {

class Sound : public ::testing::Test {
 protected:
  void SetUp() override {
    oldData_ = Paths::DataDir();
    Paths::SetDataDir(dir_.str());
    PrefsStore::Close();
    AudioDevice::Init(true);
    Readouts::Clear();
    Start();
  }
  void TearDown() override {
    world_.reset();
    AudioDevice::Shutdown();
    PrefsStore::Close();
    Paths::SetDataDir(oldData_);
  }
  // A fresh start of the game: a new world with a sound manager, first frame run.
  void Start() {
    world_.reset();
    world_ = std::make_unique<World>();
    world_->CreateObject("SoundManager")->AddComponent<SoundManager>();
    world_->Tick(1.0f / 60);
  }
  SoundManager& sound() { return *SoundManager::instance; }
  float Volume(AudioSource* s) { return AudioDevice::Volume(s->voice()); }

  test::TempDir dir_;
  std::string oldData_;
  std::unique_ptr<World> world_;
};

TEST_F(Sound, FirstStartPlaysLobbyMusicWithEffectsOnAndTheSkidSilent) {
  EXPECT_EQ(sound().fxVolume(), 1);
  EXPECT_EQ(sound().bgmVolume(), 1);
  EXPECT_EQ(sound().bgmClipName(), "LobbyBGM");
  EXPECT_TRUE(sound().gameBgmAudio()->IsPlaying());
  EXPECT_FLOAT_EQ(Volume(sound().gameBgmAudio()), 1);
  EXPECT_TRUE(sound().gameSkidAudio()->IsPlaying());
  EXPECT_FLOAT_EQ(Volume(sound().gameSkidAudio()), 0);
  EXPECT_EQ(Readouts::ValueOf("sound.bgm"), "\"LobbyBGM\"");
}

TEST_F(Sound, MusicSwitchesRestartTheClipEvenWhenItAlreadyPlays) {
  sound().PlayRacingBGM();
  const VoiceId first = sound().gameBgmAudio()->voice();
  EXPECT_EQ(sound().bgmClipName(), "RacingBGM");
  sound().PlayRacingBGM();
  EXPECT_NE(sound().gameBgmAudio()->voice(), first);
  EXPECT_FALSE(AudioDevice::IsPlaying(first));
  EXPECT_TRUE(sound().gameBgmAudio()->IsPlaying());
  sound().PlayLobbyBGM();
  EXPECT_EQ(sound().bgmClipName(), "LobbyBGM");
}

TEST_F(Sound, TheSkidIsAudibleOnlyWithEffectsOn) {
  sound().PlaySkidSound(true);
  EXPECT_FLOAT_EQ(Volume(sound().gameSkidAudio()), 1);
  sound().ChangeFXVolume();  // effects off: the skid keeps its volume until the next call
  EXPECT_FLOAT_EQ(Volume(sound().gameSkidAudio()), 1);
  sound().PlaySkidSound(true);
  EXPECT_FLOAT_EQ(Volume(sound().gameSkidAudio()), 0);
  sound().PlaySkidSound(false);
  EXPECT_TRUE(sound().gameSkidAudio()->IsPlaying());  // the loop never stops
}

// The result's tick and jingle are effects: one-shots on the effects source, overlapping.
TEST_F(Sound, TheTickAndTheJinglePlayOnTheEffectsSource) {
  ASSERT_FALSE(sound().gameFxAudio()->IsPlaying());
  sound().PlayJingle();
  sound().PlayTick();
  sound().PlayTick();
  EXPECT_TRUE(sound().gameFxAudio()->IsPlaying());
  EXPECT_EQ(test::ReadoutInt("sound.plays.tick"), 2);
  EXPECT_EQ(test::ReadoutInt("sound.plays.jingle"), 1);
}

TEST_F(Sound, EffectsOffSilencesTheEffectsAndIsStoredForTheNextStart) {
  sound().ChangeFXVolume();
  EXPECT_EQ(sound().fxVolume(), 0);
  EXPECT_EQ(PrefsStore::GetInt("FXVolume", 1), 0);
  sound().UIClickPlay();
  sound().PlayCoinGetSound();
  sound().PlayTick();
  sound().PlayJingle();
  EXPECT_FLOAT_EQ(sound().gameFxAudio()->volume(), 0);
  Start();
  EXPECT_EQ(sound().fxVolume(), 0);
  EXPECT_FLOAT_EQ(sound().gameFxAudio()->volume(), 0);
  EXPECT_EQ(sound().bgmVolume(), 1);
}

TEST_F(Sound, ChangeAllFollowsTheMusicSwitchWhateverTheEffectsWere) {
  struct Case {
    int bgm, fx, want;
  };
  for (const Case c : {Case{1, 1, 0}, Case{1, 0, 0}, Case{0, 1, 1}, Case{0, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << "music " << c.bgm << " effects " << c.fx);
    PrefsStore::SetInt("BGMVolume", c.bgm);
    PrefsStore::SetInt("FXVolume", c.fx);
    Start();
    sound().ChangeAllVolume();
    EXPECT_EQ(sound().bgmVolume(), c.want);
    EXPECT_EQ(sound().fxVolume(), c.want);
    EXPECT_EQ(PrefsStore::GetInt("BGMVolume", -1), c.want);
    EXPECT_EQ(PrefsStore::GetInt("FXVolume", -1), c.want);
    EXPECT_FLOAT_EQ(Volume(sound().gameBgmAudio()), static_cast<float>(c.want));
  }
}

TEST(WindowSounds, TheWindowsOwnSourcesFollowTheEffectsSwitch) {
  test::GameWorld g;
  // Every window that has sources of its own: a chime under the reward popup and the result window.
  auto addSource = [&](GameObject& window) {
    GameObject* child = g.world().CreateChild(window, "Chime");
    return child->AddComponent<AudioSource>();
  };
  UIReward& reward = *g.panel().rewardUI;
  AudioSource* chime = addSource(reward.gameObject());
  AudioSource* fanfare = addSource(g.result().gameObject());
  SoundManager::instance->ChangeFXVolume();
  EXPECT_FLOAT_EQ(chime->volume(), 0);
  EXPECT_FLOAT_EQ(fanfare->volume(), 0);
  SoundManager::instance->ChangeFXVolume();
  EXPECT_FLOAT_EQ(chime->volume(), 1);
  SoundManager::instance->ChangeFXVolume();
  chime->SetVolume(1);
  g.panel().ShowRewardWindow(10, true);  // a window applies the switch each time it opens
  EXPECT_FLOAT_EQ(chime->volume(), 0);
}

}  // namespace
}  // namespace dl
