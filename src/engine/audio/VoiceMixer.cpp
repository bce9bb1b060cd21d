/*
 * Mixes the voices into the output while another thread starts, stops and steers them. Start and
 * Stop go through Publish, which writes a voice's atomics under a new even sequence number; at the
 * next mix Pick copies them into the audio thread's own state. MixSamples then works block by
 * block, calling Render for audible voices and Advance for silent ones. When a one-shot runs out,
 * Finish reports its sequence number back, which Finished compares with the last one published.
 */
#include "engine/audio/VoiceMixer.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace dl {
namespace {

float Gain01(float g) { return g > 0 ? (g < 1 ? g : 1) : 0; }  // NaN gives 0

bool Valid(int voice) { return voice >= 0 && voice < VoiceMixer::kVoices; }

constexpr float kSampleScale = 1.0f / 32768.0f;

}  // namespace

float VoiceMixer::ClampPitch(float pitch) { return std::clamp(pitch > 0 ? pitch : 1.0f, kMinPitch, kMaxPitch); }

void VoiceMixer::SetOutput(int rate, int channels) {
  rate_ = rate > 0 ? rate : 44100;
  // The bound also protects the block buffer in MixSamples, which has room for kMaxChannels per
  // frame.
  channels_ = std::clamp(channels, 1, kMaxChannels);
  for (int v = 0; v < kVoices; ++v) {
    Stop(v);
    playing_[v] = Playing{};
    playing_[v].seq = published_[v];
  }
}

// A sequence lock without fences (which ThreadSanitizer cannot follow): the
// odd mark is stored before the start's fields, all in one sequentially
// consistent order, so a reader that sees a field of a newer write also sees
// at least that write's odd mark when it reads the sequence again.
void VoiceMixer::Publish(int voice, const MixClip* clip, bool loop, float gain, float pitch) {
  Shared& s = shared_[voice];
  // Even between writes: from 4 the mark goes to 5, then 6, and 6 is what identifies this start or
  // stop afterwards.
  const uint32_t seq = published_[voice];
  s.seq.store(seq + 1);
  s.clip.store(clip);
  s.loop.store(loop);
  s.gain.store(gain);
  s.pitch.store(pitch);
  s.seq.store(seq + 2);
  published_[voice] = seq + 2;
}

void VoiceMixer::Start(int voice, const MixClip* clip, bool loop, float gain, float pitch) {
  if (!Valid(voice)) return;
  // An unusable clip becomes a stop, since Render reads the first sample unchecked and wraps by
  // the frame count.
  if (clip && (!clip->samples || clip->frames == 0 || clip->rate == 0)) clip = nullptr;
  Publish(voice, clip, loop, Gain01(gain), ClampPitch(pitch));
}

void VoiceMixer::Stop(int voice) {
  if (Valid(voice)) Publish(voice, nullptr, false, 0, 1);
}

void VoiceMixer::SetGain(int voice, float gain) {
  if (Valid(voice)) shared_[voice].gain.store(Gain01(gain), std::memory_order_relaxed);
}

void VoiceMixer::SetPitch(int voice, float pitch) {
  if (Valid(voice)) shared_[voice].pitch.store(ClampPitch(pitch), std::memory_order_relaxed);
}

bool VoiceMixer::Finished(int voice) const {
  // Both numbers begin at 0, so an unused voice counts as finished. A start published as 2 that
  // plays out sets done to 2; a Stop then publishes 4 and the two differ again.
  return Valid(voice) && shared_[voice].done.load(std::memory_order_acquire) == published_[voice];
}

void VoiceMixer::SetPaused(bool paused) { paused_.store(paused, std::memory_order_relaxed); }

void VoiceMixer::Pick(int voice, int frames) {
  Shared& s = shared_[voice];
  Playing& p = playing_[voice];
  const uint32_t seq = s.seq.load();
  const float gain = s.gain.load(std::memory_order_relaxed);
  const double step = double(ClampPitch(s.pitch.load(std::memory_order_relaxed)));
  if (seq != p.seq && (seq & 1) == 0) {
    const MixClip* clip = s.clip.load();
    const bool loop = s.loop.load();
    if (s.seq.load() == seq) {  // a consistent start or stop
      p.seq = seq;
      p.clip = clip;
      p.loop = loop;
      p.pos = 0;
      p.gain = gain;  // a start begins at its own level; the clip's own attack shapes it
      p.step = clip ? step * clip->rate / rate_ : 0;
    }
  }
  if (!p.clip) return;
  // A 22050 Hz clip on a 44100 Hz output advances 0.5 clip frames per output frame at pitch 1, and
  // 1 at pitch 2.
  const double targetStep = step * p.clip->rate / rate_;
  p.gainInc = (gain - p.gain) / float(frames);
  p.stepInc = (targetStep - p.step) / frames;
}

void VoiceMixer::Finish(int voice) {
  Playing& p = playing_[voice];
  p.clip = nullptr;
  // Reports the start that was actually played, so a newer one published during this mix is not
  // taken for finished.
  shared_[voice].done.store(p.seq, std::memory_order_release);
}

// Linear interpolation between neighbouring samples; a loop's last sample
// leads into its first, a one-shot's into silence.
void VoiceMixer::Render(Playing& p, float* block, int frames) {
  const int16_t* s = p.clip->samples;
  const uint32_t n = p.clip->frames;
  const double end = n;
  const int stride = channels_;
  const bool stereo = channels_ >= 2;
  for (int f = 0; f < frames; ++f) {
    const auto i = static_cast<uint32_t>(p.pos);
    const float frac = static_cast<float>(p.pos - i);
    const float a = s[i];
    const float b = i + 1 < n ? s[i + 1] : (p.loop ? s[0] : 0.0f);
    const float v = (a + (b - a) * frac) * (p.gain * kSampleScale);
    block[f * stride] += v;
    if (stereo) block[f * stride + 1] += v;
    p.gain += p.gainInc;
    p.pos += p.step;
    p.step += p.stepInc;
    if (p.pos >= end) {
      // Leaves pos at or past the end, which is how MixSamples knows the one-shot has played out.
      if (!p.loop) return;
      p.pos = std::fmod(p.pos, end);
    }
  }
}

// Moves the voice as far as Render would, so a muted loop comes back in time. With step 1, stepInc
// 0.1 and 4 frames it covers 1 + 1.1 + 1.2 + 1.3 = 4.6.
void VoiceMixer::Advance(Playing& p, int frames) {
  // The step eases linearly, so the distance is the mean step times the frames.
  p.pos += frames * (p.step + 0.5 * p.stepInc * (frames - 1));
  p.step += p.stepInc * frames;
  p.gain += p.gainInc * static_cast<float>(frames);
  if (p.loop && p.pos >= p.clip->frames) p.pos = std::fmod(p.pos, double(p.clip->frames));
}

template <typename Sample>
void VoiceMixer::MixSamples(Sample* out, int frames) {
  if (frames <= 0 || paused_.load(std::memory_order_relaxed)) return;
  // Done once for the whole call, not per block, so the gain and pitch ramps span all its frames.
  for (int v = 0; v < kVoices; ++v) Pick(v, frames);
  float block[kBlock * kMaxChannels];
  const int stride = channels_;
  for (int at = 0; at < frames; at += kBlock) {
    const int n = std::min(kBlock, frames - at);
    bool any = false;
    for (int v = 0; v < kVoices; ++v) {
      Playing& p = playing_[v];
      if (!p.clip) continue;
      // The gain ramp is linear, so zero at both ends of the block means silence throughout; a
      // fade up from 0 fails the second test and is rendered.
      if (p.gain <= 0 && p.gain + p.gainInc * static_cast<float>(n) <= 0) {
        Advance(p, n);
      } else {
        if (!any) std::fill(block, block + n * stride, 0.0f);
        any = true;
        Render(p, block, n);
      }
      if (!p.loop && p.pos >= p.clip->frames) Finish(v);
    }
    if (!any) continue;
    Sample* o = out + static_cast<long>(at) * stride;
    for (int k = 0; k < n * stride; ++k) {
      if constexpr (std::is_same_v<Sample, int16_t>) {
        // Clamped before the narrowing cast, which could otherwise wrap: 30000 in the output plus
        // 0.5 from the voices makes 46383.5 and is held at 32767.
        const float mixed = static_cast<float>(o[k]) + block[k] * 32767.0f;
        o[k] = static_cast<int16_t>(std::lrintf(std::clamp(mixed, -32768.0f, 32767.0f)));
      } else {
        o[k] = std::clamp(o[k] + block[k], -1.0f, 1.0f);
      }
    }
  }
}

void VoiceMixer::Mix(int16_t* out, int frames) { MixSamples(out, frames); }
void VoiceMixer::Mix(float* out, int frames) { MixSamples(out, frames); }

}  // namespace dl
