// The desktop window and its OpenGL ES 3.0 context (SDL2, GL through
// libepoxy; Mesa's software renderer runs it). The runner opens it when not
// headless, calls PollEvents before each World::Tick and Swap after. Feeds
// Input, keeps Screen's size current and keeps the screen awake.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;

namespace dl {

struct WindowConfig {
  int width = 540;    // pixels (portrait 9:16)
  int height = 960;   // pixels
  std::string title = "Driftline";
  bool fullscreen = false;
  int maxFps = 60;    // frame limiter (frames per second); 0: unlimited
};

class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens the window and makes its context current: EGL first, then the
  // display's default (GLX); with no display at all SDL draws off screen.
  // When no context can be made: one fatal line (Application::Fatal, exit
  // status 1) and false.
  bool Open(const WindowConfig& config = {});
  void Close();
  bool isOpen() const { return window_ != nullptr; }

  // Reads every pending SDL event into the input queue:
  //   mouse          pointer 0 (moves only while the button is held)
  //   touch fingers  pointers 1, 2, ... (in order of touching)
  //   Escape, R, Space  KeyDown; F11 toggles fullscreen (and is sent too)
  //   window close   Quit
  //   focus lost or minimised  Pause (flag true); back again: Pause (flag false)
  // Positions are drawable pixels with the origin at the bottom left.
  void PollEvents();
  // Shows the frame, then sleeps out what is left of 1 / maxFps seconds (a
  // display with working vsync has already waited in the swap).
  void Swap();

  void ToggleFullscreen();
  bool fullscreen() const { return fullscreen_; }
  void SetMaxFps(int fps) { maxFps_ = fps < 0 ? 0 : fps; }
  bool vsync() const { return vsync_; }
  int widthPx() const { return width_; }    // drawable size
  int heightPx() const { return height_; }
  // "OpenGL ES 3.2 Mesa ... | llvmpipe ... | x11 (EGL)": what was made.
  const std::string& contextInfo() const { return contextInfo_; }

 private:
  bool TryOpen(const WindowConfig& config, std::string& error);
  void UpdateSize();
  void SendPause(bool paused);
  int FingerPointer(int64_t fingerId, bool create);
  void ReleaseFinger(int64_t fingerId);

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  bool fullscreen_ = false;
  bool vsync_ = false;
  bool paused_ = false;
  bool mouseHeld_ = false;
  int maxFps_ = 60;
  int width_ = 0, height_ = 0;        // drawable pixels
  int windowW_ = 0, windowH_ = 0;     // window coordinates (differ on high-density screens)
  int64_t nextFrameNs_ = 0;           // frame limiter deadline (steady clock)
  static constexpr int kMaxFingers = 10;
  int64_t fingers_[kMaxFingers] = {};  // SDL finger id per pointer 1..kMaxFingers
  bool fingerUsed_[kMaxFingers] = {};
  std::string contextInfo_;
};

}  // namespace dl
