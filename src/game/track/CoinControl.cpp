/*
 * A pickup hides the visible child first and switches the whole object off later; enabling the
 * object again undoes the first step.
 */
#include "game/track/CoinControl.h"

#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "game/GameLayers.h"
#include "game/car/MyCarControl.h"
#include "game/sound/SoundManager.h"

namespace dl {

DL_DEFINE_COMPONENT(CoinControl);

void CoinControl::Awake() {
  // Without a child, a pickup still counts and sounds; there is just nothing to hide.
  coinObj = gameObject().childCount() > 0 ? gameObject().child(0) : nullptr;
  gameObject().GetComponentsInChildren<ParticleSystem>(ps, false);
}

void CoinControl::OnEnable() {
  if (coinObj) coinObj->SetActive(true);
  for (ParticleSystem* p : ps) p->Stop();
}

void CoinControl::OnTriggerEnter(Collider& other) {
  if (other.gameObject().layer() != GameLayers::Car) return;
  if (MyCarControl::instance) MyCarControl::instance->AcquireCoin();
  if (SoundManager::instance) SoundManager::instance->PlayCoinGetSound();
  StartRoutine(IDelayedDisable());
}

Routine CoinControl::IDelayedDisable() {
  // Only the child goes now: this object stays active through the wait, so the burst has
  // kDisableDelay seconds to show.
  if (coinObj) coinObj->SetActive(false);
  for (ParticleSystem* p : ps) p->Play();
  co_await WaitSeconds(kDisableDelay);
  gameObject().SetActive(false);
}

}  // namespace dl
