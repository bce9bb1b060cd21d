// The application as a whole: quitting with an exit status, the fatal tier
// of errors, the run mode, and what the phone's system offers (opening an
// address outside the game, keeping the screen awake).
#pragma once

#include <csignal>
#include <string>

#include "engine/core/InlineFunction.h"

namespace dl {

class Application {
 public:
  static void Quit(int exitStatus = 0);
  // Logs one error line and ends the run with `exitStatus`.
  static void Fatal(int exitStatus, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  static bool quitRequested() { return quit_ || quitSignal_ != 0; }
  // SIGTERM, SIGINT and SIGHUP end the run as a quit does (status 0, the
  // frame loop's end, progress saved) instead of killing the process.
  static void InstallQuitSignals();
  static int quitSignal() { return quitSignal_; }  // the signal that asked to quit; 0: none
  static int exitStatus() { return status_; }
  static void ResetQuit() {
    quit_ = false;
    quitSignal_ = 0;
    status_ = 0;
  }

  // The frame times the runner ticks the world with: the measured (windowed)
  // or fixed (headless) step, unless a clock is set, as a replay sets one to
  // play its recorded times back. The clock answers false to let the
  // runner's own time stand.
  using FrameClock = InlineFunction<bool(float& dt), 16>;
  static void SetFrameClock(FrameClock clock);
  static float FrameTime(float measured);

  static bool headless() { return headless_; }
  static void SetHeadless(bool h) { headless_ = h; }

  // The one way out of the game to an address: http, https or the app
  // store's scheme, handed to xdg-open as an argument (no shell). Anything
  // else is refused with a log line; false on refusal or when the opener
  // cannot start. Its outcome is logged once it has finished.
  static bool OpenURL(const std::string& url);
  static bool IsOpenableAddress(const std::string& url);
  static void KeepScreenOn(bool on);
  static bool screenKeptOn() { return keepScreenOn_; }

 private:
  static inline bool quit_ = false;
  static inline volatile std::sig_atomic_t quitSignal_ = 0;
  static void OnQuitSignal(int sig) { quitSignal_ = sig; }
  static inline int status_ = 0;
  static inline bool headless_ = false;
  static inline bool keepScreenOn_ = false;
};

}  // namespace dl
