/*
 * Shows a reward amount with an icon and text colour chosen by cube kind, and closes on its button
 * or Escape. Awake gathers the audio sources once; each enabling then applies the effects switch
 * to them.
 */
#include "ui/windows/UIReward.h"

#include "audio/SoundManager.h"
#include "platform/Culture.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Input.h"
#include "platform/Text.h"
#include "ui/windows/ButtonBinding.h"

namespace dl {

DL_REGISTER_COMPONENT(UIReward);

void UIReward::DescribeFields(FieldTable<UIReward>& t) {
  t.Add("rewardIconSprites", &UIReward::rewardIconSprites);
  t.Add("rewardText", &UIReward::rewardText);
  t.Add("rewardIconImg", &UIReward::rewardIconImg);
}

void UIReward::Awake() {
  audio_.Collect(gameObject());
  BindButton(gameObject(), "CloseBtn", [this] { CloseBtnOnClick(); });
}

// Applied at each showing, so a switch changed while the window was hidden still takes effect.
void UIReward::OnEnable() { ResetSoundVolume(); }

void UIReward::Update() {
  if (Input::GetKeyDown(Key::Escape)) CloseBtnOnClick();
}

void UIReward::SetRewardText(int r, bool isRedCube) {
  // rewardIconSprites must hold red at 0 and blue at 1; if the entry is missing the old icon
  // stays, while the text is still updated.
  const size_t icon = isRedCube ? 0 : 1;
  if (rewardIconImg && icon < rewardIconSprites.size()) {
    rewardIconImg->sprite = rewardIconSprites[icon];
    if (Image* first = rewardIconImg->gameObject().GetComponentInChildren<Image>(true))
      first->sprite = rewardIconSprites[icon];
  }
  if (rewardText) {
    rewardText->color = isRedCube ? kRedCubeColor : kBlueCubeColor;
    rewardText->text = Culture::FormatN0(r);
  }
}

void UIReward::CloseBtnOnClick() {
  SoundManager::Click();
  gameObject().SetActive(false);
}

void UIReward::ResetSoundVolume() { audio_.ApplyFxSwitch(gameObject()); }

}  // namespace dl
