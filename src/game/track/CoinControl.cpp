#include "game/track/CoinControl.h"

#include "audio/SoundManager.h"
#include "game/car/MyCarControl.h"
#include "platform/Collider.h"
#include "platform/GameObject.h"
#include "platform/Layers.h"
#include "platform/ParticleSystem.h"

namespace dl {

DL_REGISTER_COMPONENT(CoinControl);

void CoinControl::Awake() {
  coinObj = gameObject().childCount() > 0 ? gameObject().child(0) : nullptr;
  gameObject().GetComponentsInChildren<ParticleSystem>(ps, false);
}

void CoinControl::OnEnable() {
  if (coinObj) coinObj->SetActive(true);
  for (ParticleSystem* p : ps) p->Stop();
}

void CoinControl::OnTriggerEnter(Collider& other) {
  if (other.gameObject().layer() != Layers::Car) return;
  if (MyCarControl::instance) MyCarControl::instance->AcquireCoin();
  if (SoundManager::instance) SoundManager::instance->PlayCoinGetSound();
  StartRoutine(IDelayedDisable());
}

Routine CoinControl::IDelayedDisable() {
  if (coinObj) coinObj->SetActive(false);
  for (ParticleSystem* p : ps) p->Play();
  co_await WaitSeconds(kDisableDelay);
  gameObject().SetActive(false);
}

}  // namespace dl
