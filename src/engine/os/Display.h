// How the window presents frames, as the player set it: the frame-rate cap
// (and a lower one for the menus, where nothing races),
// vsync, the share of the game area's pixels the 3D view is drawn at (the
// interface always draws at full resolution) and anti-aliasing (the 3D view
// multisampled where the GL context offers it). Set by the game's settings at
// start-up and whenever the player changes one; read by the window at every
// swap and by the renderer at every frame. Headless runs keep the values and
// use none of them.
#pragma once

#include <algorithm>
#include <cstdint>

namespace dl {

class Display {
 public:
  static constexpr int kDefaultFrameCap = 60;  // frames per second
  static constexpr float kMinRenderScale = 0.5f;

  static int frameCap() { return frameCap_; }  // frames per second; 0: uncapped
  static void SetFrameCap(int fps) {
    frameCap_ = std::max(fps, 0);
    ++revision_;
  }
  // The cap while the game is in its menus (0: the same as frameCap()); the
  // game says when it is (SetInMenus). What the window paces at is
  // activeFrameCap(): the lower of the two in the menus.
  static int menuFrameCap() { return menuFrameCap_; }
  static void SetMenuFrameCap(int fps) {
    menuFrameCap_ = std::max(fps, 0);
    ++revision_;
  }
  static bool inMenus() { return inMenus_; }
  static void SetInMenus(bool on) {
    if (on == inMenus_) return;
    inMenus_ = on;
    ++revision_;
  }
  static int activeFrameCap() {
    if (!inMenus_ || menuFrameCap_ == 0) return frameCap_;
    return frameCap_ == 0 ? menuFrameCap_ : std::min(frameCap_, menuFrameCap_);
  }
  static bool vsync() { return vsync_; }
  static void SetVsync(bool on) {
    vsync_ = on;
    ++revision_;
  }
  static float renderScale() { return renderScale_; }  // 0.5 .. 1
  static void SetRenderScale(float s) {
    renderScale_ = std::clamp(s, kMinRenderScale, 1.0f);
    ++revision_;
  }
  // What the player gets until they choose: on, except on a software
  // renderer (the window says which), where multisampling costs two to three
  // times the frame.
  static bool antiAliasingDefault() { return antiAliasingDefault_; }
  static void SetAntiAliasingDefault(bool on) { antiAliasingDefault_ = on; }
  static bool antiAliasing() { return antiAliasing_; }
  static void SetAntiAliasing(bool on) {
    antiAliasing_ = on;
    ++revision_;
  }
  static uint32_t revision() { return revision_; }
  static void Reset() {
    frameCap_ = kDefaultFrameCap;
    menuFrameCap_ = 0;
    inMenus_ = false;
    vsync_ = true;
    renderScale_ = 1;
    antiAliasing_ = true;
    antiAliasingDefault_ = true;
    ++revision_;
  }

 private:
  static inline int frameCap_ = kDefaultFrameCap;
  static inline int menuFrameCap_ = 0;
  static inline bool inMenus_ = false;
  static inline bool vsync_ = true;
  static inline float renderScale_ = 1;
  static inline bool antiAliasing_ = true;
  static inline bool antiAliasingDefault_ = true;
  static inline uint32_t revision_ = 0;
};

}  // namespace dl
