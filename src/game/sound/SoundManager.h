// Music and the shared effects through four sources on its own object (one-
// shots, the endless skid loop, the engine loop, music) and the stored effects
// and music switches ("FXVolume", "BGMVolume"). Called by buttons, the car, the
// coins and the HUD; on an effects change the game panel re-applies it to the
// windows. Every frame the engine loop follows the car (MyCarControl's speed
// and run state, GroundManager's road state, the time scale).
#pragma once

#include <string>

#include "engine/scene/Behaviour.h"

namespace dl {

class AudioClip;
class AudioSource;

class SoundManager : public Behaviour {
  DL_COMPONENT(SoundManager)

 public:
  static inline SoundManager* instance = nullptr;

  // ---- scene settings: clip names under assets/Sounds ----
  std::string lobbyBgmClip = "LobbyBGM";
  std::string racingBgmClip = "RacingBGM";
  std::string uiButtonClip = "Click";
  std::string boosterClip = "Booster";
  std::string skidClip = "Skid";
  std::string coinGetClip = "Coin";
  std::string tickClip = "Tick";      // the result's count-downs and counting reward
  std::string jingleClip = "Jingle";  // the result coming up

  static void DescribeFields(FieldTable<SoundManager>& t) {
    DescribeEngineFields(t);
    t.Add("lobbyBgmClip", &SoundManager::lobbyBgmClip);
    t.Add("racingBgmClip", &SoundManager::racingBgmClip);
    t.Add("uiButtonClip", &SoundManager::uiButtonClip);
    t.Add("boosterClip", &SoundManager::boosterClip);
    t.Add("skidClip", &SoundManager::skidClip);
    t.Add("coinGetClip", &SoundManager::coinGetClip);
    t.Add("tickClip", &SoundManager::tickClip);
    t.Add("jingleClip", &SoundManager::jingleClip);
  }

  // ---- scene settings: the engine loop (assets/Scenes/D.json sets them; as
  // they stand here the engine is never heard). Speeds are the car's speed
  // value `accelator`, world units per 1/50 s; pitch is a speed factor. ----
  std::string engineClip = "Engine";
  float engineVolume = 0;           // 0..1: the source's volume at full level
  float engineIdleLevel = 0;        // 0..1: share of engineVolume at a standstill in a run
  float engineFullLevelSpeed = 1;   // speed from which it is at full level
  float engineIdlePitch = 1;        // pitch at a standstill
  float enginePitchPerSpeed = 0;    // pitch gained per unit of speed
  float engineMaxPitch = 1;         // pitch it never goes above
  float engineFadeSeconds = 0.15f;  // real seconds from silent to full level, and back
  static void DescribeEngineFields(FieldTable<SoundManager>& t);

  // Stored keys of the two switches.
  static constexpr const char* kFxKey = "FXVolume";
  static constexpr const char* kBgmKey = "BGMVolume";

  void Awake() override;  // reads the two switches
  void Start() override;  // adds the four sources; skid, engine and lobby music start
  void LateUpdate() override;  // the engine loop follows the car's speed of this frame
  void OnDestroy() override;

  int fxVolume() const { return fxVolume_; }    // 1 on, 0 off
  int bgmVolume() const { return bgmVolume_; }  // 1 on, 0 off
  // The volume a window's own audio sources take under the effects switch.
  static float WindowFxVolume() { return instance && instance->fxVolume_ == 0 ? 0.0f : 1.0f; }

  void UIClickPlay();
  // The click on the scene's sound manager, if there is one (button handlers).
  static void Click() {
    if (instance) instance->UIClickPlay();
  }
  void PlayCoinGetSound();
  void PlayBoosterSound();
  void PlayTick();    // one short tick on the effects source
  void PlayJingle();  // the result's jingle on the effects source
  // The skid loop never stops; this makes it audible (and effects on) or silent.
  void PlaySkidSound(bool isPlay);
  // Music from the start of the clip, also when that clip already plays.
  void PlayLobbyBGM();
  void PlayRacingBGM();

  void ChangeFXVolume();   // toggles effects
  void ChangeBGMVolume();  // toggles music
  void ChangeAllVolume();  // toggles music, effects follow it

  AudioSource* gameFxAudio() const { return gameFxAudio_; }
  AudioSource* gameSkidAudio() const { return gameSkidAudio_; }
  AudioSource* gameBgmAudio() const { return gameBgmAudio_; }
  AudioSource* gameEngineAudio() const { return gameEngineAudio_; }
  // Whether the engine should be heard now: effects on, a run on the road
  // (not the lobby), the car neither fallen nor paused, the game not frozen
  // under a full-screen advert.
  bool EngineLive() const;
  // The engine's level and pitch for a speed while live (level 0..engineVolume).
  float EngineLevel(float speed) const;
  float EnginePitch(float speed) const;
  // The music clip playing ("" before the first frame).
  const std::string& bgmClipName() const;


 private:
  // Published as read-outs: "sound.skid" and "sound.plays.<effect>".
  bool skidAudible_ = false;
  int coinPlays_ = 0;
  int boosterPlays_ = 0;
  int tickPlays_ = 0;
  int jinglePlays_ = 0;
  void PlayFx(const AudioClip* clip);
  void PlayBgm(const std::string& clip);
  void WriteFx();
  void WriteBgm();

  int fxVolume_ = 1;
  int bgmVolume_ = 1;
  AudioSource* gameFxAudio_ = nullptr;
  AudioSource* gameSkidAudio_ = nullptr;
  AudioSource* gameBgmAudio_ = nullptr;
  AudioSource* gameEngineAudio_ = nullptr;
  float engineLevel_ = 0;  // the engine source's volume now, eased towards its target
  const AudioClip* click_ = nullptr;  // loaded at the first frame: playing reads no file
  const AudioClip* coin_ = nullptr;
  const AudioClip* booster_ = nullptr;
  const AudioClip* tick_ = nullptr;    // a missing clip warns once at load and plays nothing
  const AudioClip* jingle_ = nullptr;
};

}  // namespace dl
