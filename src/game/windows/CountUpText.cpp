/*
 * Animates an integer from 0 to a target on a text widget. CountTo resets the clocks and arms
 * counting_, Update advances them and writes through Show, and Finish or reaching the target
 * disarms it.
 */
#include "game/windows/CountUpText.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "game/settings/PlayerSettings.h"
#include "game/sound/SoundManager.h"

namespace dl {

DL_DEFINE_COMPONENT(CountUpText);

void CountUpText::DescribeFields(FieldTable<CountUpText>& t) {
  t.Add("text", &CountUpText::text);
  t.Add("countSeconds", &CountUpText::countSeconds);
  t.Add("tickSeconds", &CountUpText::tickSeconds);
}

void CountUpText::Awake() {
  if (!text) text = gameObject().GetComponent<Text>();
}

void CountUpText::Show(int v) {
  shown_ = v;
  if (!text) return;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", v);
  text->text = buf;
}

void CountUpText::CountTo(int value) {
  target_ = value;
  elapsed_ = 0;
  sinceTick_ = 0;
  if (value <= 0 || countSeconds <= 0 || PlayerSettings::reducedMotion()) {
    Finish();
    return;
  }
  counting_ = true;
  Show(0);
}

void CountUpText::Finish() {
  counting_ = false;
  Show(target_);
}

void CountUpText::Update() {
  if (!counting_) return;
  const float dt = Time::deltaTime();
  elapsed_ += dt;
  sinceTick_ += dt;
  const float f = std::min(1.0f, elapsed_ / countSeconds);
  // Eased out: quick at first, settling on the value.
  const float eased = 1 - (1 - f) * (1 - f);
  // The target is used directly at the end, so float rounding cannot miss it. For target 100
  // halfway through, f is 0.5, eased is 0.75 and 75 is shown.
  const int v = f >= 1 ? target_ : std::min(target_, static_cast<int>(static_cast<float>(target_) * eased));
  if (v != shown_) {
    Show(v);
    // Ticks keep at least tickSeconds apart, except that the final value gets one regardless.
    if (sinceTick_ >= tickSeconds || v == target_) {
      sinceTick_ = 0;
      if (SoundManager::instance) SoundManager::instance->PlayTick();
    }
  }
  if (v == target_) counting_ = false;
}

}  // namespace dl
