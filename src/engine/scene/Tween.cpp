/*
 * Animates numbers, local positions along a curve and local rotations, using a pool of slots
 * addressed by index and generation. Float, LocalPath and LocalRotate fill a slot and return its
 * handle; RunPass then applies the eased value and advances the time. At the end it applies the
 * exact final value, frees the slot and calls the completion report. SaveAll and RestoreAll copy
 * the pool out and back. The pool and the curve are shared without locks, so one thread must do
 * all of this.
 */
#include "engine/scene/Tween.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/CatmullRom.h"
#include "engine/scene/GameObject.h"

namespace dl {

// Maps time 0..1 to progress 0..1. At t = 0.5 OutQuart has u = -0.5 and gives 1 - 0.0625 = 0.9375.
// The halves of InOutQuad meet at 0.5, and t = 0.75 gives 0.875.
float Evaluate(Ease ease, float t) {
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuart: {
      const float u = t - 1.0f;
      return 1.0f - u * u * u * u;
    }
    case Ease::InOutQuad:
      return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
  }
  return t;
}

namespace {

enum class Kind : uint8_t { Float, Path, Rotate };

// One tween; kind decides which fields count: from, to and onFloat for Float, points and onUpdate
// for Path, the rot fields for Rotate.
struct Slot {
  uint32_t generation = 0;  // 0: free
  Kind kind = Kind::Float;
  Ease ease = Ease::Linear;
  GameObject* host = nullptr;
  uint64_t createdFrame = 0;
  float elapsed = 0, duration = 0;
  float from = 0, to = 0;
  Quat rotFrom{1, 0, 0, 0}, rotTo{1, 0, 0, 0};
  bool rotStarted = false;
  std::array<Vec3, Tweens::kMaxPathPoints> points{};
  int pointCount = 0;
  TweenFloatFn onFloat;
  TweenFn onUpdate;
  TweenFn onComplete;
};

// Growth moves the slots, so a reference must be fetched again after any call that could start a
// tween.
std::vector<Slot>& Slots() {
  static std::vector<Slot> s = [] {
    std::vector<Slot> v;
    v.reserve(1024);
    return v;
  }();
  return s;
}
std::vector<uint32_t> gFree = [] {
  std::vector<uint32_t> v;
  v.reserve(1024);
  return v;
}();
uint32_t gNextGeneration = 1;
int gActive = 0;
CatmullRomCurve gCurve(Tweens::kMaxPathPoints);

// The pointer in out holds until the table next grows, so callers fill the slot at once. Values of
// the previous user such as from and rotTo remain, and each caller sets those its kind reads; the
// reports are empty because Free reset them.
TweenHandle Allocate(GameObject& host, float duration, Ease ease, Kind kind, Slot*& out) {
  uint32_t i;
  if (!gFree.empty()) {
    i = gFree.back();
    gFree.pop_back();
  } else {
    i = static_cast<uint32_t>(Slots().size());
    Slots().emplace_back();
  }
  Slot& s = Slots()[i];
  s.generation = gNextGeneration++;
  // Skips 0 on wrapping, as 0 means a free slot.
  if (gNextGeneration == 0) gNextGeneration = 1;
  s.kind = kind;
  s.ease = ease;
  s.host = &host;
  s.createdFrame = Time::frameCount();
  s.elapsed = 0;
  s.duration = duration < 0 ? 0 : duration;
  s.rotStarted = false;
  s.pointCount = 0;
  ++gActive;
  out = &s;
  return {i, s.generation};
}

// Generation 0 invalidates outstanding handles, and resetting the reports releases what they
// captured. No completion report is called.
void Free(uint32_t i) {
  Slot& s = Slots()[i];
  s.generation = 0;
  s.host = nullptr;
  s.onFloat.Reset();
  s.onUpdate.Reset();
  s.onComplete.Reset();
  gFree.push_back(i);
  --gActive;
}

// Applies the value at eased fraction `e` (1 exactly on completion).
void Apply(Slot& s, float e, bool final) {
  switch (s.kind) {
    case Kind::Float: {
      // The last step uses the target itself, so rounding in the interpolation cannot leave the
      // value slightly off.
      const float v = final ? s.to : s.from + (s.to - s.from) * e;
      if (s.onFloat) s.onFloat(v);
      break;
    }
    case Kind::Path: {
      // The curve is shared by all path tweens, so its points are loaded again before each
      // evaluation.
      gCurve.Set(std::span<const Vec3>(s.points.data(), static_cast<size_t>(s.pointCount)));
      const Vec3 p = final ? s.points[static_cast<size_t>(s.pointCount - 1)] : gCurve.Point(e);
      s.host->transform.SetLocalPosition(p);
      if (s.onUpdate) s.onUpdate();
      break;
    }
    case Kind::Rotate:
      s.host->transform.SetLocalRotation(final ? s.rotTo : glm::slerp(s.rotFrom, s.rotTo, e));
      break;
  }
}

// Returns false when a report cannot be copied; the chain stops at that report and leaves the
// later ones uncopied.
bool CopySlot(const Slot& from, Slot& to) {
  to.generation = from.generation;
  to.kind = from.kind;
  to.ease = from.ease;
  to.host = from.host;
  to.createdFrame = from.createdFrame;
  to.elapsed = from.elapsed;
  to.duration = from.duration;
  to.from = from.from;
  to.to = from.to;
  to.rotFrom = from.rotFrom;
  to.rotTo = from.rotTo;
  to.rotStarted = from.rotStarted;
  to.points = from.points;
  to.pointCount = from.pointCount;
  return from.onFloat.CopyTo(to.onFloat) && from.onUpdate.CopyTo(to.onUpdate) && from.onComplete.CopyTo(to.onComplete);
}

}  // namespace

struct TweenPoolCopy::Data {
  std::vector<Slot> slots;
  std::vector<uint32_t> free;
  int active = 0;
};

// All or nothing: one report that cannot be copied yields an empty copy, which RestoreAll ignores.
TweenPoolCopy Tweens::SaveAll() {
  auto d = std::make_shared<TweenPoolCopy::Data>();
  d->slots.resize(Slots().size());
  for (size_t i = 0; i < Slots().size(); ++i)
    if (!CopySlot(Slots()[i], d->slots[i])) {
      Log::Warn("tween pool: a report cannot be copied; the pool is not saved");
      return {};
    }
  d->free = gFree;
  d->active = gActive;
  TweenPoolCopy copy;
  copy.data_ = std::move(d);
  return copy;
}

// Hosts are saved as plain pointers, so the hosts of the saved tweens must still exist at the same
// addresses when this runs.
void Tweens::RestoreAll(const TweenPoolCopy& copy) {
  if (!copy.data_) return;
  const TweenPoolCopy::Data& d = *copy.data_;
  auto& slots = Slots();
  // Slots made since the save stay, free; the saved ones take their old places.
  if (slots.size() < d.slots.size()) slots.resize(d.slots.size());
  gFree.clear();
  for (size_t i = 0; i < slots.size(); ++i) {
    if (i < d.slots.size()) {
      CopySlot(d.slots[i], slots[i]);
    } else {
      slots[i].generation = 0;
      slots[i].host = nullptr;
      slots[i].onFloat.Reset();
      slots[i].onUpdate.Reset();
      slots[i].onComplete.Reset();
    }
  }
  gFree = d.free;
  // With 3 slots saved and 5 now, slots 3 and 4 join the saved free list.
  for (size_t i = d.slots.size(); i < slots.size(); ++i) gFree.push_back(static_cast<uint32_t>(i));
  // Generations only grow, so a handle from a discarded future never matches again.
  gActive = d.active;
}

TweenHandle Tweens::Float(GameObject& host, float from, float to, float duration, Ease ease, TweenFloatFn onUpdate,
                          TweenFn onComplete) {
  Slot* s;
  TweenHandle h = Allocate(host, duration, ease, Kind::Float, s);
  s->from = from;
  s->to = to;
  s->onFloat = std::move(onUpdate);
  s->onComplete = std::move(onComplete);
  return h;
}

// Without points nothing starts: the handle is empty and neither report is called.
TweenHandle Tweens::LocalPath(GameObject& target, std::span<const Vec3> points, float duration, Ease ease,
                              TweenFn onUpdate, TweenFn onComplete) {
  if (points.empty()) return {};
  if (points.size() > static_cast<size_t>(kMaxPathPoints)) {
    Log::Warn("path animation on \"%s\" has %zu points; using the first %d", target.name().c_str(), points.size(),
              kMaxPathPoints);
    points = points.first(static_cast<size_t>(kMaxPathPoints));
  }
  Slot* s;
  TweenHandle h = Allocate(target, duration, ease, Kind::Path, s);
  std::copy(points.begin(), points.end(), s->points.begin());
  s->pointCount = static_cast<int>(points.size());
  s->onUpdate = std::move(onUpdate);
  s->onComplete = std::move(onComplete);
  return h;
}

// The starting rotation is not read here but in the first pass that handles the tween, so turns
// made in between are respected.
TweenHandle Tweens::LocalRotate(GameObject& target, const Vec3& eulerDegrees, float duration, Ease ease,
                                TweenFn onComplete) {
  Slot* s;
  TweenHandle h = Allocate(target, duration, ease, Kind::Rotate, s);
  s->rotTo = EulerToQuat(eulerDegrees);
  s->onComplete = std::move(onComplete);
  return h;
}

bool Tweens::IsActive(TweenHandle h) {
  return h && h.index < Slots().size() && Slots()[h.index].generation == h.generation;
}

bool Tweens::GetFloatState(TweenHandle h, FloatState& out) {
  if (!IsActive(h) || Slots()[h.index].kind != Kind::Float) return false;
  const Slot& s = Slots()[h.index];
  out = {s.from, s.to, s.duration, s.elapsed};
  return true;
}

// Sets the time already played, in seconds. Clearing createdFrame lifts the rule that a tween sits
// out the frame it was made in.
void Tweens::Resume(TweenHandle h, float elapsed) {
  if (!IsActive(h)) return;
  Slot& s = Slots()[h.index];
  s.elapsed = elapsed;
  s.createdFrame = 0;
}

// Ends the tween where it stands, without a final value or completion report; the handle is
// cleared even if it was stale.
void Tweens::Kill(TweenHandle& h) {
  if (IsActive(h)) Free(h.index);
  h = {};
}

int Tweens::ActiveCount() { return gActive; }

// Applies first and advances afterwards, so a tween starts at exactly its first value. With a
// duration of 1 and steps of 0.25 it shows 0, 0.25, 0.5 and 0.75 of its time, then the final value
// in the fifth pass.
void Tweens::RunPass(uint64_t) {
  const uint64_t frame = Time::frameCount();
  const float dt = Time::deltaTime();
  // Tweens appended by reports during the pass lie beyond this bound and wait for a later one.
  const uint32_t n = static_cast<uint32_t>(Slots().size());
  for (uint32_t i = 0; i < n; ++i) {
    Slot& s = Slots()[i];
    // An inactive host pauses its tweens: their elapsed time stands still until it is active
    // again.
    if (s.generation == 0 || s.createdFrame == frame || !s.host->activeInHierarchy()) continue;
    const uint32_t gen = s.generation;
    if (s.kind == Kind::Rotate && !s.rotStarted) {
      s.rotFrom = s.host->transform.localRotation();
      s.rotStarted = true;
    }
    // A duration of 0 ends here in its first pass, which also keeps the division below from
    // dividing by zero.
    if (s.elapsed >= s.duration) {
      Apply(s, 1.0f, true);
      // The report may have killed it (and the slot may have been reused).
      Slot& after = Slots()[i];
      if (after.generation != gen) continue;
      // Moved out because Free resets it. With the slot already free, the report sees the tween as
      // ended and may start another in the same place.
      TweenFn done = std::move(after.onComplete);
      Free(i);
      if (done) done();
      continue;
    }
    Apply(s, Evaluate(s.ease, s.elapsed / s.duration), false);
    Slot& after = Slots()[i];
    // The generation check keeps this step's time from being added to a new tween that took over
    // the slot during the report.
    if (after.generation == gen) after.elapsed += dt;
  }
}

// Must run before the host's memory goes, as RunPass follows the host pointer of each tween in
// use. Completion reports are not called.
void Tweens::OnHostDestroyed(const GameObject* host) {
  if (gActive == 0) return;
  auto& slots = Slots();
  for (uint32_t i = 0; i < slots.size(); ++i)
    if (slots[i].generation != 0 && slots[i].host == host) Free(i);
}

void Tweens::Clear() {
  auto& slots = Slots();
  for (uint32_t i = 0; i < slots.size(); ++i)
    if (slots[i].generation != 0) Free(i);
}

}  // namespace dl
