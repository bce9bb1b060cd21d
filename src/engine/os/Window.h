// The desktop window and its OpenGL ES 3.0 context (SDL2, GL through
// libepoxy; Mesa's software renderer runs it). The runner opens it when not
// headless, calls PollEvents before each World::Tick, then Present and
// PaceFrame (or Swap, both) after. Feeds Input, keeps Screen's size current
// and keeps the screen awake.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Math.h"

struct SDL_Window;

namespace dl {

struct WindowConfig {
  int width = 540;    // pixels (portrait 9:16)
  int height = 960;   // pixels
  std::string title = "Driftline";
  bool fullscreen = false;
  // On X11, which way the context is made first: "glx" (frames reach the
  // server through shared memory: the cheapest for a software renderer) or
  // "egl" (frames are copied through the X socket; the path phones take).
  // The other one is the fallback. SDL_VIDEO_X11_FORCE_EGL in the
  // environment overrides both.
  std::string glPath = "glx";
  int maxFps = 60;    // frame limiter (frames per second); 0: unlimited. Display's cap replaces it once changed
  // Losing the keyboard focus pauses the game as going to the background
  // does on a phone; off, only hiding or minimising the window pauses it
  // (a game watched beside other windows, windowed tests run side by side).
  bool pauseOnFocusLoss = true;
};

class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens the window and makes its context current: config.glPath first,
  // then the other; with no display at all SDL draws off screen.
  // When no context can be made: one fatal line (Application::Fatal, exit
  // status 1) and false.
  bool Open(const WindowConfig& config = {});
  void Close();
  bool isOpen() const { return window_ != nullptr; }

  // Reads every pending SDL event into the input queue:
  //   mouse          pointer 0 (moves only while the button is held)
  //   touch fingers  pointers 1, 2, ... (in order of touching)
  //   keys           KeyDown / KeyUp of the keys Input names (no repeats);
  //                  the runner toggles fullscreen on F11 as Input reads it
  //   gamepads       opened as they are plugged in; buttons, left stick and
  //                  right trigger; PadConnected on plug and unplug
  //   window close   Quit
  //   focus lost or minimised  Pause (flag true); focus back: Pause (flag false)
  // Positions are pixels of the game's area (Screen), origin bottom left; a
  // press on the letterbox bars is dropped.
  void PollEvents();
  // Minimised or hidden: nothing to draw. The runner then skips its frame
  // and waits here for the next event (at most a quarter second).
  bool hidden() const { return hidden_; }
  void WaitWhileHidden();
  // Shows the frame (the software renderer finishes drawing it here).
  void Present();
  // Sleeps out what is left of 1 / maxFps seconds since the last frame's
  // deadline. When the display itself paces the swaps (vsync on, a known
  // refresh rate and a cap at or above it) it does not sleep: a second clock
  // beating against the display's would make the swap miss a refresh now
  // and then. A frame that ran late moves the deadline on rather than
  // rushing the next frames to catch up.
  void PaceFrame();
  // Present, then PaceFrame.
  void Swap();
  // When the last Present handed its frame to the display (steady clock, ns), before any pacing sleep.
  int64_t presentedNs() const { return presentedNs_; }

  void ToggleFullscreen();
  bool fullscreen() const { return fullscreen_; }
  bool vsync() const { return vsync_; }
  bool displayPaces() const { return displayPaces_; }  // vsync waits in the swap at the frame cap
  int widthPx() const { return width_; }    // drawable size
  int heightPx() const { return height_; }
  // "OpenGL ES 3.2 Mesa ... | llvmpipe ... | x11 (GLX)": what was made.
  const std::string& contextInfo() const { return contextInfo_; }

 private:
  bool TryOpen(const WindowConfig& config, bool egl, std::string& error);
  void ApplyDisplay();
  Vec2 ToGameArea(Vec2 topLeftPx) const;
  static bool InGameArea(Vec2 p);
  void OpenPad(int deviceIndex);
  void ClosePad(int instanceId);
  void UpdateSize();
  void SendPause(bool paused);
  int FingerPointer(int64_t fingerId, bool create);
  void ReleaseFinger(int64_t fingerId);

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  bool fullscreen_ = false;
  bool vsync_ = false;
  bool displayPaces_ = false;
  bool paused_ = false;
  bool mouseHeld_ = false;
  bool hidden_ = false;
  bool padsStarted_ = false;
  static constexpr int kMaxPads = 4;
  void* pads_[kMaxPads] = {};  // SDL_GameController
  uint32_t displayRevision_ = 0;
  static constexpr int kHiddenWaitMs = 250;
  int maxFps_ = 60;
  bool pauseOnFocusLoss_ = true;
  int width_ = 0, height_ = 0;        // drawable pixels
  int windowW_ = 0, windowH_ = 0;     // window coordinates (differ on high-density screens)
  int64_t nextFrameNs_ = 0;           // frame limiter deadline (steady clock)
  int64_t presentedNs_ = 0;           // see presentedNs()
  static constexpr int kMaxFingers = 10;
  int64_t fingers_[kMaxFingers] = {};  // SDL finger id per pointer 1..kMaxFingers
  bool fingerUsed_[kMaxFingers] = {};
  std::string contextInfo_;
};

}  // namespace dl
