// The settings page: music and effects levels, frame-rate cap, render scale,
// reduced motion, vsync and anti-aliasing, each a row with its value and buttons that change
// it at once (PlayerSettings stores and applies it). Opened from the options
// window (or, without one, the lobby's options button) through the game
// panel, which also closes it; the back key closes it too. Its buttons are
// bound by name ("MusicUpBtn" for MusicUpBtnOnClick); it applies the effects
// switch to its own sounds.
#pragma once

#include "engine/scene/Behaviour.h"
#include "game/windows/WindowAudio.h"

namespace dl {

class Text;

class UISettings : public Behaviour {
  DL_COMPONENT(UISettings)

 public:
  Text* musicText = nullptr;
  Text* effectsText = nullptr;
  Text* frameCapText = nullptr;
  Text* renderScaleText = nullptr;
  Text* reducedMotionText = nullptr;
  Text* vsyncText = nullptr;
  Text* antiAliasingText = nullptr;

  static void DescribeFields(FieldTable<UISettings>& t);

  void Awake() override;
  void OnEnable() override;
  void LateUpdate() override;  // the back key, after the popups over it took theirs

  void MusicDownBtnOnClick();
  void MusicUpBtnOnClick();
  void FXDownBtnOnClick();
  void FXUpBtnOnClick();
  void FrameCapBtnOnClick();
  void RenderScaleDownBtnOnClick();
  void RenderScaleUpBtnOnClick();
  void ReducedMotionBtnOnClick();
  void VSyncBtnOnClick();
  void AntiAliasingBtnOnClick();

  // Shows the current values.
  void Refresh();
  void ResetSoundVolume();

 private:
  // Click, the change (given the current values), then the new values shown.
  template <class F>
  void Change(F change);
  WindowAudio audio_;
};

}  // namespace dl
