// The booster's speed streaks: a fixed pool of thin images (this object's
// children, made with the interface) that stream down the screen's edges,
// faster and longer the faster the car goes; under reduced motion they stand
// still. Lives on the booster effect, which the game panel shows during a
// boost; reads the car's speed and pause and the player's settings.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/Behaviour.h"

namespace dl {

class GameObject;
class Image;
class RectTransform;

class SpeedStreaks : public Behaviour {
  DL_COMPONENT(SpeedStreaks)

 public:
  GameObject* tint = nullptr;  // the booster's full-screen tint (scene), may be unset

  // ---- tuning (scene) ----
  float streamSpeed = 2400;    // reference pixels per second at the car's cruising speed
  float streakLength = 320;    // reference pixels at the car's cruising speed
  float edgeWidth = 300;       // reference pixels from each side of the screen where streaks run
  float minSpeedShare = 0.5f;  // of the cruising speed: the slowest the streaks show
  float maxSpeedShare = 3;     // of the cruising speed: the fastest the streaks show

  static void DescribeFields(FieldTable<SpeedStreaks>& t);

  void Awake() override;     // takes the pool: every child with an image
  void OnEnable() override;  // scatters the streaks over the edges; the tint unless motion is reduced
  void Update() override;

  size_t poolSize() const { return streaks_.size(); }
  // The car's speed as a share of its cruising speed, clamped to the shown range.
  float SpeedShare() const;

 private:
  struct Streak {
    RectTransform* rect;
    float x, y;  // reference pixels from the effect's centre
  };
  void Respawn(Streak& s, float y);
  float Rand01();

  std::vector<Streak> streaks_;
  uint32_t seed_ = 0x2545F491u;  // its own sequence: the game's random draws stay the same
};

}  // namespace dl
