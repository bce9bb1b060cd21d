// A sound emitter on a scene object: one clip it plays (looping or not) at its
// volume and pitch, plus overlapping one-shots. Owns its voices on the
// AudioDevice and stops them when disabled or destroyed. Scene files set clip,
// loop, volume, pitch, playOnAwake and stream (the clip is read from its file
// as it plays: music); the sound manager and windows call it at run time.
#pragma once

#include <string>
#include <string_view>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace dl {

class AudioSource : public Component {
  DL_COMPONENT(AudioSource)

  static constexpr int kOneShots = 8;  // one-shots tracked at once; a ninth cuts the oldest

  static void DescribeFields(FieldTable<AudioSource>& t) {
    t.Add("clip", &AudioSource::clipName_);
    t.Add("loop", &AudioSource::loop_);
    t.Add("volume", &AudioSource::volume_);
    t.Add("playOnAwake", &AudioSource::playOnAwake_);
    t.Add("pitch", &AudioSource::pitch_);
    t.Add("stream", &AudioSource::stream_);
  }

  // The clip by name (assets/Sounds/<name>.wav, decoded or streamed as the
  // source is set) or by handle; null or an unknown name leaves the source silent. A different clip stops the one
  // playing; Play starts the new one.
  void SetClip(std::string_view name);
  void SetClip(const AudioClip* clip);
  const AudioClip* clip() const { return clip_; }
  const std::string& clipName() const { return clipName_; }

  // 0..1; applies at once to the playing clip and to this source's one-shots
  // (each at volume x its scale).
  void SetVolume(float volume);
  float volume() const { return volume_; }
  // The bus whose level scales this source (effects unless set); takes
  // effect at the next Play.
  void SetBus(AudioDevice::Bus bus) { bus_ = bus; }
  AudioDevice::Bus bus() const { return bus_; }
  // Speed factor (1: the clip's own; clamped to VoiceMixer's range); applies
  // at once to what the source plays. A streamed clip ignores it.
  void SetPitch(float pitch);
  float pitch() const { return pitch_; }
  // Whether a clip set by name is streamed from its file rather than held
  // decoded (for long clips: music). Takes effect at the next SetClip by name.
  void SetStream(bool stream) { stream_ = stream; }
  bool stream() const { return stream_; }
  // Takes effect at the next Play.
  void SetLoop(bool loop) { loop_ = loop; }
  bool loop() const { return loop_; }
  // Plays the clip whenever the source becomes enabled and active.
  void SetPlayOnAwake(bool on) { playOnAwake_ = on; }
  bool playOnAwake() const { return playOnAwake_; }

  // Starts the clip from its beginning (restarting it when it plays).
  void Play();
  // Stops the clip and this source's one-shots.
  void Stop();
  // Plays a clip once over whatever this source plays, at volume x volumeScale.
  // By name, the clip should have been loaded before (LoadClip) to keep the
  // frame free of file reads.
  void PlayOneShot(const AudioClip* clip, float volumeScale = 1);
  void PlayOneShot(std::string_view clipName, float volumeScale = 1);
  // True while the clip or any of this source's one-shots sounds.
  bool IsPlaying() const;
  // The clip's voice on the AudioDevice (kNoVoice when none has been started).
  VoiceId voice() const { return voice_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct OneShot {
    VoiceId voice = kNoVoice;
    float scale = 1;
  };
  bool CanPlay(const char* what);
  void ResolveClip();

  std::string clipName_;
  bool loop_ = false;
  float volume_ = 1;  // 0..1
  bool playOnAwake_ = false;
  float pitch_ = 1;
  bool stream_ = false;
  AudioDevice::Bus bus_ = AudioDevice::Bus::Effects;

  const AudioClip* clip_ = nullptr;
  VoiceId voice_ = kNoVoice;
  OneShot oneShots_[kOneShots];
  int nextOneShot_ = 0;  // where the next one-shot goes: the slot after the last
  LogOnce inactiveLog_;
};

}  // namespace dl
