// Frame time: scaled and unscaled frame time and time since start, and the
// global time scale (0 stops scaled time). One frame's time is capped at 1/3 s.
#pragma once

#include <cstdint>

namespace dl {

class Time {
 public:
  static constexpr float kMaxDeltaTime = 1.0f / 3.0f;  // seconds

  static float deltaTime() { return delta_; }                  // scaled, seconds
  static float unscaledDeltaTime() { return unscaledDelta_; }  // seconds
  static double time() { return time_; }                       // scaled seconds since start
  static double unscaledTime() { return unscaledTime_; }
  static float timeScale() { return scale_; }
  static void SetTimeScale(float s) { scale_ = s < 0 ? 0 : s; }
  static uint64_t frameCount() { return frame_; }

  // The World calls this at the start of each frame.
  static void BeginFrame(float unscaledDt);
  static void Reset();
  // Sets both clocks (a replay starts its race at the clock readings the
  // race began with, so waits end on the same frames).
  static void SetClocks(double scaledSeconds, double unscaledSeconds) {
    time_ = scaledSeconds;
    unscaledTime_ = unscaledSeconds;
  }

 private:
  static inline float delta_ = 0, unscaledDelta_ = 0, scale_ = 1;
  static inline double time_ = 0, unscaledTime_ = 0;
  static inline uint64_t frame_ = 0;
};

}  // namespace dl
