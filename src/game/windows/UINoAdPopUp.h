// The notice that no advert is available, and the one line the game shows
// when something cannot work here (a button whose service this build lacks):
// each time it is shown it hides itself after three seconds of game time.
// Opened by UIGamePanel::ShowNoAdPopUp and UIGamePanel::ShowNotice.
#pragma once

#include <string>

#include "engine/scene/Behaviour.h"

namespace dl {

class Text;

class UINoAdPopUp : public Behaviour {
  DL_COMPONENT(UINoAdPopUp)

 public:
  static constexpr float kShowSeconds = 3;  // scaled seconds

  Text* text = nullptr;  // its line; may be unset

  static void DescribeFields(FieldTable<UINoAdPopUp>& t);

  void OnEnable() override;
  // Shows `message` ("" for the no-advert line); the same line already up
  // keeps its time, another starts a whole one.
  void Show(const std::string& message);

 private:
  Routine IHide();
  std::string noAdvertLine_;
  bool keptLine_ = false;
};

}  // namespace dl
