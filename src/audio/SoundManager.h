// Music and the shared sound effects. MINIMAL VERSION: only the effect
// operations the race calls, each recording the call; the sound work fills
// in the audio sources, the clips and the volume settings.
// Called by the car (skid, booster) and the coins; reads nothing.
#pragma once

#include "platform/Behaviour.h"

namespace dl {

class SoundManager : public Behaviour {
  DL_COMPONENT(SoundManager)

 public:
  static inline SoundManager* instance = nullptr;

  void Awake() override;
  void OnDestroy() override;

  void PlaySkidSound(bool isPlay);  // the skid loop audible or silent
  void PlayBoosterSound();          // one shot
  void PlayCoinGetSound();          // one shot

  bool skidAudible = false;
  int boosterSoundCalls = 0;
  int coinSoundCalls = 0;
};

}  // namespace dl
