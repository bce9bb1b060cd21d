/*
 * Plays the music, the one-shot effects, the skid loop and the engine loop, each through an audio
 * source of its own on this object. Awake reads the two stored on/off switches, and Start then
 * builds the sources with them. The skid and engine loops are started once and from then on
 * controlled by volume, the engine's by LateUpdate every frame. The methods that play or switch
 * sound check their source first, so a call before Start makes no sound and does not crash.
 */
#include "game/sound/SoundManager.h"

#include <algorithm>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Readouts.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/services/PrefsStore.h"
#include "game/car/MyCarControl.h"
#include "game/flow/UIGamePanel.h"
#include "game/track/GroundManager.h"

namespace dl {

DL_DEFINE_COMPONENT(SoundManager);

namespace {

// A stored switch: anything but 0 counts as on.
int ReadSwitch(const char* key) { return PrefsStore::GetInt(key, 1) == 0 ? 0 : 1; }

// Play-on-awake is off, so a source sounds only when Play or PlayOneShot is called on it.
AudioSource* AddSource(GameObject& g, bool loop, float volume) {
  auto* s = g.AddComponent<AudioSource>();
  s->SetLoop(loop);
  s->SetPlayOnAwake(false);
  s->SetVolume(volume);
  return s;
}

}  // namespace

void SoundManager::DescribeEngineFields(FieldTable<SoundManager>& t) {
  t.Add("engineClip", &SoundManager::engineClip);
  t.Add("engineVolume", &SoundManager::engineVolume);
  t.Add("engineIdleLevel", &SoundManager::engineIdleLevel);
  t.Add("engineFullLevelSpeed", &SoundManager::engineFullLevelSpeed);
  t.Add("engineIdlePitch", &SoundManager::engineIdlePitch);
  t.Add("enginePitchPerSpeed", &SoundManager::enginePitchPerSpeed);
  t.Add("engineMaxPitch", &SoundManager::engineMaxPitch);
  t.Add("engineFadeSeconds", &SoundManager::engineFadeSeconds);
}

void SoundManager::Awake() {
  instance = this;
  fxVolume_ = ReadSwitch(kFxKey);
  bgmVolume_ = ReadSwitch(kBgmKey);
  Readouts::Add(this, "sound.bgm", [this](TraceWriter& w) { w.String(bgmClipName()); });
  Readouts::Add(this, "sound.fx", [this](TraceWriter& w) { w.Int(fxVolume_); });
  Readouts::Add(this, "sound.engine.volume", [this](TraceWriter& w) { w.Number(engineLevel_); });
  // Reads as 1 until Start has made the engine source.
  Readouts::Add(this, "sound.engine.pitch", [this](TraceWriter& w) {
    w.Number(gameEngineAudio_ ? gameEngineAudio_->pitch() : 1.0f);
  });
  Readouts::Add(this, "sound.skid", [this](TraceWriter& w) { w.Bool(skidAudible_); });
  Readouts::Add(this, "sound.plays.coin", [this](TraceWriter& w) { w.Int(coinPlays_); });
  Readouts::Add(this, "sound.plays.booster", [this](TraceWriter& w) { w.Int(boosterPlays_); });
  Readouts::Add(this, "sound.plays.tick", [this](TraceWriter& w) { w.Int(tickPlays_); });
  Readouts::Add(this, "sound.plays.jingle", [this](TraceWriter& w) { w.Int(jinglePlays_); });
}

void SoundManager::Start() {
  // The effect clips are loaded once and kept, so playing one later needs no lookup by name.
  click_ = AudioDevice::LoadClip(uiButtonClip);
  coin_ = AudioDevice::LoadClip(coinGetClip);
  booster_ = AudioDevice::LoadClip(boosterClip);
  tick_ = AudioDevice::LoadClip(tickClip);
  jingle_ = AudioDevice::LoadClip(jingleClip);
  AudioDevice::LoadStream(racingBgmClip);  // opened now: the play button reads no file

  gameFxAudio_ = AddSource(gameObject(), false, static_cast<float>(fxVolume_));
  // Starts at volume 0 and keeps looping; PlaySkidSound only raises or lowers it.
  gameSkidAudio_ = AddSource(gameObject(), true, 0);
  gameSkidAudio_->SetClip(skidClip);
  gameSkidAudio_->Play();
  gameEngineAudio_ = AddSource(gameObject(), true, 0);  // runs silently until a run
  gameEngineAudio_->SetClip(engineClip);
  gameEngineAudio_->SetPitch(EnginePitch(0));
  gameEngineAudio_->Play();
  gameBgmAudio_ = AddSource(gameObject(), true, static_cast<float>(bgmVolume_));
  gameBgmAudio_->SetBus(AudioDevice::Bus::Music);  // under the player's music level
  gameBgmAudio_->SetStream(true);                   // read from its file as it plays, never held whole
  gameBgmAudio_->SetClip(lobbyBgmClip);
  gameBgmAudio_->Play();
}

// Whether the engine should be heard now: effects on, a run under way outside the lobby, the car
// not dropped or paused, and game time moving. When one of these fails, LateUpdate fades the
// engine out instead of cutting it.
bool SoundManager::EngineLive() const {
  const MyCarControl* car = MyCarControl::instance;
  const GroundManager* ground = GroundManager::instance;
  return fxVolume_ > 0 && car && ground && ground->groundState() != GroundState::LOBBY &&
         car->gameState != MyGameState::Drop && !car->isPause && Time::timeScale() > 0;
}

// Rises in a straight line from the idle level to full, all scaled by engineVolume. With volume
// 0.8, idle level 0.25 and full-level speed 100, speed 50 gives 0.8 * (0.25 + 0.75 * 0.5) = 0.5.
// Speeds past the full-level speed add nothing, and a full-level speed of 0 or less means full
// level at any speed, which also avoids dividing by zero.
float SoundManager::EngineLevel(float speed) const {
  const float share = engineFullLevelSpeed > 0 ? std::max(speed, 0.0f) / engineFullLevelSpeed : 1.0f;
  const float idle = std::clamp(engineIdleLevel, 0.0f, 1.0f);
  return std::clamp(engineVolume, 0.0f, 1.0f) * std::min(1.0f, idle + (1 - idle) * share);
}

// With idle pitch 0.8 and 0.01 per unit of speed, speed 50 gives 1.3, unless engineMaxPitch is
// lower. A negative speed counts as standing still.
float SoundManager::EnginePitch(float speed) const {
  return std::min(engineIdlePitch + enginePitchPerSpeed * std::max(speed, 0.0f), engineMaxPitch);
}

void SoundManager::LateUpdate() {
  if (!gameEngineAudio_) return;
  const MyCarControl* car = MyCarControl::instance;
  const float speed = car ? car->accelator : 0.0f;
  const float target = EngineLive() ? EngineLevel(speed) : 0.0f;
  // Eased at a steady rate in real time, so pauses and the slow motion of a
  // drift fade it as quickly as anything else.
  const float rate = engineFadeSeconds > 0 ? std::max(engineVolume, 0.0f) / engineFadeSeconds : 1e9f;
  // With volume 0.8 and a fade of 0.4 s the rate is 2 per second, so a 0.02 s frame moves the
  // level by 0.04. Without a fade time the rate is so large that the target is reached in one
  // step.
  const float step = rate * Time::unscaledDeltaTime();
  // min and max stop the step at the target, so the level cannot overshoot and swing around it.
  engineLevel_ = target > engineLevel_ ? std::min(target, engineLevel_ + step) : std::max(target, engineLevel_ - step);
  gameEngineAudio_->SetVolume(engineLevel_);
  // At level 0 the pitch is left as it was, since nobody hears it.
  if (engineLevel_ > 0) gameEngineAudio_->SetPitch(EnginePitch(speed));
}

void SoundManager::OnDestroy() {
  // The readouts registered in Awake capture this object, so they have to go before it does.
  Readouts::RemoveOwner(this);
  if (instance == this) instance = nullptr;
}

const std::string& SoundManager::bgmClipName() const {
  // A reference is returned, so the empty name must outlive the call; a temporary would dangle.
  static const std::string kNone;
  return gameBgmAudio_ ? gameBgmAudio_->clipName() : kNone;
}

void SoundManager::PlayFx(const AudioClip* clip) {
  if (gameFxAudio_) gameFxAudio_->PlayOneShot(clip);
}

void SoundManager::UIClickPlay() { PlayFx(click_); }

void SoundManager::PlayCoinGetSound() {
  // Counts requests, not audible sounds: it goes up even with effects off or before Start has made
  // the source.
  ++coinPlays_;
  PlayFx(coin_);
}

void SoundManager::PlayBoosterSound() {
  ++boosterPlays_;
  PlayFx(booster_);
}

void SoundManager::PlayTick() {
  ++tickPlays_;
  PlayFx(tick_);
}

void SoundManager::PlayJingle() {
  ++jinglePlays_;
  PlayFx(jingle_);
}

void SoundManager::PlaySkidSound(bool isPlay) {
  // The switch is applied here because the skid source has its own volume, which WriteFx does not
  // touch.
  skidAudible_ = isPlay && fxVolume_ > 0;
  if (gameSkidAudio_) gameSkidAudio_->SetVolume(skidAudible_ ? 1.0f : 0.0f);
}

void SoundManager::PlayBgm(const std::string& clip) {
  if (!gameBgmAudio_) return;
  gameBgmAudio_->SetClip(clip);
  gameBgmAudio_->Play();
}

void SoundManager::PlayLobbyBGM() { PlayBgm(lobbyBgmClip); }
void SoundManager::PlayRacingBGM() { PlayBgm(racingBgmClip); }

// Sets only the one-shot source; the engine follows the switch by itself, as EngineLive reads
// fxVolume_ every frame.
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
  // The panel may not exist, and the switch is changed and stored either way.
  if (UIGamePanel::instance) UIGamePanel::instance->ResetSoundVolume();
}

void SoundManager::ChangeBGMVolume() {
  bgmVolume_ = bgmVolume_ == 0 ? 1 : 0;
  WriteBgm();
}

// The music switch flips and the effects copy it, so the two always end up alike: music on with
// effects off becomes both off, music off with effects on becomes both on.
void SoundManager::ChangeAllVolume() {
  ChangeBGMVolume();
  fxVolume_ = bgmVolume_;
  WriteFx();
  if (UIGamePanel::instance) UIGamePanel::instance->ResetSoundVolume();
}

}  // namespace dl
