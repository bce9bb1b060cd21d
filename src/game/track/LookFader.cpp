/*
 * Keeps the current look in shown_ and writes it to the live settings and the main camera. ShowSet
 * either writes a look at once or sets up from_, to_ and the clock that LateUpdate advances;
 * ShowSetWhenNear holds a change back until the road is close enough. The crash flash is mixed in
 * only at the moment of writing and never stored in shown_, so a fade that starts during a flash
 * does not begin from whitened colours. With no fade or flash running, LateUpdate writes nothing.
 */
#include "game/track/LookFader.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Readouts.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/GameObject.h"
#include "game/settings/PlayerSettings.h"
#include "game/track/LoadControl.h"
#include "game/track/SkyLook.h"

namespace dl {

DL_DEFINE_COMPONENT(LookFader);

namespace {
constexpr float kPi = 3.14159265f;

float Mix(float a, float b, float t) { return a + (b - a) * t; }
Vec3 Mix(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

// A new field in Look needs a line here, in LookOf and in Apply; left out here, it would fall back
// to its default during a fade.
LookFader::Look Blend(const LookFader::Look& a, const LookFader::Look& b, float t) {
  LookFader::Look o;
  o.sunDirection = Mix(a.sunDirection, b.sunDirection, t);
  o.sunColor = Lerp(a.sunColor, b.sunColor, t);
  o.ambientColor = Lerp(a.ambientColor, b.ambientColor, t);
  o.fogColor = Lerp(a.fogColor, b.fogColor, t);
  o.fogStart = Mix(a.fogStart, b.fogStart, t);
  o.fogEnd = Mix(a.fogEnd, b.fogEnd, t);
  o.skyTop = Lerp(a.skyTop, b.skyTop, t);
  o.skyHorizon = Lerp(a.skyHorizon, b.skyHorizon, t);
  return o;
}
}  // namespace

void LookFader::DescribeFields(FieldTable<LookFader>& t) {
  t.Add("liveSettings", &LookFader::liveSettings);
  t.Add("lobbyLook", &LookFader::lobbyLook);
  t.Add("setLooks", &LookFader::setLooks);
  t.Add("setFadeSeconds", &LookFader::setFadeSeconds);
  t.Add("enterAhead", &LookFader::enterAhead);
  t.Add("startFadeSeconds", &LookFader::startFadeSeconds);
  t.Add("startFogDip", &LookFader::startFogDip);
  t.Add("flashColor", &LookFader::flashColor);
  t.Add("flashSeconds", &LookFader::flashSeconds);
  t.Add("flashFogEnd", &LookFader::flashFogEnd);
}

void LookFader::Awake() {
  instance = this;
  if (!liveSettings) Log::Warn("LookFader has no liveSettings; the road sets keep the scene's one look");
  if (!lobbyLook) Log::Warn("LookFader has no lobbyLook; the lobby keeps the scene's look");
  for (size_t i = 0; i < setLooks.size(); ++i)
    if (!setLooks[i] || !setLooks[i]->GetComponent<RenderSettings>())
      Log::Warn("LookFader: road set %zu has no look with RenderSettings; it keeps the one before it", i);
  ShowSet(-1);
  Readouts::Add(this, "look.set", [this](TraceWriter& w) { w.Int(target_); });
  Readouts::Add(this, "look.fade", [this](TraceWriter& w) { w.Number(fadeProgress()); });
  Readouts::Add(this, "look.flash", [this](TraceWriter& w) { w.Number(flash_); });
}

void LookFader::OnDestroy() {
  // Cleared only if it still points here, so destroying an older fader does not drop a newer one.
  if (instance == this) instance = nullptr;
}

bool LookFader::LookOf(int set, Look& out) const {
  const GameObject* obj = set < 0 ? lobbyLook
                                  : (static_cast<size_t>(set) < setLooks.size() ? setLooks[static_cast<size_t>(set)]
                                                                               : nullptr);
  const RenderSettings* rs = obj ? obj->GetComponent<RenderSettings>() : nullptr;
  // Fails before out is touched, so ShowSet can try another set with the same record.
  if (!rs) return false;
  out.sunDirection = rs->sunDirection;
  out.sunColor = rs->sunColor;
  out.ambientColor = rs->ambientColor;
  out.fogColor = rs->fogColor;
  out.fogStart = rs->fogStart;
  out.fogEnd = rs->fogEnd;
  if (const SkyLook* sky = obj->GetComponent<SkyLook>()) {
    out.skyTop = sky->skyTop;
    out.skyHorizon = sky->skyHorizon;
  } else if (const Camera* cam = Camera::main()) {
    out.skyTop = cam->skyTop;
    out.skyHorizon = cam->skyHorizon;
  }
  return true;
}

float LookFader::fadeProgress() const { return fadeSeconds_ > 0 ? Clamp01(fadeTime_ / fadeSeconds_) : 1.0f; }

void LookFader::ShowSet(int set, float seconds, float fogDip) {
  // Dropped even when no look is found below, so any call to ShowSet cancels a waiting change.
  pendingSet_ = -2;
  pendingFirst_ = nullptr;
  Look next;
  if (!LookOf(set, next)) {
    // Goes back one set only: if set 2 has no look, set 1's is used and target_ becomes 1; for set
    // 0 that is the lobby's. If that fails too, a running fade carries on.
    if (set >= 0 && LookOf(set - 1, next)) set = set - 1;  // a set without a look keeps the one before it
    else return;
  }
  target_ = set;
  // Starting from what is shown now, even halfway through another fade, avoids a jump.
  from_ = seconds > 0 ? shown_ : next;
  to_ = next;
  fadeTime_ = 0;
  fadeSeconds_ = seconds > 0 ? seconds : 0;
  dip_ = seconds > 0 ? Clamp01(fogDip) : 0;
  if (fadeSeconds_ == 0) {
    shown_ = next;
    Apply(shown_);
  }
}

// The distance is taken to the near end: a pivot at 260 with length 120 gives 140, which is under
// an enterAhead of 150, so the fade starts. A null first never triggers it.
void LookFader::ShowSetWhenNear(int set, const LoadControl* first) {
  pendingSet_ = set;
  pendingFirst_ = first;
}

// Fades to the look already targeted, so from a settled look only the fog moves. It goes through
// ShowSet, so a ShowSetWhenNear meant to survive must be called after it.
void LookFader::StartBreath() { ShowSet(target_, startFadeSeconds, startFogDip); }

void LookFader::Flash() {
  if (PlayerSettings::reducedMotion()) return;
  flash_ = 1.0f;
}

void LookFader::LateUpdate() {
  const float dt = Time::unscaledDeltaTime();
  // A segment's pivot is its far end: its near end is lenth behind it.
  if (pendingFirst_ && pendingFirst_->live() &&
      pendingFirst_->position().z - pendingFirst_->lenth() < enterAhead)
    ShowSet(pendingSet_, setFadeSeconds);

  bool changed = false;
  if (fadeSeconds_ > 0) {
    fadeTime_ += dt;
    const float t = fadeProgress();
    // Eases both ends of the fade: a quarter of the way through, t = 0.25 gives about 0.16.
    const float eased = t * t * (3 - 2 * t);
    shown_ = Blend(from_, to_, eased);
    // The sine peaks halfway, so a dip of 0.75 leaves a quarter of the fog distances there: a
    // fogEnd of 400 becomes 100.
    const float close = 1.0f - dip_ * std::sin(t * kPi);
    shown_.fogStart *= close;
    shown_.fogEnd *= close;
    if (t >= 1.0f) {
      fadeSeconds_ = 0;
      // Sets the exact target, free of rounding left by the blend and the sine.
      shown_ = to_;
    }
    changed = true;
  }
  if (flash_ > 0) {
    // Falls evenly from 1 to 0 over flashSeconds; a duration of 0 or less ends the flash at once
    // instead of dividing by it.
    flash_ = flashSeconds > 0 ? std::max(0.0f, flash_ - dt / flashSeconds) : 0.0f;
    changed = true;
  }
  if (!changed) return;
  // On the frame the flash runs out, changed is still true, so this write removes the last of the
  // whitening.
  if (flash_ <= 0) {
    Apply(shown_);
    return;
  }
  // The flash: the light and the sky go to its colour and the fog closes in,
  // so the whole picture whitens and clears again as it dies away.
  Look peak = shown_;
  peak.sunColor = peak.ambientColor = peak.fogColor = peak.skyTop = peak.skyHorizon = flashColor;
  peak.fogStart = 0;
  peak.fogEnd = flashFogEnd;
  // Squared so the flash drops quickly and then trails off: at half strength only a quarter of the
  // peak is mixed in.
  const float k = flash_ * flash_;
  Apply(Blend(shown_, peak, k));
}

// Takes the look as an argument so that the flash mix can be written without being kept.
void LookFader::Apply(const Look& look) const {
  if (liveSettings) {
    liveSettings->sunDirection = look.sunDirection;
    liveSettings->sunColor = look.sunColor;
    liveSettings->ambientColor = look.ambientColor;
    liveSettings->fogColor = look.fogColor;
    liveSettings->fogStart = look.fogStart;
    liveSettings->fogEnd = look.fogEnd;
  }
  if (Camera* cam = Camera::main()) {
    cam->skyTop = look.skyTop;
    cam->skyHorizon = look.skyHorizon;
  }
}

}  // namespace dl
