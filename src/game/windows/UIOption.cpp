/*
 * Switches effects and music through SoundManager and shows each state by playing an on or off
 * animation. A switch handler changes the setting first and then reads the volume back, so the
 * animation follows what SoundManager holds. On opening, both switches are set by DelaySetup,
 * called either when the opening clip ends or directly from OnEnable if there is no such clip.
 * Both advert buttons lead to OpenAdSetting, which also retires the notice marker.
 */
#include "game/windows/UIOption.h"

#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/services/PrefsStore.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Text.h"
#include "game/ads/AdControll.h"
#include "game/ads/house/HouseLibrary.h"
#include "game/flow/UIGamePanel.h"
#include "game/sound/SoundManager.h"
#include "game/windows/ButtonBinding.h"

namespace dl {

DL_DEFINE_COMPONENT(UIOption);

void UIOption::DescribeFields(FieldTable<UIOption>& t) {
  t.Add("effectAni", &UIOption::effectAni);
  t.Add("soundAni", &UIOption::soundAni);
  t.Add("alarmObj", &UIOption::alarmObj);
  t.Add("g_sound2", &UIOption::g_sound2);
  t.Add("g_ADSetting", &UIOption::g_ADSetting);
  t.Add("t_Text2", &UIOption::t_Text2);
}

void UIOption::Awake() {
  audio_.Collect(gameObject());
  if (g_sound2) g_sound2->SetActive(false);
  if (g_ADSetting) g_ADSetting->SetActive(true);
  if (t_Text2) t_Text2->text = "Setting";
  BindButton(gameObject(), "OptionEffectBtn", [this] { OptionEffectBtnOnClick(); });
  BindButton(gameObject(), "OptionBGMBtn", [this] { OptionBGMBtnOnClick(); });
  BindButton(gameObject(), "OptionADBtn", [this] { OptionADBtnOnClick(); });
  BindButton(gameObject(), "OptionSoundBtn", [this] { OptionSoundBtnOnClick(); });
  // The switches take the stored settings once the window has opened.
  openAni_ = gameObject().GetComponent<Animator>();
  if (openAni_)
    openAni_->onClipEnd.AddListener([this](const std::string& clip) {
      // The animator reports the end of other clips too; those must not set the switches again.
      if (clip == kOpenClip) DelaySetup();
    });
}

void UIOption::OnEnable() {
  ResetSoundVolume();
  if (alarmObj) alarmObj->SetActive(PrefsStore::GetInt(kAlarmKey, 1) == 1);
  // Without the clip its end would never be reported, and the switches would not take the stored
  // settings on opening.
  if (!openAni_ || !openAni_->HasState(kOpenClip)) DelaySetup();  // no opening animation to wait for
}

void UIOption::LateUpdate() {
  // The instance is tested first, so the key is not used up when there is no panel to close the
  // window.
  if (UIGamePanel::instance && Input::TakeBackKey()) UIGamePanel::instance->OptionCloseBtnOnClick();
}

void UIOption::OptionEffectBtnOnClick() {
  SoundManager::Click();  // heard with the old setting
  if (SoundManager::instance) SoundManager::instance->ChangeFXVolume();
  SetFxBtnAnimation();
}

void UIOption::OptionBGMBtnOnClick() {
  SoundManager::Click();
  if (SoundManager::instance) SoundManager::instance->ChangeBGMVolume();
  SetBGMBtnAnimation();
}

void UIOption::OptionADBtnOnClick() {
  SoundManager::Click();
  OpenAdSetting();
}

void UIOption::OptionSoundBtnOnClick() {
  OpenAdSetting();
}

void UIOption::OpenAdSetting() {
  if (AdControll* ads = AdControll::I()) ads->ADSetting();
  // The settings page is the house network's; without its library nothing would open.
  if ((!HouseLibrary::enabled() || HouseLibrary::failed()) && UIGamePanel::instance)
    UIGamePanel::instance->ShowNotice("Advert settings need the house advert network, which is off here.");
  // Done even when only the notice could be shown: the press itself counts, and OnEnable then
  // reads 0 and keeps the marker hidden.
  if (alarmObj) alarmObj->SetActive(false);
  PrefsStore::SetInt(kAlarmKey, 0);
}

void UIOption::DelaySetup() {
  SetFxBtnAnimation();
  SetBGMBtnAnimation();
}

void UIOption::SetFxBtnAnimation() {
  // Any volume above zero counts as on; without a SoundManager the switch shows off.
  const bool on = SoundManager::instance && SoundManager::instance->fxVolume() > 0;
  if (effectAni) effectAni->Play(on ? kOnState : kOffState);
}

void UIOption::SetBGMBtnAnimation() {
  const bool on = SoundManager::instance && SoundManager::instance->bgmVolume() > 0;
  if (soundAni) soundAni->Play(on ? kOnState : kOffState);
}

void UIOption::ResetSoundVolume() {
  audio_.ApplyFxSwitch(gameObject());
}

}  // namespace dl
