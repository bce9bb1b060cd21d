/*
 * Notes the sounds asked for: the skid loop as a switch, the one-shots as counters.
 */
#include "audio/SoundManager.h"

namespace dl {

DL_REGISTER_COMPONENT(SoundManager);

void SoundManager::Awake() { instance = this; }

void SoundManager::OnDestroy() {
  // A later Awake may have taken over.
  if (instance == this) instance = nullptr;
}

void SoundManager::PlaySkidSound(bool isPlay) { skidAudible = isPlay; }
void SoundManager::PlayBoosterSound() { ++boosterSoundCalls; }
void SoundManager::PlayCoinGetSound() { ++coinSoundCalls; }

}  // namespace dl
