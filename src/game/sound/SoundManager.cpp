#include "game/sound/SoundManager.h"

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Readouts.h"
#include "engine/scene/GameObject.h"
#include "engine/services/PrefsStore.h"
#include "game/flow/UIGamePanel.h"

namespace dl {

DL_DEFINE_COMPONENT(SoundManager);

namespace {

// A stored switch: anything but 0 counts as on.
int ReadSwitch(const char* key) { return PrefsStore::GetInt(key, 1) == 0 ? 0 : 1; }

AudioSource* AddSource(GameObject& g, bool loop, float volume) {
  auto* s = g.AddComponent<AudioSource>();
  s->SetLoop(loop);
  s->SetPlayOnAwake(false);
  s->SetVolume(volume);
  return s;
}

}  // namespace

void SoundManager::Awake() {
  instance = this;
  fxVolume_ = ReadSwitch(kFxKey);
  bgmVolume_ = ReadSwitch(kBgmKey);
  Readouts::Add(this, "sound.bgm", [this](TraceWriter& w) { w.String(bgmClipName()); });
  Readouts::Add(this, "sound.fx", [this](TraceWriter& w) { w.Int(fxVolume_); });
}

void SoundManager::Start() {
  click_ = AudioDevice::LoadClip(uiButtonClip);
  coin_ = AudioDevice::LoadClip(coinGetClip);
  booster_ = AudioDevice::LoadClip(boosterClip);
  tick_ = AudioDevice::LoadClip(tickClip);
  jingle_ = AudioDevice::LoadClip(jingleClip);

  gameFxAudio_ = AddSource(gameObject(), false, static_cast<float>(fxVolume_));
  gameSkidAudio_ = AddSource(gameObject(), true, 0);
  gameSkidAudio_->SetClip(skidClip);
  gameSkidAudio_->Play();
  gameBgmAudio_ = AddSource(gameObject(), true, static_cast<float>(bgmVolume_));
  gameBgmAudio_->SetBus(AudioDevice::Bus::Music);  // under the player's music level
  gameBgmAudio_->SetClip(lobbyBgmClip);
  gameBgmAudio_->Play();
}

void SoundManager::OnDestroy() {
  Readouts::RemoveOwner(this);
  if (instance == this) instance = nullptr;
}

const std::string& SoundManager::bgmClipName() const {
  static const std::string kNone;
  return gameBgmAudio_ ? gameBgmAudio_->clipName() : kNone;
}

void SoundManager::PlayFx(const AudioClip* clip) {
  if (gameFxAudio_) gameFxAudio_->PlayOneShot(clip);
}

void SoundManager::UIClickPlay() { PlayFx(click_); }

void SoundManager::PlayCoinGetSound() {
  ++coinSoundCalls;
  PlayFx(coin_);
}

void SoundManager::PlayBoosterSound() {
  ++boosterSoundCalls;
  PlayFx(booster_);
}

void SoundManager::PlayTick() {
  ++tickSoundCalls;
  PlayFx(tick_);
}

void SoundManager::PlayJingle() {
  ++jingleSoundCalls;
  PlayFx(jingle_);
}

void SoundManager::PlaySkidSound(bool isPlay) {
  skidAudible = isPlay && fxVolume_ > 0;
  if (gameSkidAudio_) gameSkidAudio_->SetVolume(skidAudible ? 1.0f : 0.0f);
}

void SoundManager::PlayBgm(const std::string& clip) {
  if (!gameBgmAudio_) return;
  gameBgmAudio_->SetClip(clip);
  gameBgmAudio_->Play();
}

void SoundManager::PlayLobbyBGM() { PlayBgm(lobbyBgmClip); }
void SoundManager::PlayRacingBGM() { PlayBgm(racingBgmClip); }

void SoundManager::WriteFx() {
  PrefsStore::SetInt(kFxKey, fxVolume_);
  if (gameFxAudio_) gameFxAudio_->SetVolume(static_cast<float>(fxVolume_));
}

void SoundManager::WriteBgm() {
  PrefsStore::SetInt(kBgmKey, bgmVolume_);
  if (gameBgmAudio_) gameBgmAudio_->SetVolume(static_cast<float>(bgmVolume_));
}

void SoundManager::ChangeFXVolume() {
  fxVolume_ = fxVolume_ == 0 ? 1 : 0;
  WriteFx();
  if (UIGamePanel::instance) UIGamePanel::instance->ResetSoundVolume();
}

void SoundManager::ChangeBGMVolume() {
  bgmVolume_ = bgmVolume_ == 0 ? 1 : 0;
  WriteBgm();
}

void SoundManager::ChangeAllVolume() {
  ChangeBGMVolume();
  fxVolume_ = bgmVolume_;
  WriteFx();
  if (UIGamePanel::instance) UIGamePanel::instance->ResetSoundVolume();
}

}  // namespace dl
