// The options window: the effects and music switches (their animators show
// the stored settings once the opening animation has ended), the advert-
// settings button with its notice marker (stored "AlarmShow": 1 until the
// button is first pressed, then 0 for good) and the back key. Its pages sit
// under "OptionPages"; the first holds the sound and advert controls.
// Opened and closed by UIGamePanel; reads SoundManager, calls AdControll.
#pragma once

#include "engine/scene/Behaviour.h"
#include "game/windows/WindowAudio.h"

namespace dl {

class Animator;
class GameObject;
class Text;

class UIOption : public Behaviour {
  DL_COMPONENT(UIOption)

 public:
  static constexpr const char* kAlarmKey = "AlarmShow";
  static constexpr const char* kOnState = "OptionBtnOn";
  static constexpr const char* kOffState = "OptionBtnOff";
  static constexpr const char* kOpenClip = "Option_Open";  // the window's opening animation

  // ---- scene references ----
  Animator* effectAni = nullptr;   // effects switch
  Animator* soundAni = nullptr;    // music switch
  GameObject* alarmObj = nullptr;  // notice marker on the advert-settings button; may be unset
  GameObject* g_sound2 = nullptr;  // a second sound control, hidden
  GameObject* g_ADSetting = nullptr;
  Text* t_Text2 = nullptr;  // the advert-settings label

  static void DescribeFields(FieldTable<UIOption>& t);

  void Awake() override;
  void OnEnable() override;
  void LateUpdate() override;  // the back key, after the popups over it took theirs

  // ---- button handlers ----
  void OptionEffectBtnOnClick();
  void OptionBGMBtnOnClick();
  void OptionADBtnOnClick();
  void OptionSoundBtnOnClick();  // the advert settings, without the click

  void DelaySetup();  // both switches to the stored settings
  void SetFxBtnAnimation();
  void SetBGMBtnAnimation();
  void ResetSoundVolume();

 private:
  void OpenAdSetting();
  WindowAudio audio_;
  Animator* openAni_ = nullptr;  // the window's own animator, if it has one
};

}  // namespace dl
