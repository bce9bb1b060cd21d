/*
 * Fills a popup with one received amount and hides it again when it is closed. SetRewardText picks
 * icon, colour and text from the same flag, so the three agree.
 */
#include "game/windows/UIReward.h"

#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/services/Culture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/sound/SoundManager.h"
#include "game/windows/ButtonBinding.h"

namespace dl {

DL_DEFINE_COMPONENT(UIReward);

void UIReward::DescribeFields(FieldTable<UIReward>& t) {
  t.Add("rewardIconSprites", &UIReward::rewardIconSprites);
  t.Add("rewardText", &UIReward::rewardText);
  t.Add("rewardIconImg", &UIReward::rewardIconImg);
}

void UIReward::Awake() {
  audio_.Collect(gameObject());
  BindButton(gameObject(), "CloseBtn", [this] { CloseBtnOnClick(); });
}

void UIReward::OnEnable() { ResetSoundVolume(); }

void UIReward::Update() {
  if (Input::TakeBackKey()) CloseBtnOnClick();
}

void UIReward::SetRewardText(int r, bool isRedCube) {
  const size_t icon = isRedCube ? 0 : 1;
  // The bounds check leaves the old sprite in place when the list is too short, while the amount
  // and colour below are still updated.
  if (rewardIconImg && icon < rewardIconSprites.size()) {
    rewardIconImg->sprite = rewardIconSprites[icon];
    // The Image found by this lookup gets the same sprite, so both show one currency.
    if (Image* first = rewardIconImg->gameObject().GetComponentInChildren<Image>(true))
      first->sprite = rewardIconSprites[icon];
  }
  if (rewardText) {
    rewardText->color = isRedCube ? kRedCubeColor : kBlueCubeColor;
    rewardText->text = Culture::FormatN0(r);
  }
}

// The close button and the back key both end here, so either way clicks once and deactivates the
// popup.
void UIReward::CloseBtnOnClick() {
  SoundManager::Click();
  gameObject().SetActive(false);
}

void UIReward::ResetSoundVolume() { audio_.ApplyFxSwitch(gameObject()); }

}  // namespace dl
