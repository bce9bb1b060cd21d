/*
 * Offers a rewarded video: one button asks the panel to play it, the other declines, and both hide
 * the popup.
 */
#include "ui/windows/UIADViewPopUp.h"

#include "audio/SoundManager.h"
#include "platform/GameObject.h"
#include "ui/panel/UIGamePanel.h"
#include "ui/windows/ButtonBinding.h"

namespace dl {

DL_REGISTER_COMPONENT(UIADViewPopUp);

void UIADViewPopUp::Awake() {
  BindButton(gameObject(), "ADViewBtn", [this] { ADViewBtnOnClick(); });
  BindButton(gameObject(), "CloseBtn", [this] { CloseBtnOnClick(); });
}

void UIADViewPopUp::ADViewBtnOnClick() {
  SoundManager::Click();
  if (UIGamePanel::instance)
    UIGamePanel::instance->WatchRewardedVideo([] {
      // Captures nothing and looks the panel up again, so it holds no pointer to a popup or panel
      // that may be gone.
      if (UIGamePanel::instance) UIGamePanel::instance->GrantBonusReward();
    });
  gameObject().SetActive(false);
}

void UIADViewPopUp::CloseBtnOnClick() {
  SoundManager::Click();
  gameObject().SetActive(false);
}

}  // namespace dl
