// The sound output: owns the clip cache (<asset dir>/Sounds/<name>.wav) and a
// fixed set of voices. Two backends, chosen at Init: SDL2_mixer, or silent
// (headless, or no device) where every call is harmless and voices keep time.
// Called by AudioSource, start-up (Init/Shutdown) and the frame (FrameSystem).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Mix_Chunk;

namespace dl {

class EngineSystem;

// A loaded sound. Owned by the device's cache; valid for the whole run, also
// across Shutdown and a later Init (which reloads its samples).
class AudioClip {
 public:
  const std::string& name() const { return name_; }
  float length() const { return length_; }  // seconds

 private:
  friend class AudioDevice;
  std::string name_;
  float length_ = 0;
  Mix_Chunk* chunk_ = nullptr;  // null on the silent backend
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
  static constexpr int kVoices = 16;  // channels mixed at once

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

  // Starts `clip` from its beginning on a free voice at `volume` (0..1).
  // With every voice busy the oldest one-shot is cut; with every voice
  // looping the call is refused (one warning). Null clip: kNoVoice.
  static VoiceId Play(const AudioClip* clip, bool loop, float volume, Bus bus = Bus::Effects);
  // 0..1, at once for every voice of the bus (and every later one).
  static void SetBusLevel(Bus bus, float level);
  static float BusLevel(Bus bus);
  static void Stop(VoiceId voice);
  static void StopAll();
  static void SetVolume(VoiceId voice, float volume);  // 0..1, at once
  static float Volume(VoiceId voice);                  // 0..1 as heard (bus level applied); 0 when it does not play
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
  static bool Reload(AudioClip& clip);  // reads the clip's file for the current backend
};

}  // namespace dl
