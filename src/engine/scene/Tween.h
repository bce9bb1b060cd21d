// Value animations. A tween is hosted by a scene object and runs in the
// frame's animation pass, starting with the frame after it was made. Each
// frame it reports from + (to - from) * ease(elapsed / duration) for the time
// elapsed so far (so the first report is the start value), then advances the
// elapsed time by the scaled frame time. On the first frame on which the
// elapsed time has reached the duration it reports the exact end value, then
// calls the completion (if any), and removes itself. Killing it means no
// further report and no completion. While its host is inactive it neither
// advances nor reports; destroying the host kills it.
// Tweens live in a pool and callbacks are stored in place: no allocation.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/InlineFunction.h"
#include "engine/core/Math.h"

namespace dl {

class GameObject;

enum class Ease { Linear, InQuad, OutQuart, InOutQuad };
float Evaluate(Ease ease, float t);

struct TweenHandle {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0: none
  explicit operator bool() const { return generation != 0; }
};

using TweenFloatFn = InlineFunction<void(float), 32>;
using TweenFn = InlineFunction<void(), 32>;

// Every tween that runs, copied (values, times, hosts and reports), to be put
// back later: a developer tool forks a drive from saved states this way. Made
// and restored outside the frame loop; copying allocates.
class TweenPoolCopy {
 public:
  bool empty() const { return !data_; }

 private:
  friend class Tweens;
  struct Data;
  std::shared_ptr<const Data> data_;
};

class Tweens {
 public:
  static constexpr int kMaxPathPoints = 16;

  // A float from `from` to `to` over `duration` scaled seconds.
  static TweenHandle Float(GameObject& host, float from, float to, float duration, Ease ease, TweenFloatFn onUpdate,
                           TweenFn onComplete = {});
  // Moves `target`'s local position along a Catmull-Rom path through
  // `points` (local coordinates; up to kMaxPathPoints), eased over time.
  static TweenHandle LocalPath(GameObject& target, std::span<const Vec3> points, float duration, Ease ease,
                               TweenFn onUpdate = {}, TweenFn onComplete = {});
  // Turns `target`'s local rotation to `eulerDegrees`.
  static TweenHandle LocalRotate(GameObject& target, const Vec3& eulerDegrees, float duration, Ease ease,
                                 TweenFn onComplete = {});

  // The whole pool as it stands; empty when a report cannot be copied.
  static TweenPoolCopy SaveAll();
  // Puts the pool back as it was saved: handles taken before the save are
  // valid again and later ones are not. The hosts must still exist.
  static void RestoreAll(const TweenPoolCopy& copy);

  static void Kill(TweenHandle& handle);
  static bool IsActive(TweenHandle handle);
  // A float tween's start, end, length and elapsed time (false if not active).
  struct FloatState {
    float from = 0, to = 0, duration = 0, elapsed = 0;
  };
  static bool GetFloatState(TweenHandle handle, FloatState& out);
  // Puts an active tween at `elapsed` seconds, running from this frame on as
  // if made before it (a replay resumes a ramp where its race found it).
  static void Resume(TweenHandle handle, float elapsed);
  static int ActiveCount();

  // Engine hooks.
  static void RunPass(uint64_t frame);
  static void OnHostDestroyed(const GameObject* host);
  static void Clear();
};

}  // namespace dl
