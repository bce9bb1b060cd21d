/*
 * Turns a scene object's settings into calls on AudioDevice, holding one voice id for the clip and
 * one per one-shot slot. The clip's name is the lasting setting: ResolveClip turns it into a
 * handle on Awake, on SetClip by name and again before Play starts it. Starting a sound needs an
 * active, enabled source, and disabling or destroying the source stops the voices it holds.
 */
#include "engine/audio/AudioSource.h"

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/scene/GameObject.h"

namespace dl {

DL_DEFINE_COMPONENT(AudioSource);

void AudioSource::Awake() {
  volume_ = Clamp01(volume_);
  pitch_ = VoiceMixer::ClampPitch(pitch_);
  ResolveClip();  // the scene set the name: load the file now, not when playing
}

void AudioSource::OnEnable() {
  if (playOnAwake_) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

void AudioSource::ResolveClip() {
  if (clipName_.empty()) clip_ = nullptr;
  else if (!clip_ || clip_->name() != clipName_ || clip_->streamed() != stream_)
    clip_ = stream_ ? AudioDevice::LoadStream(clipName_) : AudioDevice::LoadClip(clipName_);
}

void AudioSource::SetClip(std::string_view name) {
  if (clip_ && name == clipName_ && clip_->streamed() == stream_) return;
  AudioDevice::Stop(voice_);
  voice_ = kNoVoice;
  clipName_.assign(name);
  clip_ = nullptr;
  ResolveClip();
}

void AudioSource::SetClip(const AudioClip* clip) {
  // A null handle counts as no change only when the name is empty too: a name that failed to load
  // also leaves clip_ null, and unless cleared Play would resolve it again.
  if (clip == clip_ && (clip || clipName_.empty())) return;
  AudioDevice::Stop(voice_);
  voice_ = kNoVoice;
  clip_ = clip;
  if (clip) clipName_.assign(clip->name());
  else clipName_.clear();
}

void AudioSource::SetVolume(float volume) {
  volume_ = Clamp01(volume);
  AudioDevice::SetVolume(voice_, volume_);
  for (const OneShot& s : oneShots_) AudioDevice::SetVolume(s.voice, volume_ * s.scale);
}

void AudioSource::SetPitch(float pitch) {
  pitch_ = VoiceMixer::ClampPitch(pitch);
  AudioDevice::SetPitch(voice_, pitch_);
  for (const OneShot& s : oneShots_) AudioDevice::SetPitch(s.voice, pitch_);
}

bool AudioSource::CanPlay(const char* what) {
  if (isActiveAndEnabled()) return true;
  inactiveLog_.Warn("audio: %s on the disabled audio source of \"%s\" ignored", what, gameObject().name().c_str());
  return false;
}

void AudioSource::Play() {
  if (!CanPlay("Play")) return;
  ResolveClip();
  // Has to come before voice_ is overwritten, or a loop would play on with no id left here to stop
  // it.
  AudioDevice::Stop(voice_);
  voice_ = AudioDevice::Play(clip_, loop_, volume_, bus_, pitch_);
}

void AudioSource::Stop() {
  AudioDevice::Stop(voice_);
  voice_ = kNoVoice;
  for (OneShot& s : oneShots_) {
    AudioDevice::Stop(s.voice);
    s.voice = kNoVoice;
  }
}

void AudioSource::PlayOneShot(const AudioClip* clip, float volumeScale) {
  if (!clip || !CanPlay("PlayOneShot")) return;
  // A free slot, else the oldest one-shot is cut (slots fill in start order).
  OneShot* slot = &oneShots_[nextOneShot_];
  // Walks the slots as a ring: from 6 it tries 6, 7, 0 and so on up to 5.
  for (int k = 0; k < kOneShots; ++k) {
    OneShot& s = oneShots_[(nextOneShot_ + k) % kOneShots];
    if (!AudioDevice::IsPlaying(s.voice)) {
      slot = &s;
      break;
    }
  }
  AudioDevice::Stop(slot->voice);
  // Kept so that SetVolume can rescale the sound: volume 0.5 with scale 0.5 plays at 0.25, and
  // SetVolume(1) lifts it to 0.5. A negative or NaN scale gives 0.
  slot->scale = volumeScale > 0 ? volumeScale : 0;
  slot->voice = AudioDevice::Play(clip, false, volume_ * slot->scale, bus_, pitch_);
  nextOneShot_ = static_cast<int>(slot - oneShots_ + 1) % kOneShots;
}

void AudioSource::PlayOneShot(std::string_view clipName, float volumeScale) {
  PlayOneShot(AudioDevice::LoadClip(clipName), volumeScale);
}

bool AudioSource::IsPlaying() const {
  if (AudioDevice::IsPlaying(voice_)) return true;
  for (const OneShot& s : oneShots_)
    if (AudioDevice::IsPlaying(s.voice)) return true;
  return false;
}

}  // namespace dl
