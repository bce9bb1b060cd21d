#include "engine/audio/AudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <cmath>
#include <functional>
#include <memory>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/scene/World.h"

namespace dl {
namespace {

constexpr int kMixFrequency = 44100;  // Hz; the clips are converted on load
constexpr int kMixChunk = 1024;       // sample frames per mix (about 23 ms)
constexpr uint32_t kGenerationMask = 0xFFFFFF;

struct Voice {
  uint32_t generation = 0;  // bumped on every Play, so old ids go stale
  bool loop = false;
  bool active = false;      // started and not yet stopped or known finished
  float volume = 0;         // 0..1
  AudioDevice::Bus bus = AudioDevice::Bus::Effects;
  double remaining = 0;     // seconds left of a one-shot (silent backend)
  uint64_t order = 0;       // start order: the oldest one-shot is cut first
};

struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct State {
  AudioDevice::Backend backend = AudioDevice::Backend::Silent;
  bool ownsSdlAudio = false;  // we started SDL's audio subsystem, so we stop it
  bool paused = false;
  LogOnce fullLog;
  std::unordered_map<std::string, std::unique_ptr<AudioClip>, NameHash, std::equal_to<>> clips;
  Voice voices[AudioDevice::kVoices];
  uint64_t starts = 0;
  float levels[2] = {1, 1};  // by Bus
};

State& S() {
  static State s;
  return s;
}

bool Mixing() { return S().backend == AudioDevice::Backend::Mixer; }

float SafeVolume(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }  // 0..1; NaN gives 0

int MixVolume(float v) { return static_cast<int>(std::lround(v * MIX_MAX_VOLUME)); }

// What a voice is heard at: its own volume under its bus's level.
float Heard(const Voice& v) { return v.volume * S().levels[static_cast<int>(v.bus)]; }

VoiceId MakeId(int index, uint32_t generation) { return (generation << 8) | static_cast<uint32_t>(index + 1); }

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

// Reads a WAV file: the mixer keeps its converted samples; the silent
// backend only its length, so is-playing can keep time.
bool ReadClip(const std::string& path, float& length, Mix_Chunk*& chunk) {
  chunk = nullptr;
  length = 0;
  double bytes = 0, bytesPerSecond = 0;
  if (Mixing()) {
    chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) return false;
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    bytes = chunk->alen;
    bytesPerSecond = double(freq) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
  } else {
    SDL_AudioSpec spec;
    Uint8* data = nullptr;
    Uint32 size = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &data, &size)) return false;
    SDL_FreeWAV(data);
    bytes = size;
    bytesPerSecond = double(spec.freq) * spec.channels * (SDL_AUDIO_BITSIZE(spec.format) / 8);
  }
  length = bytesPerSecond > 0 ? float(bytes / bytesPerSecond) : 0.0f;
  return true;
}

// Whether a started voice is still sounding; a finished one is let go.
bool Sounding(int index) {
  Voice& v = S().voices[index];
  if (!v.active) return false;
  if (Mixing() && Mix_Playing(index) == 0) v.active = false;
  if (!Mixing() && !v.loop && v.remaining <= 0) v.active = false;
  return v.active;
}

Voice* Find(VoiceId id) {
  int index = static_cast<int>(id & 0xFF) - 1;
  if (index < 0 || index >= AudioDevice::kVoices) return nullptr;
  Voice& v = S().voices[index];
  if (v.generation != (id >> 8) || !Sounding(index)) return nullptr;
  return &v;
}

int PickVoice() {
  int oldest = -1;
  for (int i = 0; i < AudioDevice::kVoices; ++i) {
    if (!Sounding(i)) return i;
    const Voice& v = S().voices[i];
    if (!v.loop && (oldest < 0 || v.order < S().voices[oldest].order)) oldest = i;
  }
  return oldest;
}

void Halt(int index) {
  Voice& v = S().voices[index];
  if (v.active && Mixing()) Mix_HaltChannel(index);
  v.active = false;
}

extern "C" void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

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
  if (Mix_OpenAudio(kMixFrequency, AUDIO_S16SYS, 2, kMixChunk) != 0) {
    Log::Info("audio: no sound device (%s); running silent", Mix_GetError());
    if (s.ownsSdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.ownsSdlAudio = false;
    return false;
  }
  Mix_AllocateChannels(AudioDevice::kVoices);
  const char* driver = SDL_GetCurrentAudioDriver();
  Log::Info("audio: %s, %d voices", driver ? driver : "?", AudioDevice::kVoices);
  return true;
}

}  // namespace

void AudioDevice::Init(bool silent) {
  Shutdown();
  State& s = S();
  if (silent) Log::Info("audio: silent");
  else if (OpenMixer(s)) s.backend = Backend::Mixer;
  // Clips cached by the previous backend load again for this one; misses get
  // another try (the asset dir may have changed).
  for (auto it = s.clips.begin(); it != s.clips.end();) {
    if (!it->second) {
      it = s.clips.erase(it);
      continue;
    }
    Reload(*it->second);
    ++it;
  }
}

void AudioDevice::Shutdown() {
  State& s = S();
  StopAll();
  for (auto& [name, clip] : s.clips) {
    if (clip && clip->chunk_) Mix_FreeChunk(clip->chunk_);
    if (clip) clip->chunk_ = nullptr;
  }
  if (s.backend == Backend::Mixer) Mix_CloseAudio();
  if (s.ownsSdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  s.ownsSdlAudio = false;
  s.backend = Backend::Silent;
  s.paused = false;
  s.fullLog.Reset();
}

AudioDevice::Backend AudioDevice::backend() { return S().backend; }

bool AudioDevice::Reload(AudioClip& clip) {
  std::string path = Paths::AssetDir() + "/Sounds/" + clip.name_ + ".wav";
  if (ReadClip(path, clip.length_, clip.chunk_)) return true;
  Log::Warn("audio: cannot load clip \"%s\" from %s (%s); it plays nothing", clip.name_.c_str(), path.c_str(),
            SDL_GetError());
  return false;
}

const AudioClip* AudioDevice::LoadClip(std::string_view name) {
  State& s = S();
  if (auto it = s.clips.find(name); it != s.clips.end()) return it->second.get();
  std::string key(name);
  std::unique_ptr<AudioClip> clip;
  if (!IsPlainName(name)) {
    Log::Warn("audio: clip name \"%s\" is not a plain file name; it plays nothing", key.c_str());
  } else {
    clip = std::make_unique<AudioClip>();
    clip->name_ = key;
    if (!Reload(*clip)) clip.reset();
  }
  const AudioClip* result = clip.get();
  s.clips.emplace(std::move(key), std::move(clip));  // a miss is cached too: one warning
  return result;
}

VoiceId AudioDevice::Play(const AudioClip* clip, bool loop, float volume, Bus bus) {
  if (!clip) return kNoVoice;
  State& s = S();
  int index = PickVoice();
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
  v.bus = bus;
  v.order = ++s.starts;
  v.active = true;
  if (Mixing() && clip->chunk_) {
    Mix_Volume(index, MixVolume(Heard(v)));
    if (Mix_PlayChannel(index, clip->chunk_, loop ? -1 : 0) < 0) {
      Log::Warn("audio: cannot play \"%s\" (%s)", clip->name().c_str(), Mix_GetError());
      v.active = false;
      return kNoVoice;
    }
    if (s.paused) Mix_Pause(index);
  }
  return MakeId(index, v.generation);
}

void AudioDevice::Stop(VoiceId voice) {
  if (Voice* v = Find(voice)) Halt(static_cast<int>(v - S().voices));
}

void AudioDevice::StopAll() {
  for (int i = 0; i < kVoices; ++i) Halt(i);
}

void AudioDevice::SetVolume(VoiceId voice, float volume) {
  Voice* v = Find(voice);
  if (!v) return;
  v->volume = SafeVolume(volume);
  if (Mixing()) Mix_Volume(static_cast<int>(v - S().voices), MixVolume(Heard(*v)));
}

void AudioDevice::SetBusLevel(Bus bus, float level) {
  State& s = S();
  s.levels[static_cast<int>(bus)] = SafeVolume(level);
  if (!Mixing()) return;
  for (int i = 0; i < kVoices; ++i)
    if (s.voices[i].active && s.voices[i].bus == bus) Mix_Volume(i, MixVolume(Heard(s.voices[i])));
}

float AudioDevice::BusLevel(Bus bus) { return S().levels[static_cast<int>(bus)]; }

float AudioDevice::Volume(VoiceId voice) {
  const Voice* v = Find(voice);
  if (!v) return 0;
  if (Mixing()) return float(Mix_Volume(static_cast<int>(v - S().voices), -1)) / MIX_MAX_VOLUME;
  return Heard(*v);
}

bool AudioDevice::IsPlaying(VoiceId voice) { return Find(voice) != nullptr; }

void AudioDevice::PauseAll() {
  S().paused = true;
  if (Mixing()) Mix_Pause(-1);
}

void AudioDevice::ResumeAll() {
  S().paused = false;
  if (Mixing()) Mix_Resume(-1);
}

bool AudioDevice::paused() { return S().paused; }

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
    if (v.active && !v.loop) v.remaining -= unscaledDt;
}

}  // namespace dl
