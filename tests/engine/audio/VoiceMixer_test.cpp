// The effects mixer on its own, as the audio thread drives it: clips kept at
// their own rate come out at the output's rate and at the voice's pitch, on
// both channels, over what the output held; loops wrap without a seam,
// one-shots end and say so, level and pitch changes ease in, and the game
// thread steering voices while another thread mixes is race-free (this test
// runs under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/audio/VoiceMixer.h"

namespace dl {
namespace {

constexpr double kPi = 3.14159265358979323846;

// `seconds` of a sine at `hz` sampled at `rate`, at `amplitude` of full scale;
// a whole number of cycles, so it loops cleanly.
std::vector<int16_t> Sine(double hz, int rate, double seconds, double amplitude = 0.5) {
  std::vector<int16_t> s(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<int16_t>(std::lround(amplitude * 32767 * std::sin(2 * kPi * hz * double(i) / rate)));
  return s;
}

MixClip ClipOf(const std::vector<int16_t>& s, int rate) {
  return MixClip{s.data(), static_cast<uint32_t>(s.size()), static_cast<uint32_t>(rate)};
}

// Upward zero crossings of one channel of interleaved stereo.
int Crossings(const std::vector<int16_t>& out, int channel) {
  int n = 0;
  for (size_t i = 2 + size_t(channel); i < out.size(); i += 2)
    if (out[i - 2] < 0 && out[i] >= 0) ++n;
  return n;
}

int MaxStep(const std::vector<int16_t>& out, int channel) {
  int m = 0;
  for (size_t i = 2 + size_t(channel); i < out.size(); i += 2)
    m = std::max(m, std::abs(int(out[i]) - int(out[i - 2])));
  return m;
}

std::vector<int16_t> Render(VoiceMixer& m, int frames, int chunk = 1024) {
  std::vector<int16_t> out(size_t(frames) * 2, 0);
  for (int at = 0; at < frames; at += chunk) m.Mix(out.data() + size_t(at) * 2, std::min(chunk, frames - at));
  return out;
}

TEST(VoiceMixer, ClipsPlayAtTheirOwnRateTimesThePitchOnBothChannels) {
  const auto tone = Sine(441, 22050, 1.0);  // a 22.05 kHz mono clip
  const MixClip clip = ClipOf(tone, 22050);
  struct Case {
    float pitch;
    int crossingsPerSecond;
  };
  for (Case c : {Case{1, 441}, Case{2, 882}, Case{0.5f, 220}, Case{100, 1764} /* clamped to 4 */}) {
    SCOPED_TRACE(c.pitch);
    VoiceMixer m;
    m.SetOutput(44100, 2);
    m.Start(0, &clip, true, 1, c.pitch);
    const auto out = Render(m, 44100);
    EXPECT_NEAR(Crossings(out, 0), c.crossingsPerSecond, 2);
    EXPECT_EQ(Crossings(out, 1), Crossings(out, 0));
    for (size_t i = 0; i < out.size(); i += 2) ASSERT_EQ(out[i], out[i + 1]) << i;
    // A smooth sine at half scale: no step larger than the sine's own slope allows.
    const double slope = 0.5 * 32767 * 2 * kPi * 441 * std::min(c.pitch, 4.0f) / 44100;
    EXPECT_LE(MaxStep(out, 0), slope * 1.1 + 2);  // the loop's seam included
  }
}

TEST(VoiceMixer, OneShotsEndAndReportItLoopsNever) {
  const auto tone = Sine(441, 22050, 0.1);  // 2205 frames: 4410 at 44.1 kHz
  const MixClip clip = ClipOf(tone, 22050);
  VoiceMixer m;
  m.SetOutput(44100, 2);
  m.Start(0, &clip, false, 1, 1);
  m.Start(1, &clip, false, 1, 2);  // twice as fast: half as long
  m.Start(2, &clip, true, 0, 1);   // silent, still keeping its place
  EXPECT_FALSE(m.Finished(0));
  Render(m, 2000, 2000);
  EXPECT_FALSE(m.Finished(0));
  EXPECT_FALSE(m.Finished(1));
  Render(m, 300, 300);  // 2300 frames: past the fast one's 2205
  EXPECT_FALSE(m.Finished(0));
  EXPECT_TRUE(m.Finished(1));
  Render(m, 2200, 2200);  // 4500 frames: past 4410
  EXPECT_TRUE(m.Finished(0));
  Render(m, 44100);
  EXPECT_FALSE(m.Finished(2));
  // A finished voice adds nothing more; restarting it is a new start.
  auto quiet = Render(m, 1024);
  for (int16_t v : quiet) ASSERT_EQ(v, 0);
  m.Start(0, &clip, false, 1, 1);
  EXPECT_FALSE(m.Finished(0));
  m.Stop(0);
  EXPECT_FALSE(m.Finished(0));  // stopped is not finished
}

TEST(VoiceMixer, LevelAndPitchChangesEaseInAndSilentLoopsKeepTheirPlace) {
  const auto tone = Sine(441, 22050, 1.0, 0.9);
  const MixClip clip = ClipOf(tone, 22050);
  VoiceMixer m;
  m.SetOutput(44100, 2);
  m.Start(0, &clip, true, 1, 1);
  Render(m, 1024);
  m.SetGain(0, 0);  // a cut would jump by up to 0.9 of full scale
  auto out = Render(m, 1024);
  const double slope = 0.9 * 32767 * 2 * kPi * 441 / 44100;
  EXPECT_LE(MaxStep(out, 0), slope * 1.1 + 2);
  out = Render(m, 1024);
  for (int16_t v : out) ASSERT_EQ(v, 0);

  // While silent the loop runs on: back at full level it is where a voice
  // that never went quiet would be.
  VoiceMixer ref;
  ref.SetOutput(44100, 2);
  ref.Start(0, &clip, true, 1, 1);
  Render(ref, 4 * 1024 + 5000);
  Render(m, 5000, 500);
  m.SetGain(0, 1);
  Render(m, 1024);  // eases back up during this mix
  auto a = Render(m, 1024), b = Render(ref, 1024);
  for (size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1) << i;

  m.SetPitch(0, 3);
  out = Render(m, 1024);
  EXPECT_LE(MaxStep(out, 0), 3 * slope * 1.1 + 2);
  out = Render(m, 44100);
  EXPECT_NEAR(Crossings(out, 0), 3 * 441, 3);
}

TEST(VoiceMixer, AddsOverTheMusicSaturatesAndHoldsWhilePaused) {
  const std::vector<int16_t> loud(4000, 30000);
  const MixClip clip = ClipOf(loud, 44100);
  VoiceMixer m;
  m.SetOutput(44100, 2);
  m.Start(0, &clip, true, 1, 1);
  m.Start(1, &clip, true, 0.1f, 1);
  std::vector<int16_t> out(2 * 256, 1000);  // the music already there
  m.Mix(out.data(), 256);
  for (int16_t v : out) ASSERT_EQ(v, 32767);  // 1000 + 30000 + 3000: saturated, not wrapped

  m.SetGain(0, 0);
  m.SetGain(1, 0);
  Render(m, 1024);
  m.SetGain(1, 0.1f);
  out.assign(2 * 2048, -1000);
  m.Mix(out.data(), 1024);  // eases in over this mix
  m.Mix(out.data() + 2048, 1024);
  EXPECT_NEAR(out.back(), -1000 + 3000, 2);

  m.SetPaused(true);
  out.assign(2 * 1024, 7);
  m.Mix(out.data(), 1024);
  for (int16_t v : out) ASSERT_EQ(v, 7);
  m.SetPaused(false);

  // Float output and a mono device: the voice goes to its one channel.
  VoiceMixer f;
  f.SetOutput(44100, 1);
  f.Start(0, &clip, true, 0.5f, 1);
  std::vector<float> mono(256, 0.25f);
  f.Mix(mono.data(), 256);
  for (float v : mono) ASSERT_NEAR(v, 0.25f + 0.5f * 30000 / 32768, 1e-3f);
}

TEST(VoiceMixer, ClipsWithoutSamplesAndBadVoicesAreIgnored) {
  const MixClip empty{};
  const std::vector<int16_t> one(10, 100);
  const MixClip noRate{one.data(), 10, 0};
  VoiceMixer m;
  m.SetOutput(44100, 2);
  m.Start(0, &empty, false, 1, 1);
  m.Start(1, &noRate, true, 1, 1);
  m.Start(-1, &empty, true, 1, 1);
  m.Start(VoiceMixer::kVoices, &empty, true, 1, 1);
  m.SetGain(VoiceMixer::kVoices, 1);
  m.SetPitch(-3, std::nanf(""));
  EXPECT_FALSE(m.Finished(VoiceMixer::kVoices));
  auto out = Render(m, 1024);
  for (int16_t v : out) ASSERT_EQ(v, 0);
  EXPECT_EQ(VoiceMixer::ClampPitch(std::nanf("")), 1);
  EXPECT_EQ(VoiceMixer::ClampPitch(-2), 1);
  EXPECT_EQ(VoiceMixer::ClampPitch(0.01f), VoiceMixer::kMinPitch);
}

// The game thread starts, stops and steers every voice while another thread
// mixes: no torn start (a voice plays only a clip it was given, from its
// start), and nothing for ThreadSanitizer to report.
TEST(VoiceMixerThreads, SteeringWhileMixingIsRaceFree) {
  const std::vector<int16_t> a(3000, 1000), b(500, 2000);
  const MixClip clipA = ClipOf(a, 22050), clipB = ClipOf(b, 48000);
  VoiceMixer m;
  m.SetOutput(44100, 2);
  std::atomic<bool> stop{false};
  std::atomic<int> badSamples{0};
  std::thread audio([&] {
    std::vector<int16_t> out(2 * 512);
    while (!stop.load()) {
      std::fill(out.begin(), out.end(), 0);
      m.Mix(out.data(), 512);
      // Every voice plays a constant clip at gain 1 or 0.5: each output sample
      // is a sum of those levels (eased levels aside, which stay in range).
      for (int16_t v : out)
        if (v < 0 || v > VoiceMixer::kVoices * 2000) badSamples.fetch_add(1);
    }
  });
  for (int i = 0; i < 20000; ++i) {
    const int v = i % VoiceMixer::kVoices;
    switch (i % 5) {
      case 0: m.Start(v, (i & 8) ? &clipA : &clipB, (i & 16) != 0, (i & 32) ? 1.0f : 0.5f, 0.5f + float(i % 7)); break;
      case 1: m.SetGain(v, (i & 2) ? 1.0f : 0.0f); break;
      case 2: m.SetPitch(v, 0.3f + float(i % 11) * 0.3f); break;
      case 3: (void)m.Finished(v); break;
      default: if (i % 15 == 4) m.Stop(v); break;
    }
    if (i % 1000 == 0) m.SetPaused((i / 1000) % 2 == 1);
    if (i % 64 == 0) std::this_thread::yield();
  }
  stop.store(true);
  audio.join();
  EXPECT_EQ(badSamples.load(), 0);
}

}  // namespace
}  // namespace dl
