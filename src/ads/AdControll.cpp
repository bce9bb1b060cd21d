/*
 * Keeps a single shared advert object behind I(): a live cached instance comes first, then one
 * found in an active scene, and last a newly created object. The banner operations only count
 * their calls and note whether a banner is wanted.
 */
#include "ads/AdControll.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/World.h"

namespace dl {

DL_REGISTER_COMPONENT(AdControll);

AdControll* AdControll::I() {
  if (_instance && _instance->isActiveAndEnabled()) return _instance;
  World& world = World::Get();
  for (const auto& scene : world.scenes()) {
    if (!scene->active()) continue;
    for (GameObject* root : scene->roots())
      if (auto* found = root->GetComponentInChildren<AdControll>()) {
        _instance = found;
        return _instance;
      }
  }
  GameObject* obj = world.CreateObject("AdControll");
  world.DontDestroyOnLoad(*obj);
  // Nothing here assigns _instance: the return relies on Awake having done so.
  obj->AddComponent<AdControll>();
  return _instance;
}

void AdControll::Awake() {
  if (_instance && _instance != this && _instance->isActiveAndEnabled()) {
    Destroy(&gameObject());  // one orchestrator per run
    return;
  }
  _instance = this;
}

void AdControll::OnDestroy() {
  // A duplicate that Awake destroyed must not clear the survivor's pointer.
  if (_instance == this) _instance = nullptr;
}

void AdControll::BannerLoad() {
  ++bannerLoadCalls;
  bannerWanted = true;
}

void AdControll::BannerHide() {
  ++bannerHideCalls;
  bannerWanted = false;
}

}  // namespace dl
