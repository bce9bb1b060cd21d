/*
 * Streams a pool of child images down the two side bands of the screen. Awake must fill the pool
 * before OnEnable scatters it; from then on Update moves each streak by the car's speed share and
 * sends it back above the top edge through Respawn once it has left the bottom.
 */
#include "game/hud/SpeedStreaks.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/car/MyCarControl.h"
#include "game/settings/PlayerSettings.h"

namespace dl {

DL_DEFINE_COMPONENT(SpeedStreaks);

void SpeedStreaks::DescribeFields(FieldTable<SpeedStreaks>& t) {
  t.Add("tint", &SpeedStreaks::tint);
  t.Add("streamSpeed", &SpeedStreaks::streamSpeed);
  t.Add("streakLength", &SpeedStreaks::streakLength);
  t.Add("edgeWidth", &SpeedStreaks::edgeWidth);
  t.Add("minSpeedShare", &SpeedStreaks::minSpeedShare);
  t.Add("maxSpeedShare", &SpeedStreaks::maxSpeedShare);
}

void SpeedStreaks::Awake() {
  streaks_.clear();
  streaks_.reserve(static_cast<size_t>(gameObject().childCount()));
  for (GameObject* c : gameObject().children()) {
    auto* r = c->GetComponent<RectTransform>();
    if (r && c->GetComponent<Image>()) streaks_.push_back({r, 0, 0});
  }
}

float SpeedStreaks::Rand01() {
  // The top 24 bits of the seed fit a float exactly, so the result can reach 0 but not 1.
  seed_ = seed_ * 1664525u + 1013904223u;
  return static_cast<float>(seed_ >> 8) / static_cast<float>(1u << 24);
}

// A new streak at height y, somewhere in one of the two edge bands.
void SpeedStreaks::Respawn(Streak& s, float y) {
  const RectTransform* own = gameObject().GetComponent<RectTransform>();
  const float halfW = own ? own->rect().width / 2 : 540;
  // The band stops at the centre line on a narrow parent: with a width of 1080 and edgeWidth 300,
  // x lands in -540 to -240 or 240 to 540.
  const float band = std::min(edgeWidth, halfW);
  const float in = Rand01() * band;
  s.x = Rand01() < 0.5f ? -halfW + in : halfW - in;
  s.y = y;
  s.rect->anchoredPosition = {s.x, s.y};
}

void SpeedStreaks::OnEnable() {
  if (tint) tint->SetActive(!PlayerSettings::reducedMotion());
  const RectTransform* own = gameObject().GetComponent<RectTransform>();
  const float halfH = own ? own->rect().height / 2 : 960;
  for (Streak& s : streaks_) Respawn(s, -halfH + Rand01() * 2 * halfH);
  Update();  // lengths for the speed of this frame
}

float SpeedStreaks::SpeedShare() const {
  const MyCarControl* car = MyCarControl::instance;
  const float share = car && car->maxAccel > 0 ? car->accelator / car->maxAccel : 1.0f;
  return std::clamp(share, minSpeedShare, maxSpeedShare);
}

void SpeedStreaks::Update() {
  const MyCarControl* car = MyCarControl::instance;
  const float k = SpeedShare();
  // Standing still stops only the movement; lengths still follow the speed.
  const bool still = PlayerSettings::reducedMotion() || (car && car->isPause);
  const float dy = still ? 0.0f : streamSpeed * k * Time::deltaTime();
  const RectTransform* own = gameObject().GetComponent<RectTransform>();
  const float halfH = own ? own->rect().height / 2 : 960;
  const float length = streakLength * k;
  for (Streak& s : streaks_) {
    s.y -= dy;
    // The random extra height keeps streaks that leave together from coming back in one row.
    if (s.y < -halfH - length) Respawn(s, halfH + length * Rand01());
    s.rect->anchoredPosition = {s.x, s.y};
    s.rect->sizeDelta.y = length;
  }
}

}  // namespace dl
