/*
 * Turns button presses into changes of PlayerSettings and shows the values it then holds. Awake
 * ties button names to handlers, and the handlers pass a small function to Change, which clicks,
 * applies it and calls Refresh. The page keeps no copy of the settings: Refresh reads them afresh,
 * on opening and after each press, so the texts follow what PlayerSettings accepted.
 */
#include "game/windows/UISettings.h"

#include <cstdio>

#include "engine/os/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "game/flow/UIGamePanel.h"
#include "game/settings/PlayerSettings.h"
#include "game/sound/SoundManager.h"
#include "game/windows/ButtonBinding.h"

namespace dl {

DL_DEFINE_COMPONENT(UISettings);

namespace {

void Percent(Text* t, int value) {
  char buf[16];
  // The longest int takes 11 characters, so with the percent sign and the terminator 13 of the 16
  // bytes are used.
  std::snprintf(buf, sizeof buf, "%d%%", value);
  Write(t, buf);
}

}  // namespace

void UISettings::DescribeFields(FieldTable<UISettings>& t) {
  t.Add("musicText", &UISettings::musicText);
  t.Add("effectsText", &UISettings::effectsText);
  t.Add("frameCapText", &UISettings::frameCapText);
  t.Add("renderScaleText", &UISettings::renderScaleText);
  t.Add("reducedMotionText", &UISettings::reducedMotionText);
  t.Add("vsyncText", &UISettings::vsyncText);
  t.Add("antiAliasingText", &UISettings::antiAliasingText);
}

void UISettings::Awake() {
  audio_.Collect(gameObject());
  // Each row pairs a button's object name with its handler. The names must match the window's
  // content exactly, so renaming a button there means changing it here too.
  static constexpr ButtonRow<UISettings> kButtons[] = {
      {"MusicDownBtn", &UISettings::MusicDownBtnOnClick},
      {"MusicUpBtn", &UISettings::MusicUpBtnOnClick},
      {"FXDownBtn", &UISettings::FXDownBtnOnClick},
      {"FXUpBtn", &UISettings::FXUpBtnOnClick},
      {"FrameCapBtn", &UISettings::FrameCapBtnOnClick},
      {"RenderScaleDownBtn", &UISettings::RenderScaleDownBtnOnClick},
      {"RenderScaleUpBtn", &UISettings::RenderScaleUpBtnOnClick},
      {"ReducedMotionBtn", &UISettings::ReducedMotionBtnOnClick},
      {"VSyncBtn", &UISettings::VSyncBtnOnClick},
      {"AntiAliasingBtn", &UISettings::AntiAliasingBtnOnClick},
  };
  dl::BindButtons<UISettings>(gameObject(), *this, kButtons);
}

void UISettings::OnEnable() {
  ResetSoundVolume();
  Refresh();
}

void UISettings::Update() {
  if (Input::GetKeyDown(Key::Escape) && UIGamePanel::instance) UIGamePanel::instance->SettingsCloseBtnOnClick();
}

void UISettings::Refresh() {
  const PlayerSettings::Values& v = PlayerSettings::current();
  Percent(musicText, v.musicLevel);
  Percent(effectsText, v.effectsLevel);
  // A cap of 0 stands for no cap and reads OFF; 60 would read "60 FPS".
  if (v.frameCap == 0) {
    Write(frameCapText, "OFF");
  } else {
    char buf[16];
    // Even an 11-character int with " FPS" and the terminator fits the 16 bytes exactly; a longer
    // suffix needs a larger buffer.
    std::snprintf(buf, sizeof buf, "%d FPS", v.frameCap);
    Write(frameCapText, buf);
  }
  Percent(renderScaleText, v.renderScale);
  Write(reducedMotionText, v.reducedMotion ? "ON" : "OFF");
  Write(vsyncText, v.vsync ? "ON" : "OFF");
  Write(antiAliasingText, v.antiAliasing ? "ON" : "OFF");
}

void UISettings::ResetSoundVolume() { audio_.ApplyFxSwitch(gameObject()); }

template <class F>
void UISettings::Change(F change) {
  SoundManager::Click();
  // The function receives the current values and computes its new one from them, so a press steps
  // from the live setting and not from the text on screen. Refresh has to follow, or the row would
  // keep the old value.
  change(PlayerSettings::current());
  Refresh();
}

using P = PlayerSettings;
void UISettings::MusicDownBtnOnClick() { Change([](auto& v) { P::SetMusicLevel(v.musicLevel - P::kLevelStep); }); }
void UISettings::MusicUpBtnOnClick() { Change([](auto& v) { P::SetMusicLevel(v.musicLevel + P::kLevelStep); }); }
void UISettings::FXDownBtnOnClick() { Change([](auto& v) { P::SetEffectsLevel(v.effectsLevel - P::kLevelStep); }); }
void UISettings::FXUpBtnOnClick() { Change([](auto& v) { P::SetEffectsLevel(v.effectsLevel + P::kLevelStep); }); }
// The cap moves through the sequence NextFrameCap defines, one place per press, so a single button
// reaches the settings that the other rows step with two.
void UISettings::FrameCapBtnOnClick() { Change([](auto& v) { P::SetFrameCap(P::NextFrameCap(v.frameCap)); }); }
void UISettings::RenderScaleDownBtnOnClick() {
  Change([](auto& v) { P::SetRenderScale(v.renderScale - P::kRenderScaleStep); });
}
void UISettings::RenderScaleUpBtnOnClick() {
  Change([](auto& v) { P::SetRenderScale(v.renderScale + P::kRenderScaleStep); });
}
// The switches write the opposite of the current value, so pressing twice restores the first
// state.
void UISettings::ReducedMotionBtnOnClick() { Change([](auto& v) { P::SetReducedMotion(!v.reducedMotion); }); }
void UISettings::VSyncBtnOnClick() { Change([](auto& v) { P::SetVsync(!v.vsync); }); }
void UISettings::AntiAliasingBtnOnClick() { Change([](auto& v) { P::SetAntiAliasing(!v.antiAliasing); }); }

}  // namespace dl
