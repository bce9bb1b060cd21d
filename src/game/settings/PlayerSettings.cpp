/*
 * Holds the player's settings in one static values_ and pushes them to the audio buses and the
 * display. Load fills every field from the store, lets a `--settings` value override it, and
 * applies the result without writing anything back. Each setter brings its value into range, puts
 * it in values_, and hands it to Store, which saves that one key and applies the whole set again.
 */
#include "game/settings/PlayerSettings.h"

#include <algorithm>
#include <string>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Settings.h"
#include "engine/os/Display.h"
#include "engine/services/PrefsStore.h"

namespace dl {
namespace {

int Level(int percent) { return std::clamp(percent, 0, 100); }
int Scale(int percent) { return std::clamp(percent, PlayerSettings::kMinRenderScale, 100); }
// `fps` when it is one of `caps`, else `otherwise`.
template <size_t N>
int OneOf(int fps, const int (&caps)[N], int otherwise) {
  for (int c : caps)
    if (c == fps) return fps;
  return otherwise;
}
// 45 is no listed cap, so it becomes the default frame cap; MenuCap turns it into 0, which follows
// the game's cap.
int Cap(int fps) { return OneOf(fps, PlayerSettings::kFrameCaps, Display::kDefaultFrameCap); }
int MenuCap(int fps) { return OneOf(fps, PlayerSettings::kMenuFrameCaps, 0); }

// The `--settings` value if there is one (a number, or true / false), else
// the stored one, else `fallback`.
int Read(const char* key, const char* setting, int fallback) {
  // The stored value doubles as the fallback when the setting itself is read, so the order is
  // setting, store, default.
  const int stored = PrefsStore::GetInt(key, fallback);
  return Settings::Has(setting) ? Settings::GetInt(setting, stored) : stored;
}

// The same for a number in [lo, hi]: a `--settings` value outside says so.
int ReadIn(const char* key, const char* setting, int fallback, int lo, int hi) {
  // A stored 130 in the range 0 to 100 reads as 100. The store keeps its 130 until a setter writes
  // the key.
  const int stored = std::clamp(PrefsStore::GetInt(key, fallback), lo, hi);
  return Settings::Has(setting) ? Settings::GetIntIn(setting, stored, lo, hi) : stored;
}

// A cap from `caps` (one not among them reads as `otherwise`; a `--settings`
// value that is not says so).
template <size_t N>
int ReadCap(const char* key, const char* setting, int fallback, const int (&caps)[N], int otherwise) {
  const int given = Read(key, setting, fallback);
  const int used = OneOf(given, caps, otherwise);
  // A bad stored cap is replaced silently; only one given through `--settings` is noted.
  if (used != given && Settings::Has(setting)) {
    std::string why = "not one of";
    // The text ends in "f" only before the first number, which gives "not one of 30, 60, 120, 0".
    for (int c : caps) why += (why.back() == 'f' ? " " : ", ") + std::to_string(c);
    Settings::NoteReplaced(setting, std::to_string(given), std::to_string(used), why.c_str());
  }
  return used;
}

}  // namespace

PlayerSettings::Values PlayerSettings::values_;

void PlayerSettings::Load() {
  // A default-built Values supplies the fallbacks, except for anti-aliasing, which asks the
  // display.
  const Values d;
  values_.musicLevel = ReadIn(kMusicLevelKey, kMusicLevelSetting, d.musicLevel, 0, 100);
  values_.effectsLevel = ReadIn(kEffectsLevelKey, kEffectsLevelSetting, d.effectsLevel, 0, 100);
  values_.frameCap = ReadCap(kFrameCapKey, kFrameCapSetting, d.frameCap, kFrameCaps, Display::kDefaultFrameCap);
  values_.menuFrameCap = ReadCap(kMenuFrameCapKey, kMenuFrameCapSetting, d.menuFrameCap, kMenuFrameCaps, 0);
  values_.renderScale = ReadIn(kRenderScaleKey, kRenderScaleSetting, d.renderScale, kMinRenderScale, 100);
  // Switches are stored as ints, and any value but 0 reads as on.
  values_.reducedMotion = Read(kReducedMotionKey, kReducedMotionSetting, d.reducedMotion ? 1 : 0) != 0;
  values_.vsync = Read(kVsyncKey, kVsyncSetting, d.vsync ? 1 : 0) != 0;
  values_.antiAliasing = Read(kAntiAliasingKey, kAntiAliasingSetting, Display::antiAliasingDefault() ? 1 : 0) != 0;
  Apply();
}

// Percentages become fractions, so 70 goes out as 0.7. Reduced motion has no call here, as its
// readers ask reducedMotion() themselves.
void PlayerSettings::Apply() {
  AudioDevice::SetBusLevel(AudioDevice::Bus::Music, static_cast<float>(values_.musicLevel) / 100.0f);
  AudioDevice::SetBusLevel(AudioDevice::Bus::Effects, static_cast<float>(values_.effectsLevel) / 100.0f);
  Display::SetFrameCap(values_.frameCap);
  Display::SetMenuFrameCap(values_.menuFrameCap);
  Display::SetRenderScale(static_cast<float>(values_.renderScale) / 100.0f);
  Display::SetVsync(values_.vsync);
  Display::SetAntiAliasing(values_.antiAliasing);
}

void PlayerSettings::Store(const char* key, int value) {
  PrefsStore::SetInt(key, value);
  Apply();
}

// The assignment is an argument, so it is done before Store runs and Apply already sees the new
// value. SetMusicLevel(130) puts 100 in both values_ and the store.
void PlayerSettings::SetMusicLevel(int percent) { Store(kMusicLevelKey, values_.musicLevel = Level(percent)); }
void PlayerSettings::SetEffectsLevel(int percent) { Store(kEffectsLevelKey, values_.effectsLevel = Level(percent)); }
void PlayerSettings::SetFrameCap(int fps) { Store(kFrameCapKey, values_.frameCap = Cap(fps)); }
void PlayerSettings::SetMenuFrameCap(int fps) { Store(kMenuFrameCapKey, values_.menuFrameCap = MenuCap(fps)); }
void PlayerSettings::SetRenderScale(int percent) { Store(kRenderScaleKey, values_.renderScale = Scale(percent)); }
void PlayerSettings::SetReducedMotion(bool on) { Store(kReducedMotionKey, (values_.reducedMotion = on) ? 1 : 0); }
void PlayerSettings::SetVsync(bool on) { Store(kVsyncKey, (values_.vsync = on) ? 1 : 0); }
void PlayerSettings::SetAntiAliasing(bool on) { Store(kAntiAliasingKey, (values_.antiAliasing = on) ? 1 : 0); }

int PlayerSettings::NextFrameCap(int fps) {
  constexpr int n = static_cast<int>(std::size(kFrameCaps));
  for (int i = 0; i < n; ++i)
    if (kFrameCaps[i] == fps) return kFrameCaps[(i + 1) % n];
  return kFrameCaps[0];
}

}  // namespace dl
