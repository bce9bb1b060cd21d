// A number that counts up on its text widget with a tick as it goes: the
// result's reward. Started and finished by its window (UIResult); under
// reduced motion it shows the end value at once. Reads the game clock, the
// player's settings; ticks through the sound manager's effects source.
#pragma once

#include "engine/scene/Behaviour.h"

namespace dl {

class Text;

class CountUpText : public Behaviour {
  DL_COMPONENT(CountUpText)

 public:
  Text* text = nullptr;       // default: the text on this object
  float countSeconds = 1.2f;  // scaled seconds from 0 to the end value
  float tickSeconds = 0.07f;  // scaled seconds between two ticks at the least

  static void DescribeFields(FieldTable<CountUpText>& t);

  void Awake() override;
  void Update() override;

  // Counts from 0 to `value` (at once under reduced motion or for 0 and less).
  void CountTo(int value);
  // Jumps to the end value.
  void Finish();
  bool counting() const { return counting_; }
  int shown() const { return shown_; }

 private:
  void Show(int v);
  int target_ = 0;
  int shown_ = 0;
  float elapsed_ = 0;
  float sinceTick_ = 0;
  bool counting_ = false;
};

}  // namespace dl
