// The sound output: owns the clip caches (<asset dir>/Sounds/<name>.wav) and a
// fixed set of voices. Two backends, chosen at Init: SDL2_mixer, or silent
// (headless, or no device) where every call is harmless and voices keep time.
// On SDL2_mixer the effects are kept as stored (mono 16-bit at their own rate)
// and mixed by our VoiceMixer in the mixer's post-mix callback, resampled and
// pitched per voice; a streamed clip (the music) is SDL2_mixer's music, read
// from its file while it plays. Called by AudioSource, start-up (Init/Shutdown)
// and the frame (FrameSystem).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/audio/VoiceMixer.h"

namespace dl {

class EngineSystem;

// A loaded sound. Owned by the device's cache; valid for the whole run, also
// across Shutdown and a later Init (which reloads it for the new backend).
class AudioClip {
 public:
  const std::string& name() const { return name_; }
  float length() const { return length_; }  // seconds, at its own speed
  // Streamed: read from its file while it plays (one at a time), never held whole.
  bool streamed() const { return streamed_; }
  // Bytes of samples held in memory (0 for a stream and on the silent backend).
  size_t bytes() const { return size_t(mix_.frames) * sizeof(int16_t); }

 private:
  friend class AudioDevice;
  std::string name_;
  float length_ = 0;
  bool streamed_ = false;
  MixClip mix_;                 // the samples the mixer plays (mixer backend, not streamed)
  void* samples_ = nullptr;     // the SDL buffer behind mix_
  void* music_ = nullptr;       // the open Mix_Music (mixer backend, streamed)
};

// A playing sound. 0 is "no voice"; an id outlives its voice harmlessly
// (a stopped or finished voice's id is never reused).
using VoiceId = uint32_t;
inline constexpr VoiceId kNoVoice = 0;

class AudioDevice {
 public:
  enum class Backend { Silent, Mixer };
  // Every voice belongs to one of two buses whose levels (the player's music
  // and effects volume, 0..1) scale what it plays.
  enum class Bus : uint8_t { Effects, Music };
  static constexpr int kVoices = VoiceMixer::kVoices;  // decoded clips mixed at once (streams aside)

  // Opens the sound device unless `silent`; when that fails, logs one warning
  // and runs silent. Calling Init again shuts the previous backend down first
  // and reloads the cached clips for the new one. Before any Init the device
  // runs silent. Clips come from Paths::AssetDir() + "/Sounds".
  static void Init(bool silent);
  // Stops every voice, frees the samples and closes the device; clips stay
  // valid and play nothing until the next Init.
  static void Shutdown();
  static Backend backend();

  // The clip assets/Sounds/<name>.wav, loaded once and cached. A missing or
  // unreadable file, or a name that is not a plain file name, logs one
  // warning and gives null, which plays nothing.
  static const AudioClip* LoadClip(std::string_view name);
  // The same file as a stream (music): opened, not decoded. Cached apart
  // from LoadClip's, with the same warnings.
  static const AudioClip* LoadStream(std::string_view name);

  // Starts `clip` from its beginning at `volume` (0..1) and speed factor
  // `pitch` (clamped to VoiceMixer's range; 1 is the clip's own speed).
  // A decoded clip takes a free voice: with every voice busy the oldest
  // one-shot is cut; with every voice looping the call is refused (one
  // warning). A streamed clip cuts the stream playing, and ignores pitch.
  // Null clip: kNoVoice.
  static VoiceId Play(const AudioClip* clip, bool loop, float volume, Bus bus = Bus::Effects, float pitch = 1);
  // 0..1, at once for every voice of the bus (and every later one).
  static void SetBusLevel(Bus bus, float level);
  static float BusLevel(Bus bus);
  static void Stop(VoiceId voice);
  static void StopAll();
  static void SetVolume(VoiceId voice, float volume);  // 0..1, at once
  static float Volume(VoiceId voice);                  // 0..1 as heard (bus level applied); 0 when it does not play
  // Speed factor, eased in over the next mix; a stream ignores it.
  static void SetPitch(VoiceId voice, float pitch);
  static float Pitch(VoiceId voice);  // as set and clamped; 1 when it does not play
  // True while the voice sounds: a loop until stopped, a one-shot for the
  // clip's length. Paused voices still count as playing.
  static bool IsPlaying(VoiceId voice);

  // Application pause: every voice holds its place until ResumeAll.
  static void PauseAll();
  static void ResumeAll();
  static bool paused();

  // Once per frame with the unscaled frame time in seconds: the silent
  // backend ends one-shots by it. FrameSystem() does this at the end of each
  // World::Tick once added with World::AddSystem.
  static void Advance(float unscaledDt);
  static EngineSystem& FrameSystem();

 private:
  static const AudioClip* Load(std::string_view name, bool streamed);
  static bool Reload(AudioClip& clip);  // reads the clip's file for the current backend
  static void Free(AudioClip& clip);
};

}  // namespace dl
