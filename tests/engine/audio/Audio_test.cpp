// The sound output on its silent backend (what headless runs and machines
// without a sound device get), the SDL2_mixer backend on SDL's dummy driver,
// and the shipped clips that tools/gen_sounds.py makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ObjectJson.h"
#include "engine/scene/World.h"
#include "support/TempDir.h"

namespace dl {
namespace {

class SilentAudio : public ::testing::Test {
 protected:
  void SetUp() override { AudioDevice::Init(true); }
  void TearDown() override { AudioDevice::Shutdown(); }
};

TEST_F(SilentAudio, OneShotPlaysForItsLengthWhileLoopRunsUntilStopped) {
  const AudioClip* coin = AudioDevice::LoadClip("Coin");
  const AudioClip* skid = AudioDevice::LoadClip("Skid");
  ASSERT_NE(coin, nullptr);
  ASSERT_NE(skid, nullptr);
  EXPECT_EQ(AudioDevice::backend(), AudioDevice::Backend::Silent);
  EXPECT_NEAR(coin->length(), 0.6f, 0.01f);
  EXPECT_NEAR(skid->length(), 2.0f, 0.01f);

  VoiceId shot = AudioDevice::Play(coin, false, 1);
  VoiceId loop = AudioDevice::Play(skid, true, 0);  // a loop at volume 0 still runs
  ASSERT_NE(shot, kNoVoice);
  ASSERT_NE(loop, kNoVoice);
  AudioDevice::Advance(0.55f);
  EXPECT_TRUE(AudioDevice::IsPlaying(shot));
  AudioDevice::Advance(0.1f);
  EXPECT_FALSE(AudioDevice::IsPlaying(shot));
  for (int i = 0; i < 100; ++i) AudioDevice::Advance(1.0f / 3);  // well past the skid's 2 s
  EXPECT_TRUE(AudioDevice::IsPlaying(loop));
  AudioDevice::Stop(loop);
  EXPECT_FALSE(AudioDevice::IsPlaying(loop));
}

TEST_F(SilentAudio, OneShotsOverlapAndStaleIdsStayStopped) {
  const AudioClip* click = AudioDevice::LoadClip("Click");
  ASSERT_NE(click, nullptr);
  VoiceId a = AudioDevice::Play(click, false, 1);
  VoiceId b = AudioDevice::Play(click, false, 1);
  EXPECT_NE(a, b);
  EXPECT_TRUE(AudioDevice::IsPlaying(a));
  EXPECT_TRUE(AudioDevice::IsPlaying(b));
  AudioDevice::Stop(a);
  EXPECT_FALSE(AudioDevice::IsPlaying(a));
  EXPECT_TRUE(AudioDevice::IsPlaying(b));
  // The freed voice is taken again; the old id must not see the new sound.
  VoiceId c = AudioDevice::Play(click, true, 1);
  EXPECT_TRUE(AudioDevice::IsPlaying(c));
  EXPECT_FALSE(AudioDevice::IsPlaying(a));
  AudioDevice::Stop(a);  // stale: must not stop c
  EXPECT_TRUE(AudioDevice::IsPlaying(c));
}

TEST_F(SilentAudio, PauseHoldsEveryVoiceInPlace) {
  VoiceId shot = AudioDevice::Play(AudioDevice::LoadClip("Coin"), false, 1);
  AudioDevice::PauseAll();
  EXPECT_TRUE(AudioDevice::paused());
  for (int i = 0; i < 10; ++i) AudioDevice::Advance(0.2f);
  EXPECT_TRUE(AudioDevice::IsPlaying(shot));
  AudioDevice::ResumeAll();
  AudioDevice::Advance(0.7f);
  EXPECT_FALSE(AudioDevice::IsPlaying(shot));
}

TEST_F(SilentAudio, BusyVoicesCutTheOldestOneShotButNeverALoop) {
  const AudioClip* clip = AudioDevice::LoadClip("Booster");
  std::vector<VoiceId> loops;
  for (int i = 0; i < AudioDevice::kVoices - 2; ++i) loops.push_back(AudioDevice::Play(clip, true, 1));
  VoiceId first = AudioDevice::Play(clip, false, 1);
  VoiceId second = AudioDevice::Play(clip, false, 1);
  VoiceId third = AudioDevice::Play(clip, false, 1);  // no voice free: cuts `first`
  EXPECT_FALSE(AudioDevice::IsPlaying(first));
  EXPECT_TRUE(AudioDevice::IsPlaying(second));
  EXPECT_TRUE(AudioDevice::IsPlaying(third));
  for (VoiceId v : loops) EXPECT_TRUE(AudioDevice::IsPlaying(v));

  AudioDevice::Stop(second);
  AudioDevice::Stop(third);
  loops.push_back(AudioDevice::Play(clip, true, 1));
  loops.push_back(AudioDevice::Play(clip, true, 1));
  int warnings = Log::WarningCount();
  EXPECT_EQ(AudioDevice::Play(clip, false, 1), kNoVoice);  // every voice loops
  EXPECT_EQ(AudioDevice::Play(clip, true, 1), kNoVoice);
  EXPECT_EQ(Log::WarningCount(), warnings + 1);
  for (VoiceId v : loops) EXPECT_TRUE(AudioDevice::IsPlaying(v));
}

TEST_F(SilentAudio, PitchShortensOrLengthensAOneShotAndStreamsIgnoreIt) {
  const AudioClip* coin = AudioDevice::LoadClip("Coin");  // 0.6 s
  VoiceId fast = AudioDevice::Play(coin, false, 1, AudioDevice::Bus::Effects, 2);
  VoiceId slow = AudioDevice::Play(coin, false, 1);
  AudioDevice::SetPitch(slow, 0.5f);
  EXPECT_FLOAT_EQ(AudioDevice::Pitch(fast), 2);
  AudioDevice::Advance(0.35f);
  EXPECT_FALSE(AudioDevice::IsPlaying(fast));
  AudioDevice::Advance(0.8f);
  EXPECT_TRUE(AudioDevice::IsPlaying(slow));
  AudioDevice::Advance(0.1f);
  EXPECT_FALSE(AudioDevice::IsPlaying(slow));

  const AudioClip* music = AudioDevice::LoadStream("RacingBGM");
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(music->streamed());
  EXPECT_NE(music, AudioDevice::LoadClip("RacingBGM"));  // the decoded one is another clip
  VoiceId once = AudioDevice::Play(music, false, 1, AudioDevice::Bus::Music, 3);
  EXPECT_FLOAT_EQ(AudioDevice::Pitch(once), 1);
  AudioDevice::Advance(music->length() - 0.5f);
  EXPECT_TRUE(AudioDevice::IsPlaying(once));
  // One stream at a time: another cuts it.
  VoiceId lobby = AudioDevice::Play(AudioDevice::LoadStream("LobbyBGM"), true, 1, AudioDevice::Bus::Music);
  EXPECT_FALSE(AudioDevice::IsPlaying(once));
  EXPECT_TRUE(AudioDevice::IsPlaying(lobby));
}

TEST_F(SilentAudio, MissingOrUnsafeClipWarnsOnceAndPlaysNothing) {
  for (const char* name : {"NoSuchClip", "../Data/CarInfo", "Sounds/Coin", "", ".hidden"}) {
    SCOPED_TRACE(name);
    int warnings = Log::WarningCount();
    EXPECT_EQ(AudioDevice::LoadClip(name), nullptr);
    EXPECT_EQ(AudioDevice::LoadClip(name), nullptr);  // cached: no second warning
    EXPECT_EQ(Log::WarningCount(), warnings + 1);
  }
  VoiceId none = AudioDevice::Play(AudioDevice::LoadClip("NoSuchClip"), true, 1);
  EXPECT_EQ(none, kNoVoice);
  AudioDevice::SetVolume(none, 0.5f);
  AudioDevice::Stop(none);
  EXPECT_FALSE(AudioDevice::IsPlaying(none));
  EXPECT_FALSE(AudioDevice::IsPlaying(0xFFFFFFFFu));  // garbage ids are harmless
}

// Audio sources on real objects, driven through the frame loop.
class SourceAudio : public SilentAudio {
 protected:
  void SetUp() override {
    SilentAudio::SetUp();
    world_.AddSystem(&AudioDevice::FrameSystem());
    world_.CreateScene("Test");
  }
  void TearDown() override {
    world_.RemoveSystem(&AudioDevice::FrameSystem());
    SilentAudio::TearDown();
  }
  void Run(float seconds) {
    for (; seconds > 1e-6f; seconds -= 0.1f) world_.Tick(std::min(seconds, 0.1f));
  }
  AudioSource* Source(const char* clip, bool loop) {
    auto* src = world_.CreateObject("Speaker")->AddComponent<AudioSource>();
    src->SetClip(clip);
    src->SetLoop(loop);
    return src;
  }
  World world_;
};

TEST_F(SourceAudio, SceneFieldsLoadTheClipAndPlayOnAwake) {
  LoadProblems problems;
  GameObject* tmpl = ObjectJson::Build(nlohmann::json::parse(R"({"name": "Music", "components": [
      {"type": "AudioSource", "clip": "LobbyBGM", "loop": true, "volume": 0.5, "playOnAwake": true}]})"),
                                       nullptr, &world_.templateStore(), problems);
  ASSERT_TRUE(problems.ok()) << problems.lines.front();
  auto* music = world_.Instantiate(*tmpl)->GetComponent<AudioSource>();
  ASSERT_NE(music, nullptr);
  ASSERT_NE(music->clip(), nullptr);
  EXPECT_EQ(music->clip()->name(), "LobbyBGM");
  EXPECT_TRUE(music->loop());
  EXPECT_TRUE(music->IsPlaying());
  EXPECT_FLOAT_EQ(AudioDevice::Volume(music->voice()), 0.5f);
  Run(45);  // longer than the clip: a loop keeps going
  EXPECT_TRUE(music->IsPlaying());
}

TEST_F(SourceAudio, SceneFieldsStreamAndPitch) {
  LoadProblems problems;
  GameObject* tmpl = ObjectJson::Build(nlohmann::json::parse(R"({"name": "Speakers", "children": [
      {"name": "Music", "components": [
        {"type": "AudioSource", "clip": "RacingBGM", "loop": true, "stream": true, "playOnAwake": true}]},
      {"name": "Engine", "components": [
        {"type": "AudioSource", "clip": "Engine", "loop": true, "pitch": 1.5, "playOnAwake": true}]}]})"),
                                       nullptr, &world_.templateStore(), problems);
  ASSERT_TRUE(problems.ok()) << problems.lines.front();
  std::vector<AudioSource*> sources;
  world_.Instantiate(*tmpl)->GetComponentsInChildren(sources);
  ASSERT_EQ(sources.size(), 2u);
  AudioSource* music = sources[0];
  AudioSource* engine = sources[1];
  ASSERT_NE(music->clip(), nullptr);
  EXPECT_TRUE(music->clip()->streamed());
  EXPECT_TRUE(music->IsPlaying());
  EXPECT_FALSE(engine->clip()->streamed());
  EXPECT_FLOAT_EQ(AudioDevice::Pitch(engine->voice()), 1.5f);
  engine->SetPitch(0.8f);
  EXPECT_FLOAT_EQ(AudioDevice::Pitch(engine->voice()), 0.8f);
  // Switching to decoded takes the decoded clip of the same name.
  music->SetStream(false);
  music->SetClip("RacingBGM");
  EXPECT_FALSE(music->clip()->streamed());
}

TEST_F(SourceAudio, PlayRestartsFromTheStartAndOneShotsOverlap) {
  AudioSource* fx = Source("Coin", false);  // 0.6 s
  fx->Play();
  Run(0.4f);
  fx->Play();  // from the start again: 0.6 s more
  Run(0.4f);
  EXPECT_TRUE(fx->IsPlaying());
  Run(0.3f);
  EXPECT_FALSE(fx->IsPlaying());

  fx->PlayOneShot("Coin");
  Run(0.1f);
  fx->PlayOneShot("Click");  // must not cut the coin
  Run(0.3f);
  EXPECT_TRUE(fx->IsPlaying());
  Run(0.3f);
  EXPECT_FALSE(fx->IsPlaying());
}

TEST_F(SourceAudio, RunTimeClipLoopAndVolumeChanges) {
  AudioSource* src = Source("Skid", true);
  src->SetVolume(0);
  src->Play();
  EXPECT_FLOAT_EQ(AudioDevice::Volume(src->voice()), 0);
  src->SetVolume(2);  // clamped, and applied to the playing voice at once
  EXPECT_FLOAT_EQ(src->volume(), 1);
  EXPECT_FLOAT_EQ(AudioDevice::Volume(src->voice()), 1);

  src->SetClip("Coin");  // another clip stops the one playing
  EXPECT_FALSE(src->IsPlaying());
  src->SetLoop(false);
  src->Play();
  Run(0.7f);
  EXPECT_FALSE(src->IsPlaying());  // Coin, once
  src->SetClip("NoSuchClip");  // a missing clip leaves the source silent
  src->Play();
  EXPECT_FALSE(src->IsPlaying());
}

TEST_F(SourceAudio, DisablingOrDestroyingStopsEveryVoice) {
  AudioSource* src = Source("Skid", true);
  src->SetPlayOnAwake(false);
  src->Play();
  src->PlayOneShot("Booster");
  src->SetEnabled(false);
  EXPECT_FALSE(src->IsPlaying());
  int warnings = Log::WarningCount();
  src->Play();  // refused on a disabled source, with one warning
  src->PlayOneShot("Coin");
  EXPECT_FALSE(src->IsPlaying());
  EXPECT_EQ(Log::WarningCount(), warnings + 1);
  src->SetEnabled(true);
  EXPECT_FALSE(src->IsPlaying());  // no play-on-awake: stays quiet

  src->Play();
  src->gameObject().SetActive(false);
  EXPECT_FALSE(src->IsPlaying());
  src->gameObject().SetActive(true);
  src->Play();
  for (int i = 0; i < AudioSource::kOneShots; ++i) src->PlayOneShot("Booster");
  Destroy(&src->gameObject());
  world_.Tick(0.01f);
  // Nothing of the destroyed source holds a voice: every voice can loop again.
  const AudioClip* skid = AudioDevice::LoadClip("Skid");
  for (int i = 0; i < AudioDevice::kVoices; ++i) EXPECT_NE(AudioDevice::Play(skid, true, 1), kNoVoice) << i;
}

// The real mixer on SDL's dummy driver: the code path a desktop takes.
class MixerAudio : public ::testing::Test {
 protected:
  void SetUp() override { Use("dummy"); }
  void TearDown() override {
    AudioDevice::Shutdown();
    if (saved_) setenv("SDL_AUDIODRIVER", saved_->c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
  }
  void Use(const char* driver) {
    if (!saved_ && std::getenv("SDL_AUDIODRIVER")) saved_ = std::string(std::getenv("SDL_AUDIODRIVER"));
    setenv("SDL_AUDIODRIVER", driver, 1);
    AudioDevice::Init(false);
  }
  std::optional<std::string> saved_;
};

TEST_F(MixerAudio, DummyDevicePlaysStopsAndPauses) {
  if (AudioDevice::backend() != AudioDevice::Backend::Mixer) GTEST_SKIP() << "SDL has no dummy audio driver";
  const AudioClip* skid = AudioDevice::LoadClip("Skid");
  ASSERT_NE(skid, nullptr);
  EXPECT_NEAR(skid->length(), 2.0f, 0.01f);
  EXPECT_EQ(skid->bytes(), 2u * 22050 * 2);  // as stored: 2 s of 22.05 kHz mono 16-bit
  VoiceId loop = AudioDevice::Play(skid, true, 0);
  VoiceId shot = AudioDevice::Play(AudioDevice::LoadClip("Booster"), false, 1);
  EXPECT_TRUE(AudioDevice::IsPlaying(loop));
  EXPECT_TRUE(AudioDevice::IsPlaying(shot));
  EXPECT_FLOAT_EQ(AudioDevice::Volume(loop), 0);
  AudioDevice::SetVolume(loop, 1);
  EXPECT_FLOAT_EQ(AudioDevice::Volume(loop), 1);
  AudioDevice::PauseAll();
  EXPECT_TRUE(AudioDevice::IsPlaying(loop));  // paused still counts as playing
  AudioDevice::ResumeAll();
  AudioDevice::Stop(loop);
  EXPECT_FALSE(AudioDevice::IsPlaying(loop));

  // The dummy device mixes in real time: a 50 ms click ends on its own.
  VoiceId click = AudioDevice::Play(AudioDevice::LoadClip("Click"), false, 1);
  for (int i = 0; i < 500 && AudioDevice::IsPlaying(click); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(AudioDevice::IsPlaying(click));
}

TEST_F(MixerAudio, MusicStreamsFromItsFileAndEffectsArePitched) {
  if (AudioDevice::backend() != AudioDevice::Backend::Mixer) GTEST_SKIP() << "SDL has no dummy audio driver";
  const AudioClip* lobby = AudioDevice::LoadStream("LobbyBGM");
  const AudioClip* race = AudioDevice::LoadStream("RacingBGM");
  ASSERT_NE(lobby, nullptr);
  ASSERT_NE(race, nullptr);
  EXPECT_EQ(lobby->bytes(), 0u);  // nothing decoded ahead
  EXPECT_NEAR(lobby->length(), 38.4f, 0.05f);
  VoiceId music = AudioDevice::Play(lobby, true, 1, AudioDevice::Bus::Music);
  EXPECT_TRUE(AudioDevice::IsPlaying(music));
  AudioDevice::SetBusLevel(AudioDevice::Bus::Music, 0.5f);
  EXPECT_FLOAT_EQ(AudioDevice::Volume(music), 0.5f);
  AudioDevice::SetBusLevel(AudioDevice::Bus::Music, 1);
  VoiceId next = AudioDevice::Play(race, true, 1, AudioDevice::Bus::Music);
  EXPECT_FALSE(AudioDevice::IsPlaying(music));  // one stream at a time
  EXPECT_TRUE(AudioDevice::IsPlaying(next));
  AudioDevice::PauseAll();
  EXPECT_TRUE(AudioDevice::IsPlaying(next));
  AudioDevice::ResumeAll();

  // A pitched engine loop over the music; a click at four times its speed
  // still ends on its own.
  VoiceId engine = AudioDevice::Play(AudioDevice::LoadClip("Engine"), true, 1, AudioDevice::Bus::Effects, 0.6f);
  AudioDevice::SetPitch(engine, 1.8f);
  EXPECT_FLOAT_EQ(AudioDevice::Pitch(engine), 1.8f);
  VoiceId click = AudioDevice::Play(AudioDevice::LoadClip("Click"), false, 1, AudioDevice::Bus::Effects, 4);
  for (int i = 0; i < 500 && AudioDevice::IsPlaying(click); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(AudioDevice::IsPlaying(click));
  EXPECT_TRUE(AudioDevice::IsPlaying(engine));
  EXPECT_TRUE(AudioDevice::IsPlaying(next));
  AudioDevice::Stop(next);
  EXPECT_FALSE(AudioDevice::IsPlaying(next));
}

// What the device is given, written by SDL's disk driver as fast as it can
// mix: the music alone, then the engine alone, then both, each a second long.
// The engine, pitched up, must come out faster; both on both channels.
class DiskAudio : public MixerAudio {
 protected:
  void SetUp() override {
    setenv("SDL_DISKAUDIODELAY", "0", 1);  // no waiting for a real device's pace
  }
  void TearDown() override {
    MixerAudio::TearDown();
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
  }
  // Opens the disk device into a new file, starts what `play` starts, and
  // reads back one second of interleaved 16-bit stereo written after it
  // (empty if the driver is missing or wrote less). The device runs ahead
  // while the clips load, so the second is taken from where the file stood
  // once play() returned, plus a margin for buffers not yet written out.
  template <class F>
  std::vector<int16_t> Capture(F play) {
    const std::string file = (dir_.path() / ("out" + std::to_string(files_++) + ".raw")).string();
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    Use("disk");
    if (AudioDevice::backend() != AudioDevice::Backend::Mixer) return {};
    play();
    constexpr uintmax_t kFrame = 2 * sizeof(int16_t);
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(file, ec);
    const uintmax_t from = (ec ? 0 : size / kFrame * kFrame) + 16384 * kFrame;
    const uintmax_t bytes = 44100 * kFrame;
    for (int i = 0; i < 2000 && std::filesystem::file_size(file, ec) < from + bytes; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    AudioDevice::Shutdown();
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    std::vector<int16_t> out(bytes / sizeof(int16_t));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(bytes));
    if (in.gcount() != static_cast<std::streamsize>(bytes)) return {};
    return out;
  }
  static double Rms(const std::vector<int16_t>& x) {
    double sum = 0;
    for (int16_t v : x) sum += double(v) * v;
    return std::sqrt(sum / double(x.size())) / 32768;
  }
  // Where a one-second stereo capture's left channel best repeats itself,
  // between `from` and `to` frames: the pitch period of a steady engine.
  static int Period(const std::vector<int16_t>& x, int from, int to) {
    int best = from;
    double bestScore = -1e300;
    for (int lag = from; lag <= to; ++lag) {
      double score = 0;
      for (size_t i = 0; i + size_t(lag) * 2 < 20000; i += 2) score += double(x[i]) * x[i + size_t(lag) * 2];
      if (score > bestScore) bestScore = score, best = lag;
    }
    return best;
  }
  test::TempDir dir_;
  int files_ = 0;
};

TEST_F(DiskAudio, MusicAndPitchedEffectsReachTheDevice) {
  const auto music = Capture([] {
    AudioDevice::Play(AudioDevice::LoadStream("LobbyBGM"), true, 1, AudioDevice::Bus::Music);
  });
  if (music.empty()) GTEST_SKIP() << "SDL has no disk audio driver";
  const auto slow = Capture([] { AudioDevice::Play(AudioDevice::LoadClip("Engine"), true, 1, AudioDevice::Bus::Effects, 1); });
  const auto fast = Capture([] { AudioDevice::Play(AudioDevice::LoadClip("Engine"), true, 1, AudioDevice::Bus::Effects, 1.5f); });
  const auto both = Capture([] {
    AudioDevice::Play(AudioDevice::LoadStream("LobbyBGM"), true, 1, AudioDevice::Bus::Music);
    AudioDevice::Play(AudioDevice::LoadClip("Engine"), true, 1, AudioDevice::Bus::Effects, 1);
  });
  ASSERT_FALSE(slow.empty());
  ASSERT_FALSE(fast.empty());
  ASSERT_FALSE(both.empty());
  for (const auto* x : {&music, &slow, &fast, &both}) {
    EXPECT_GT(Rms(*x), 0.05);
    for (size_t i = 0; i < x->size(); i += 2) ASSERT_EQ((*x)[i], (*x)[i + 1]) << "mono spread to both channels";
  }
  EXPECT_GT(Rms(both), Rms(music) * 1.2);  // the effects go over the music
  // The engine fires 90 times a second: 490 frames apart at 44.1 kHz, 327 at 1.5 times the speed.
  EXPECT_NEAR(Period(slow, 250, 600), 490, 6);
  EXPECT_NEAR(Period(fast, 250, 600), 327, 6);
}

// A machine without a sound card is normal: one info line, no warning.
TEST_F(MixerAudio, UnopenableDeviceFallsBackToSilentWithOneInfoLine) {
  AudioDevice::Shutdown();
  int warnings = Log::WarningCount();
  Use("no-such-driver");
  EXPECT_EQ(AudioDevice::backend(), AudioDevice::Backend::Silent);
  EXPECT_EQ(Log::WarningCount(), warnings);
  EXPECT_NE(Log::LastLine().find("running silent"), std::string::npos) << Log::LastLine();
  VoiceId shot = AudioDevice::Play(AudioDevice::LoadClip("Click"), false, 1);
  EXPECT_TRUE(AudioDevice::IsPlaying(shot));
  AudioDevice::Advance(0.1f);
  EXPECT_FALSE(AudioDevice::IsPlaying(shot));
}

// =============================================================================
// [SECTION] The shipped clips
// =============================================================================

struct Wav {
  int format = 0, channels = 0, rate = 0, bits = 0;
  std::vector<float> samples;  // -1..1
  size_t bytes = 0;
};

uint32_t Le(const std::string& d, size_t at, size_t n) {
  uint32_t v = 0;
  for (size_t i = n; i-- > 0;) v = (v << 8) | static_cast<uint8_t>(d[at + i]);
  return v;
}

bool ReadWav(const std::string& path, Wav& w) {
  std::ifstream in(path, std::ios::binary);
  std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  w.bytes = d.size();
  if (d.size() < 12 || d.compare(0, 4, "RIFF") != 0 || d.compare(8, 4, "WAVE") != 0) return false;
  for (size_t at = 12; at + 8 <= d.size();) {
    std::string id = d.substr(at, 4);
    size_t size = Le(d, at + 4, 4), body = at + 8;
    if (body + size > d.size()) return false;
    if (id == "fmt ") {
      // Header fields are small (a format tag, a count, a rate, a width): ints hold them.
      w.format = static_cast<int>(Le(d, body, 2));
      w.channels = static_cast<int>(Le(d, body + 2, 2));
      w.rate = static_cast<int>(Le(d, body + 4, 4));
      w.bits = static_cast<int>(Le(d, body + 14, 2));
    } else if (id == "data" && w.bits == 16) {
      for (size_t i = 0; i + 1 < size; i += 2)
        w.samples.push_back(static_cast<int16_t>(Le(d, body + i, 2)) / 32768.0f);
    }
    at = body + size + (size & 1);
  }
  return !w.samples.empty();
}

float Peak(const std::vector<float>& x) {
  float p = 0;
  for (float v : x) p = std::max(p, std::fabs(v));
  return p;
}

float Rms(const std::vector<float>& x, size_t from, size_t count) {
  double sum = 0;
  for (size_t i = from; i < from + count; ++i) sum += double(x[i]) * x[i];
  return static_cast<float>(std::sqrt(sum / static_cast<double>(count)));
}

struct ClipSpec {
  const char* name;
  bool loop;
  bool music;
  float minSeconds, maxSeconds;
};

const ClipSpec kClips[] = {
    {"LobbyBGM", true, true, 30, 40},  {"RacingBGM", true, true, 14, 28}, {"Click", false, false, 0.02f, 0.15f},
    {"Coin", false, false, 0.2f, 1.0f}, {"Booster", false, false, 0.8f, 1.5f}, {"Skid", true, false, 1.5f, 2.5f},
    {"Tick", false, false, 0.02f, 0.1f}, {"Jingle", false, false, 0.8f, 2.5f},  {"Engine", true, false, 0.5f, 2.0f},
};

TEST(ShippedClips, FormatLengthLevelAndSeams) {
  size_t totalBytes = 0;
  float loudestMusic = 0, quietestEffect = 1;
  for (const ClipSpec& c : kClips) {
    SCOPED_TRACE(c.name);
    Wav w;
    ASSERT_TRUE(ReadWav(Paths::AssetDir() + "/Sounds/" + c.name + ".wav", w));
    totalBytes += w.bytes;
    EXPECT_EQ(w.format, 1);  // PCM
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.rate, 22050);
    EXPECT_EQ(w.bits, 16);
    const std::vector<float>& x = w.samples;
    float seconds = float(x.size()) / 22050;
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);

    float peak = Peak(x);
    EXPECT_LT(peak, 0.9f);
    if (c.music) {
      EXPECT_GE(peak, 0.35f);
      EXPECT_LE(peak, 0.5f);
      loudestMusic = std::max(loudestMusic, peak);
    } else {
      quietestEffect = std::min(quietestEffect, peak);
    }

    if (!c.loop) {  // a one-shot starts and ends in silence: no click
      EXPECT_LT(std::fabs(x.front()), 0.01f);
      EXPECT_LT(std::fabs(x.back()), 0.01f);
      continue;
    }
    // A loop's wrap from the last sample to the first must look like any
    // step inside the clip; a steady loop's level must carry across the
    // seam (music may start on a beat, so only that it does not fade out).
    std::vector<float> steps;
    for (size_t i = 1; i < x.size(); ++i) steps.push_back(std::fabs(x[i] - x[i - 1]));
    std::sort(steps.begin(), steps.end());
    float typicalLargeStep = steps[steps.size() * 995 / 1000];
    EXPECT_LE(std::fabs(x.front() - x.back()), typicalLargeStep);
    size_t window = 22050 / 50;  // 20 ms
    float head = Rms(x, 0, window), tail = Rms(x, x.size() - window, window);
    EXPECT_GT(head, 0.01f);
    EXPECT_GT(tail, 0.01f);
    if (!c.music) {
      EXPECT_LT(std::max(head, tail) / std::min(head, tail), 2.0f);
    }
  }
  EXPECT_GT(quietestEffect, loudestMusic * 1.2f);  // effects sit over the music
  EXPECT_LT(totalBytes, 4u * 1024 * 1024);
}

}  // namespace
}  // namespace dl
