/*
 * Waits in Update through three stages: the game panel exists, one tap has been queued, the start
 * scene is gone. It then hands the plan to SetupAutoplay and destroys its own object, so the
 * handover happens once.
 */
#include "dev/bots/StartTouch.h"

#include "dev/bots/GameAutoplay.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/os/Input.h"
#include "engine/os/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/flow/UIGamePanel.h"

namespace dl {

DL_DEFINE_COMPONENT(StartTouch);

StartTouch* SetupStartTouch(World& world, const AutoplayPlan& plan) {
  GameObject* obj = world.CreateObject("StartTouch");
  world.DontDestroyOnLoad(*obj);
  auto* finger = obj->AddComponent<StartTouch>();
  finger->plan = plan;
  return finger;
}

void StartTouch::Update() {
  waited_ += Time::unscaledDeltaTime();
  if (!UIGamePanel::instance) {  // the game scene is not active yet
    // The limit covers only the wait for the game panel, counted from the first Update.
    if (waited_ > kGiveUpSeconds) {
      Log::Error("autoplay: the game scene never arrived from the start scene");
      Destroy(&gameObject());
    }
    return;
  }
  if (!touched_) {  // the touch that lets the loading screen go
    const Vec2 centre = Screen::FromReference({Screen::kReferenceWidth * 0.5f, Screen::kReferenceHeight * 0.5f});
    // Press and release are queued together, and touched_ keeps later frames from tapping again.
    Input::Enqueue({InputEventType::PointerDown, 0, centre});
    Input::Enqueue({InputEventType::PointerUp, 0, centre});
    touched_ = true;
    return;
  }
  if (World::Get().FindScene("Start")) return;  // still unloading
  SetupAutoplay(World::Get(), plan);
  Destroy(&gameObject());
}

}  // namespace dl
