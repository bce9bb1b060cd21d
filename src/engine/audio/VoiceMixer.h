// The sound effects' mixer: a fixed set of voices, each playing a clip's
// samples as they are stored (mono 16-bit at the clip's own rate), resampled
// to the output's rate with a per-voice speed factor (pitch) and spread to the
// output's first two channels, added over what the output already holds (the
// music). Owned by AudioDevice, whose SDL2_mixer post-mix callback calls Mix on
// the audio thread; the game thread starts, stops and steers voices. The two
// share only atomics: neither waits for the other, and mixing never allocates.
// Tests and bench/bench_audio.cpp drive it directly.
#pragma once

#include <atomic>
#include <cstdint>

namespace dl {

// A clip's samples for the mixer; the memory must stay put while a voice plays it.
struct MixClip {
  const int16_t* samples = nullptr;
  uint32_t frames = 0;
  uint32_t rate = 0;  // Hz
};

class VoiceMixer {
 public:
  static constexpr int kVoices = 16;
  static constexpr int kMaxChannels = 8;
  static constexpr float kMinPitch = 0.25f;  // speed factors outside this are clamped
  static constexpr float kMaxPitch = 4.0f;
  // A speed factor in that range; zero, negative or NaN give 1.
  static float ClampPitch(float pitch);

  // ---- either thread, while no Mix runs (before the device opens) ----
  // The output's rate (Hz) and interleaved channels (1..kMaxChannels; mono
  // goes to the first two). Stops every voice.
  void SetOutput(int rate, int channels);
  int rate() const { return rate_; }
  int channels() const { return channels_; }

  // ---- game thread ----
  // Starts `clip` on `voice` from its beginning (cutting what it played) at
  // `gain` (0..1) and speed factor `pitch` (1: the clip's own speed).
  void Start(int voice, const MixClip* clip, bool loop, float gain, float pitch);
  void Stop(int voice);
  // Take effect at the next mix, eased over its length (no clicks).
  void SetGain(int voice, float gain);
  void SetPitch(int voice, float pitch);
  // True once the voice's last start has played to its end (one-shots only;
  // a loop never finishes), and for a voice never started. A stopped voice
  // does not count as finished (its owner knows it stopped it).
  bool Finished(int voice) const;
  // Paused voices hold their place and add nothing.
  void SetPaused(bool paused);

  // ---- audio thread ----
  // Adds `frames` frames of every playing voice into `out` (interleaved,
  // channels() wide), saturating at full scale.
  void Mix(int16_t* out, int frames);
  void Mix(float* out, int frames);

 private:
  // What the game thread publishes for a voice. `seq` is a sequence lock: odd
  // while a start or stop is being written, and a reader that sees it change
  // across its reads skips the update until the next mix.
  struct Shared {
    std::atomic<uint32_t> seq{0};
    std::atomic<const MixClip*> clip{nullptr};  // null: stopped
    std::atomic<bool> loop{false};
    std::atomic<float> gain{0};
    std::atomic<float> pitch{1};
    std::atomic<uint32_t> done{0};  // the seq of the start that played out
  };
  // The audio thread's own state of a voice.
  struct Playing {
    uint32_t seq = 0;
    const MixClip* clip = nullptr;
    bool loop = false;
    double pos = 0;    // frames into the clip
    float gain = 0;    // current gain, eased towards the published one
    double step = 0;   // clip frames per output frame, eased likewise
    float gainInc = 0; // per output frame during this mix
    double stepInc = 0;
  };
  static constexpr int kBlock = 256;  // frames mixed at once into a float block

  void Publish(int voice, const MixClip* clip, bool loop, float gain, float pitch);
  void Pick(int voice, int frames);   // takes the published state for this mix
  void Render(Playing& p, float* block, int frames);
  void Advance(Playing& p, int frames);  // a silent voice: only its place moves
  void Finish(int voice);
  template <typename Sample>
  void MixSamples(Sample* out, int frames);

  Shared shared_[kVoices];
  uint32_t published_[kVoices] = {};  // game thread: the seq of each voice's last start or stop
  std::atomic<bool> paused_{false};
  Playing playing_[kVoices];
  int rate_ = 44100;
  int channels_ = 2;
};

}  // namespace dl
