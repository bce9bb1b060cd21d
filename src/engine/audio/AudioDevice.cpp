// [SECTION] The device state: voices, clips, buses
// [SECTION] Clip files: names and WAV decoding
// [SECTION] Voices
// [SECTION] Opening the device
// [SECTION] Start-up, shut-down and loading clips
// [SECTION] Playing: voices, buses, pitch, pause
// [SECTION] The frame step
#include "engine/audio/AudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/scene/World.h"

namespace dl {
namespace {

// =============================================================================
// [SECTION] The device state: voices, clips, buses
// =============================================================================

constexpr int kMixFrequency = 44100;  // Hz, asked of the device (it may give another)
constexpr int kMixChunk = 1024;       // sample frames per mix (about 23 ms)
constexpr uint32_t kGenerationMask = 0xFFFFFF;
constexpr int kStream = AudioDevice::kVoices;  // the voice index of the one stream

struct Voice {
  uint32_t generation = 0;  // bumped on every Play, so old ids go stale
  bool loop = false;
  bool active = false;      // started and not yet stopped or known finished
  float volume = 0;         // 0..1
  float pitch = 1;          // speed factor
  AudioDevice::Bus bus = AudioDevice::Bus::Effects;
  double remaining = 0;     // seconds of the clip left to play (silent backend)
  uint64_t order = 0;       // start order: the oldest one-shot is cut first
};

struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

using ClipCache = std::unordered_map<std::string, std::unique_ptr<AudioClip>, NameHash, std::equal_to<>>;

struct State {
  AudioDevice::Backend backend = AudioDevice::Backend::Silent;
  bool ownsSdlAudio = false;  // we started SDL's audio subsystem, so we stop it
  bool paused = false;
  bool floatOutput = false;   // the device mixes floats, else 16-bit ints
  LogOnce fullLog;
  ClipCache clips;    // decoded
  ClipCache streams;  // streamed
  Voice voices[AudioDevice::kVoices + 1];  // the decoded clips' voices, then the stream
  VoiceMixer mixer;
  uint64_t starts = 0;
  float levels[2] = {1, 1};  // by Bus
  ~State();
};

State& S() {
  static State s;
  return s;
}

// The process may end without Shutdown: the device stops before the clips'
// samples go.
State::~State() {
  if (backend == AudioDevice::Backend::Mixer) Mix_CloseAudio();
  backend = AudioDevice::Backend::Silent;
}

bool Mixing() { return S().backend == AudioDevice::Backend::Mixer; }

float SafeVolume(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }  // 0..1; NaN gives 0

int MixVolume(float v) { return static_cast<int>(std::lround(v * MIX_MAX_VOLUME)); }

// What a voice is heard at: its own volume under its bus's level.
float Heard(const Voice& v) { return v.volume * S().levels[static_cast<int>(v.bus)]; }

VoiceId MakeId(int index, uint32_t generation) { return (generation << 8) | static_cast<uint32_t>(index + 1); }

// =============================================================================
// [SECTION] Clip files: names and WAV decoding
// =============================================================================

// A clip name becomes part of a file path: letters, digits, '_', '-', '.',
// ' ' only, not starting with '.', so it can never leave the Sounds folder.
bool IsPlainName(std::string_view name) {
  if (name.empty() || name.size() > 64 || name.front() == '.') return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-' || c == '.' || c == ' ';
    if (!ok) return false;
  }
  return true;
}

// The audio thread: SDL2_mixer has mixed the music into `stream`; the
// effects go over it.
void SDLCALL MixEffects(void* state, Uint8* stream, int len) {
  State& s = *static_cast<State*>(state);
  const int channels = s.mixer.channels();
  if (s.floatOutput)
    s.mixer.Mix(reinterpret_cast<float*>(stream), len / int(sizeof(float)) / channels);
  else
    s.mixer.Mix(reinterpret_cast<int16_t*>(stream), len / int(sizeof(int16_t)) / channels);
}

// A WAV file's samples as the mixer plays them: 16-bit mono at the file's own
// rate. Files in another layout (8-bit, stereo, float) are converted to it;
// the rate is never changed. `buffer` is SDL's, for SDL_free.
bool DecodeWav(const std::string& path, void*& buffer, MixClip& mix) {
  SDL_AudioSpec spec;
  Uint8* data = nullptr;
  Uint32 size = 0;
  if (!SDL_LoadWAV(path.c_str(), &spec, &data, &size)) return false;
  if (spec.format != AUDIO_S16SYS || spec.channels != 1) {
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 1, spec.freq) < 0) {
      SDL_FreeWAV(data);
      return false;
    }
    cvt.len = static_cast<int>(size);
    cvt.buf = static_cast<Uint8*>(SDL_malloc(size_t(size) * size_t(cvt.len_mult)));
    if (!cvt.buf) {
      SDL_FreeWAV(data);
      SDL_OutOfMemory();
      return false;
    }
    SDL_memcpy(cvt.buf, data, size);
    SDL_FreeWAV(data);
    if (SDL_ConvertAudio(&cvt) < 0) {
      SDL_free(cvt.buf);
      return false;
    }
    data = cvt.buf;
    size = static_cast<Uint32>(cvt.len_cvt);
  }
  buffer = data;
  mix.samples = reinterpret_cast<const int16_t*>(data);
  mix.frames = static_cast<uint32_t>(size / sizeof(int16_t));
  mix.rate = static_cast<uint32_t>(spec.freq);
  return true;
}

// The length of a WAV file, read and let go (the silent backend).
bool WavLength(const std::string& path, float& length) {
  SDL_AudioSpec spec;
  Uint8* data = nullptr;
  Uint32 size = 0;
  if (!SDL_LoadWAV(path.c_str(), &spec, &data, &size)) return false;
  SDL_FreeWAV(data);
  const double bytesPerSecond = double(spec.freq) * spec.channels * (SDL_AUDIO_BITSIZE(spec.format) / 8);
  length = bytesPerSecond > 0 ? float(size / bytesPerSecond) : 0.0f;
  return true;
}

// =============================================================================
// [SECTION] Voices
// =============================================================================

// Whether a started voice is still sounding; a finished one is let go.
bool Sounding(int index) {
  State& s = S();
  Voice& v = s.voices[index];
  if (!v.active) return false;
  if (Mixing()) {
    if (index == kStream ? Mix_PlayingMusic() == 0 : s.mixer.Finished(index)) v.active = false;
  } else if (!v.loop && v.remaining <= 0) {
    v.active = false;
  }
  return v.active;
}

Voice* Find(VoiceId id) {
  int index = static_cast<int>(id & 0xFF) - 1;
  if (index < 0 || index > kStream) return nullptr;
  Voice& v = S().voices[index];
  if (v.generation != (id >> 8) || !Sounding(index)) return nullptr;
  return &v;
}

int IndexOf(const Voice* v) { return static_cast<int>(v - S().voices); }

int PickVoice() {
  int oldest = -1;
  for (int i = 0; i < AudioDevice::kVoices; ++i) {
    if (!Sounding(i)) return i;
    const Voice& v = S().voices[i];
    if (!v.loop && (oldest < 0 || v.order < S().voices[oldest].order)) oldest = i;
  }
  return oldest;
}

// Tells the backend what a voice is heard at now.
void ApplyVolume(int index) {
  if (!Mixing()) return;
  const float heard = Heard(S().voices[index]);
  if (index == kStream) Mix_VolumeMusic(MixVolume(heard));
  else S().mixer.SetGain(index, heard);
}

void Halt(int index) {
  Voice& v = S().voices[index];
  if (v.active && Mixing()) {
    if (index == kStream) Mix_HaltMusic();
    else S().mixer.Stop(index);
  }
  v.active = false;
}

extern "C" void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// =============================================================================
// [SECTION] Opening the device
// =============================================================================

// ALSA prints its own lines to stderr when it finds no sound card; the game
// reports that once, itself. SDL loads the library later, and gets this copy.
void QuietAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!lib) return;  // no ALSA: nothing to quieten
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(&QuietAlsaError);
}

// Opens SDL's audio and the mixer; false (one info line) when there is no device.
bool OpenMixer(State& s) {
  QuietAlsa();
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Log::Info("audio: no sound device (%s); running silent", SDL_GetError());
      return false;
    }
    s.ownsSdlAudio = true;
  }
  int freq = 0, channels = 0;
  Uint16 format = 0;
  const bool opened = Mix_OpenAudio(kMixFrequency, AUDIO_S16SYS, 2, kMixChunk) == 0;
  if (!opened || Mix_QuerySpec(&freq, &format, &channels) == 0 ||
      (format != AUDIO_S16SYS && format != AUDIO_F32SYS) || channels < 1 || channels > VoiceMixer::kMaxChannels) {
    if (opened) {
      Log::Warn("audio: the device mixes %d channels of format 0x%x, which the game cannot; running silent",
                channels, format);
      Mix_CloseAudio();
    } else {
      Log::Info("audio: no sound device (%s); running silent", Mix_GetError());
    }
    if (s.ownsSdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.ownsSdlAudio = false;
    return false;
  }
  Mix_AllocateChannels(0);  // the effects are ours (MixEffects); SDL2_mixer plays the music
  s.floatOutput = format == AUDIO_F32SYS;
  s.mixer.SetOutput(freq, channels);
  s.mixer.SetPaused(false);
  Mix_SetPostMix(&MixEffects, &s);  // under the device's lock: the audio thread sees the above
  const char* driver = SDL_GetCurrentAudioDriver();
  Log::Info("audio: %s, %d Hz, %d channels, %d voices", driver ? driver : "?", freq, channels, AudioDevice::kVoices);
  return true;
}

}  // namespace

// =============================================================================
// [SECTION] Start-up, shut-down and loading clips
// =============================================================================

void AudioDevice::Init(bool silent) {
  Shutdown();
  State& s = S();
  if (silent) Log::Info("audio: silent");
  else if (OpenMixer(s)) s.backend = Backend::Mixer;
  // Clips cached by the previous backend load again for this one; misses get
  // another try (the asset dir may have changed).
  for (ClipCache* cache : {&s.clips, &s.streams}) {
    for (auto it = cache->begin(); it != cache->end();) {
      if (!it->second) {
        it = cache->erase(it);
        continue;
      }
      Reload(*it->second);
      ++it;
    }
  }
}

void AudioDevice::Free(AudioClip& clip) {
  if (clip.music_) Mix_FreeMusic(static_cast<Mix_Music*>(clip.music_));
  clip.music_ = nullptr;
  if (clip.samples_) SDL_free(clip.samples_);
  clip.samples_ = nullptr;
  clip.mix_ = MixClip{};
}

void AudioDevice::Shutdown() {
  State& s = S();
  StopAll();
  for (auto& [name, clip] : s.streams)
    if (clip) Free(*clip);
  if (s.backend == Backend::Mixer) {
    Mix_SetPostMix(nullptr, nullptr);
    Mix_CloseAudio();  // the audio thread has stopped: the samples can go
  }
  for (auto& [name, clip] : s.clips)
    if (clip) Free(*clip);
  if (s.ownsSdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  s.ownsSdlAudio = false;
  s.backend = Backend::Silent;
  s.paused = false;
  s.fullLog.Reset();
}

AudioDevice::Backend AudioDevice::backend() { return S().backend; }

bool AudioDevice::Reload(AudioClip& clip) {
  Free(clip);
  const std::string path = Paths::AssetDir() + "/Sounds/" + clip.name_ + ".wav";
  bool ok = false;
  clip.length_ = 0;
  if (!Mixing()) {
    ok = WavLength(path, clip.length_);
  } else if (clip.streamed_) {
    // SDL2_mixer reads the file as the music plays; only its header now.
    if (Mix_Music* m = Mix_LoadMUS(path.c_str())) {
      clip.music_ = m;
      const double seconds = Mix_MusicDuration(m);
      clip.length_ = seconds > 0 ? float(seconds) : 0.0f;
      ok = true;
    }
  } else if (DecodeWav(path, clip.samples_, clip.mix_)) {
    clip.length_ = float(double(clip.mix_.frames) / clip.mix_.rate);
    ok = true;
  }
  if (!ok)
    Log::Warn("audio: cannot load clip \"%s\" from %s (%s); it plays nothing", clip.name_.c_str(), path.c_str(),
              SDL_GetError());
  return ok;
}

const AudioClip* AudioDevice::Load(std::string_view name, bool streamed) {
  ClipCache& cache = streamed ? S().streams : S().clips;
  if (auto it = cache.find(name); it != cache.end()) return it->second.get();
  std::string key(name);
  std::unique_ptr<AudioClip> clip;
  if (!IsPlainName(name)) {
    Log::Warn("audio: clip name \"%s\" is not a plain file name; it plays nothing", key.c_str());
  } else {
    clip = std::make_unique<AudioClip>();
    clip->name_ = key;
    clip->streamed_ = streamed;
    if (!Reload(*clip)) clip.reset();
  }
  const AudioClip* result = clip.get();
  cache.emplace(std::move(key), std::move(clip));  // a miss is cached too: one warning
  return result;
}

const AudioClip* AudioDevice::LoadClip(std::string_view name) { return Load(name, false); }
const AudioClip* AudioDevice::LoadStream(std::string_view name) { return Load(name, true); }

// =============================================================================
// [SECTION] Playing: voices, buses, pitch, pause
// =============================================================================

VoiceId AudioDevice::Play(const AudioClip* clip, bool loop, float volume, Bus bus, float pitch) {
  if (!clip) return kNoVoice;
  State& s = S();
  const bool stream = clip->streamed();
  // A clip whose file could not be read again for this backend holds nothing to play.
  if (Mixing() && (stream ? !clip->music_ : clip->mix_.frames == 0)) return kNoVoice;
  const int index = stream ? kStream : PickVoice();
  if (index < 0) {
    s.fullLog.Warn("audio: all %d voices are looping; \"%s\" not played", kVoices, clip->name().c_str());
    return kNoVoice;
  }
  Halt(index);
  Voice& v = s.voices[index];
  v.generation = (v.generation + 1) & kGenerationMask;
  if (v.generation == 0) v.generation = 1;
  v.loop = loop;
  v.remaining = clip->length();
  v.volume = SafeVolume(volume);
  v.pitch = stream ? 1.0f : VoiceMixer::ClampPitch(pitch);
  v.bus = bus;
  v.order = ++s.starts;
  v.active = true;
  if (Mixing() && stream) {
    Mix_VolumeMusic(MixVolume(Heard(v)));
    if (Mix_PlayMusic(static_cast<Mix_Music*>(clip->music_), loop ? -1 : 0) < 0) {
      Log::Warn("audio: cannot play \"%s\" (%s)", clip->name().c_str(), Mix_GetError());
      v.active = false;
      return kNoVoice;
    }
    if (s.paused) Mix_PauseMusic();
  } else if (Mixing()) {
    s.mixer.Start(index, &clip->mix_, loop, Heard(v), v.pitch);
  }
  return MakeId(index, v.generation);
}

void AudioDevice::Stop(VoiceId voice) {
  if (Voice* v = Find(voice)) Halt(IndexOf(v));
}

void AudioDevice::StopAll() {
  for (int i = 0; i <= kStream; ++i) Halt(i);
}

void AudioDevice::SetVolume(VoiceId voice, float volume) {
  Voice* v = Find(voice);
  if (!v) return;
  v->volume = SafeVolume(volume);
  ApplyVolume(IndexOf(v));
}

void AudioDevice::SetBusLevel(Bus bus, float level) {
  State& s = S();
  s.levels[static_cast<int>(bus)] = SafeVolume(level);
  for (int i = 0; i <= kStream; ++i)
    if (s.voices[i].active && s.voices[i].bus == bus) ApplyVolume(i);
}

float AudioDevice::BusLevel(Bus bus) { return S().levels[static_cast<int>(bus)]; }

float AudioDevice::Volume(VoiceId voice) {
  const Voice* v = Find(voice);
  return v ? Heard(*v) : 0.0f;
}

void AudioDevice::SetPitch(VoiceId voice, float pitch) {
  Voice* v = Find(voice);
  if (!v || IndexOf(v) == kStream) return;
  v->pitch = VoiceMixer::ClampPitch(pitch);
  if (Mixing()) S().mixer.SetPitch(IndexOf(v), v->pitch);
}

float AudioDevice::Pitch(VoiceId voice) {
  const Voice* v = Find(voice);
  return v ? v->pitch : 1.0f;
}

bool AudioDevice::IsPlaying(VoiceId voice) { return Find(voice) != nullptr; }

void AudioDevice::PauseAll() {
  S().paused = true;
  if (!Mixing()) return;
  S().mixer.SetPaused(true);
  Mix_PauseMusic();
}

void AudioDevice::ResumeAll() {
  S().paused = false;
  if (!Mixing()) return;
  S().mixer.SetPaused(false);
  Mix_ResumeMusic();
}

bool AudioDevice::paused() { return S().paused; }

// =============================================================================
// [SECTION] The frame step
// =============================================================================

namespace {
class AudioFrameSystem final : public EngineSystem {
 public:
  void EndFrame(float unscaledDt) override { AudioDevice::Advance(unscaledDt); }
  void OnApplicationPause(bool paused) override {
    if (paused)
      AudioDevice::PauseAll();
    else
      AudioDevice::ResumeAll();
  }
};
}  // namespace

EngineSystem& AudioDevice::FrameSystem() {
  static AudioFrameSystem system;
  return system;
}

void AudioDevice::Advance(float unscaledDt) {
  State& s = S();
  if (s.paused || Mixing() || !(unscaledDt > 0)) return;
  for (Voice& v : s.voices)
    if (v.active && !v.loop) v.remaining -= double(unscaledDt) * v.pitch;
}

}  // namespace dl
