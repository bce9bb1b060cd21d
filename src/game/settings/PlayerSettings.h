// The settings desktop players ask for: music and effects levels (0-100 %,
// heard on top of the "BGMVolume" and "FXVolume" switches), the frame-rate
// cap (30, 60, 120 or off), the menus' frame-rate cap (30, 60, 120, or 0: as
// the game's; the lobby and its windows at 30 fps take about half the CPU of
// 60), the render scale (50-100 % of the game area's
// pixels for the 3D view; the interface stays at full resolution), reduced
// motion (no camera swoop, no field-of-view punch, no full-screen flashes),
// vsync and anti-aliasing (the 3D view multisampled where the GL context
// offers it). Each is a plain int under its own stored key and applies at
// once: the levels to the audio buses, the cap, scale and vsync to the
// display. A `--settings` file may set any of them for one run (tests)
// without storing it.
// Loaded by the game panel at creation; changed by the settings window; read
// by the camera rig and the game panel.
#pragma once

namespace dl {

class PlayerSettings {
 public:
  struct Values {
    int musicLevel = 100;    // percent
    int effectsLevel = 100;  // percent
    int frameCap = 60;       // frames per second; 0: off
    int renderScale = 100;   // percent of the game area's pixels
    bool reducedMotion = false;
    bool vsync = true;
    bool antiAliasing = true;  // until stored: Display::antiAliasingDefault()
    int menuFrameCap = 0;      // frames per second in the menus; 0: as frameCap
  };

  // Stored keys (plain ints).
  static constexpr const char* kMusicLevelKey = "MusicLevel";
  static constexpr const char* kEffectsLevelKey = "FXLevel";
  static constexpr const char* kFrameCapKey = "FrameCap";
  static constexpr const char* kMenuFrameCapKey = "MenuFrameCap";
  static constexpr const char* kRenderScaleKey = "RenderScale";
  static constexpr const char* kReducedMotionKey = "ReducedMotion";
  static constexpr const char* kVsyncKey = "VSync";
  static constexpr const char* kAntiAliasingKey = "AntiAliasing";
  // The `--settings` values of the same settings.
  static constexpr const char* kMusicLevelSetting = "music_level_percent";
  static constexpr const char* kEffectsLevelSetting = "effects_level_percent";
  static constexpr const char* kFrameCapSetting = "frame_cap_fps";
  static constexpr const char* kMenuFrameCapSetting = "menu_frame_cap_fps";
  static constexpr const char* kRenderScaleSetting = "render_scale_percent";
  static constexpr const char* kReducedMotionSetting = "reduced_motion";
  static constexpr const char* kVsyncSetting = "vsync";
  static constexpr const char* kAntiAliasingSetting = "anti_aliasing";

  static constexpr int kLevelStep = 10;        // percent per press
  static constexpr int kRenderScaleStep = 10;  // percent per press
  static constexpr int kMinRenderScale = 50;   // percent
  static constexpr int kFrameCaps[] = {30, 60, 120, 0};
  static constexpr int kMenuFrameCaps[] = {0, 30, 60, 120};

  // The stored values (a value out of range reads as the nearest allowed
  // one; an unknown frame cap as 60, an unknown menu cap as 0), then any `--settings` value over them;
  // applies them all.
  static void Load();
  static const Values& current() { return values_; }
  static bool reducedMotion() { return values_.reducedMotion; }

  // Each stores the value (brought into range) and applies it at once.
  static void SetMusicLevel(int percent);
  static void SetEffectsLevel(int percent);
  static void SetFrameCap(int fps);
  static void SetMenuFrameCap(int fps);
  static void SetRenderScale(int percent);
  static void SetReducedMotion(bool on);
  static void SetVsync(bool on);
  static void SetAntiAliasing(bool on);
  // The cap after `fps` in the order 30, 60, 120, off, 30 ...
  static int NextFrameCap(int fps);

 private:
  static void Apply();
  static void Store(const char* key, int value);  // and applies
  static Values values_;
};

}  // namespace dl
