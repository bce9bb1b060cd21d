/*
 * Wires the advert offer's two buttons and closes it by switching its own object off, whichever
 * way the player leaves.
 */
#include "game/windows/UIADViewPopUp.h"

#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"
#include "game/flow/UIGamePanel.h"
#include "game/sound/SoundManager.h"
#include "game/windows/ButtonBinding.h"

namespace dl {

DL_DEFINE_COMPONENT(UIADViewPopUp);

void UIADViewPopUp::Awake() {
  BindButton(gameObject(), "ADViewBtn", [this] { ADViewBtnOnClick(); });
  BindButton(gameObject(), "CloseBtn", [this] { CloseBtnOnClick(); });
}

void UIADViewPopUp::Update() {
  if (Input::TakeBackKey()) CloseBtnOnClick();
}

void UIADViewPopUp::ADViewBtnOnClick() {
  SoundManager::Click();
  if (UIGamePanel::instance)
    UIGamePanel::instance->WatchRewardedVideo([] {
      // The panel is looked up again when the callback runs, not captured, so the callback holds
      // no pointer that could outlive it.
      if (UIGamePanel::instance) UIGamePanel::instance->GrantBonusReward();
    });
  gameObject().SetActive(false);
}

void UIADViewPopUp::CloseBtnOnClick() {
  SoundManager::Click();
  gameObject().SetActive(false);
}

}  // namespace dl
